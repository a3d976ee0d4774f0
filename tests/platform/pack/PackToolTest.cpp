/*
 * Runs the built pack tool as a separate process and judges it by exit code, output and files. One
 * test encrypts a file and decrypts it again with the password given in several ways; the other
 * damages an encrypted file and expects each decryption to fail without leaving output.
 */
#include <gtest/gtest.h>

#include "platform/formats/Files.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::RunProgram;
using sw::testing::TempDir;

namespace {
std::string Pack() { return sw::testing::BuiltTool("tools/pack/shelfwise-pack").string(); }

// Counts the direct entries of an existing folder and doesn't descend into subfolders.
size_t CountFiles(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}
}  // namespace

TEST(PackTool, EncryptThenDecryptGivesTheSameBytes) {
  ASSERT_TRUE(std::filesystem::exists(Pack())) << Pack();
  TempDir dir;
  std::string zip(70000, '\0');
  for (size_t i = 0; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 13);
  ASSERT_TRUE(Files::WriteAtomic(dir / "in.zip", zip));
  auto enc = RunProgram(
      {Pack(), "encrypt", "--password", "s3cret", (dir / "in.zip").string(), (dir / "a.bin").string()});
  ASSERT_EQ(enc.exitCode, 0) << enc.output;
  auto dec = RunProgram(
      {Pack(), "decrypt", "--password=s3cret", (dir / "a.bin").string(), (dir / "out.zip").string()});
  ASSERT_EQ(dec.exitCode, 0) << dec.output;
  EXPECT_EQ(Files::ReadText(dir / "out.zip"), std::optional(zip));
  // The first byte of the encrypted file is the format version; the "wrong version" case below
  // changes it to 4.
  EXPECT_EQ(Files::ReadText(dir / "a.bin")->at(0), 3);

  // The file ends in a newline that isn't part of the password, so the tool has to drop it for the
  // decryption to succeed.
  ASSERT_TRUE(Files::WriteAtomic(dir / "pw.txt", std::string_view("s3cret\n")));
  auto fromFile = RunProgram({Pack(), "decrypt", "--password-file", (dir / "pw.txt").string(),
                              (dir / "a.bin").string(), (dir / "out2.zip").string()});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.output;
  // An unknown command gives 2, which scripts can tell from the 1 of a failed decryption.
  EXPECT_EQ(RunProgram({Pack(), "frobnicate"}).exitCode, 2);
}

TEST(PackTool, DecryptFailuresExitOneAndWriteNothing) {
  TempDir dir;
  ASSERT_TRUE(Files::WriteAtomic(dir / "in.zip", std::string(5000, 'z')));
  ASSERT_EQ(RunProgram({Pack(), "encrypt", "--password", "pw", (dir / "in.zip").string(),
                        (dir / "good.bin").string()})
                .exitCode,
            0);
  auto good = *Files::ReadBytes(dir / "good.bin");
  struct Case {
    const char* name;
    // Changes a fresh copy of the good file in place; the wrong password case leaves the bytes
    // alone.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* password;
  };
  std::vector<Case> cases = {
      {"wrong password", [](auto&) {}, "other"},
      {"bad HMAC", [](auto& d) { d[d.size() / 2] ^= 4; }, "pw"},
      {"wrong version", [](auto& d) { d[0] = 4; }, "pw"},
      {"truncated", [](auto& d) { d.resize(d.size() - 7); }, "pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = good;
    c.damage(data);
    TempDir work;
    ASSERT_TRUE(Files::WriteAtomic(work / "in.bin", data));
    auto r = RunProgram({Pack(), "decrypt", "--password", c.password, (work / "in.bin").string(),
                         (work / "out.zip").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("DECRYPT FAILED"), std::string::npos) << r.output;
    // The output must not reveal the password; the short one is looked for only at the end of a
    // line.
    EXPECT_EQ(r.output.find(c.password == std::string("pw") ? "pw\n" : c.password), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work / "out.zip"));
    // Only in.bin may remain, so a temporary file under another name would be noticed too.
    EXPECT_EQ(CountFiles(work.path()), 1u);
  }
}
