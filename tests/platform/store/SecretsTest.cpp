/*
 * Checks SecretStore on real files: the permissions it leaves on the file, what it writes to the
 * log, and which files it refuses. Values are set through one store and read through another on
 * the same path, so they must have passed through the file. A LogCapture made before the store is
 * opened collects the messages of opening.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/store/Secrets.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::TempDir;

namespace {
mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps the nine permission bits and drops the file type, so the result compares directly with
  // 0600.
  return st.st_mode & 0777;
}
}  // namespace

TEST(Secrets, StoredOwnerOnlyAndNeverLogged) {
  TempDir dir;
  auto file = dir / "secrets.json";
  const std::string token = "tok-3f9a1c77-very-secret";
  LogCapture log;
  mode_t old = ::umask(0);  // even a permissive umask must not widen the file
  {
    SecretStore store(file);
    EXPECT_TRUE(store.Set("AUTH_TOKEN", token));
  }
  ::umask(old);
  EXPECT_EQ(ModeOf(file), 0600u);
  SecretStore store(file);
  EXPECT_EQ(store.Get("AUTH_TOKEN"), token);
  EXPECT_TRUE(store.Has("AUTH_TOKEN"));
  EXPECT_EQ(store.Get("Missing"), "");
  EXPECT_TRUE(store.Delete("AUTH_TOKEN"));
  // A new store reads the file again, so the delete is checked on disk and not just in memory.
  EXPECT_FALSE(SecretStore(file).Has("AUTH_TOKEN"));

  // Error paths too: damage the file after storing the token again.
  store.Set("AUTH_TOKEN", token);
  { std::ofstream(file, std::ios::app) << "garbage"; }
  SecretStore damaged(file);
  // Covers the lines of storing, deleting and opening the damaged file alike, since one capture
  // spans the whole test.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
  EXPECT_TRUE(log.ContainsError("is damaged"));
}

TEST(Secrets, FileReadableByOthersIsNarrowed) {
  TempDir dir;
  auto file = dir / "secrets.json";
  { SecretStore(file).Set("AUTH_TOKEN", "abc"); }
  ::chmod(file.c_str(), 0644);
  LogCapture log;
  SecretStore store(file);
  EXPECT_EQ(store.Get("AUTH_TOKEN"), "abc");
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_TRUE(log.Contains("narrowed"));
}

TEST(Secrets, LinkIsRefusedAndItsTargetLeftAlone) {
  TempDir dir;
  auto target = dir / "elsewhere.json";
  { std::ofstream(target) << "{\"AUTH_TOKEN\":\"planted\"}"; }
  auto file = dir / "secrets.json";
  std::filesystem::create_symlink(target, file);
  LogCapture log;
  SecretStore store(file);
  EXPECT_FALSE(store.IsOnDisk());
  EXPECT_EQ(store.Get("AUTH_TOKEN"), "");
  // False tells the caller that nothing was written, yet the value can be read back from this
  // store.
  EXPECT_FALSE(store.Set("AUTH_TOKEN", "new"));  // kept in memory only
  EXPECT_EQ(store.Get("AUTH_TOKEN"), "new");
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "{\"AUTH_TOKEN\":\"planted\"}");
  EXPECT_TRUE(log.ContainsError("not a regular file"));
}
