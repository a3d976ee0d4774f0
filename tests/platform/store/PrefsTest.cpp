/*
 * Exercises PrefsStore on real files in temporary folders, then the static Prefs calls that work
 * on the store in the data folder. Changes go into one store and are committed by
 * UpdateHooks::RunEndOfUpdate, Save or the destructor; a second store opened on the same file then
 * shows what really reached it. Two tests do harm on purpose: one kills a writing child process,
 * the other spoils the file before it is opened.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::TempDir;

namespace {
// Direct entries of the folder, without going into subfolders. A folder that cannot be read
// throws, so it fails the test instead of looking empty.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
  return out;
}
}  // namespace

TEST(Prefs, ValuesSurviveReopeningAndKindsDoNotMix) {
  TempDir dir;
  auto file = dir / "prefs.db";
  {
    PrefsStore store(file);
    store.SetInt("CurrentLevel", 42);
    store.SetInt("Negative", -7);
    store.SetFloat("Volume", 0.25f);
    store.SetString("PLAYER_DATA", "{\"name\":\"Ava\"}");
    store.SetString("Empty", "");
    store.SetInt("Gone", 1);
    // Commits the values so far, so the delete below has to remove a stored value and not merely
    // cancel a pending write.
    UpdateHooks::RunEndOfUpdate();
    store.DeleteKey("Gone");
  }  // the destructor commits the delete
  PrefsStore store(file);
  EXPECT_EQ(store.GetInt("CurrentLevel"), 42);
  EXPECT_EQ(store.GetInt("Negative"), -7);
  EXPECT_FLOAT_EQ(store.GetFloat("Volume"), 0.25f);
  EXPECT_EQ(store.GetString("PLAYER_DATA"), "{\"name\":\"Ava\"}");
  // GetString gives "" for a missing key as well, so HasKey is what shows that an empty string was
  // really stored.
  EXPECT_TRUE(store.HasKey("Empty"));
  EXPECT_FALSE(store.HasKey("Gone"));
  // Missing keys read as 0 / empty; a key of another kind reads as the fallback.
  EXPECT_EQ(store.GetInt("NeverWritten"), 0);
  EXPECT_EQ(store.GetString("NeverWritten"), "");
  EXPECT_FLOAT_EQ(store.GetFloat("NeverWritten"), 0.0f);
  EXPECT_EQ(store.GetInt("PLAYER_DATA"), 0);
  EXPECT_EQ(store.GetString("CurrentLevel"), "");
  EXPECT_FLOAT_EQ(store.GetFloat("CurrentLevel"), 0.0f);
  EXPECT_EQ(store.GetInt("NeverWritten", 5), 5);
}

TEST(Prefs, ChangesReachTheFileOnlyAtTheEndOfTheUpdate) {
  TempDir dir;
  auto file = dir / "prefs.db";
  PrefsStore writer(file);
  writer.SetInt("Ingamecurrency", 500);
  writer.SetString("Sound", "x");
  EXPECT_EQ(writer.GetInt("Ingamecurrency"), 500);  // reads see the change at once
  EXPECT_EQ(writer.PendingCount(), 2u);
  {
    // A second store on the same file sees committed data alone, while the writer already answers
    // with its pending change.
    PrefsStore reader(file);
    EXPECT_FALSE(reader.HasKey("Ingamecurrency"));
  }
  UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(writer.PendingCount(), 0u);
  {
    PrefsStore reader(file);
    EXPECT_EQ(reader.GetInt("Ingamecurrency"), 500);
  }
  // The order matters: "After" is set behind the DeleteAll and must survive it, while the two
  // committed keys go. Save commits both without the end-of-update hook.
  writer.DeleteAll();
  writer.SetInt("After", 1);
  EXPECT_TRUE(writer.Save());
  PrefsStore reader(file);
  EXPECT_EQ(reader.Keys(), std::vector<std::string>{"After"});
}

// A child writes over many updates and is killed with SIGKILL at an arbitrary moment. Everything it
// reported as committed must be there, and the file must hold a whole number of updates: update k
// writes "update" = k and keys "k<k>-<i>", so the store must hold exactly the keys of updates 1..k.
TEST(Prefs, KillNineLosesNothingCommittedAndNoUpdateIsHalfWritten) {
  TempDir dir;
  auto file = dir / "prefs.db";
  constexpr int kKeysPerUpdate = 20;
  // The child reports finished updates through this pipe, which outlives the kill: numbers already
  // written can still be read afterwards.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    Debug::SetEcho(false);
    PrefsStore store(file, PrefsSync::Normal);
    // The bound ends the child by itself should the parent fail before it sends the kill.
    for (int update = 1; update < 100000; ++update) {
      for (int i = 0; i < kKeysPerUpdate; ++i)
        store.SetString("k" + std::to_string(update) + "-" + std::to_string(i),
                        std::string(100, 'a' + i % 26));
      store.SetInt("update", update);
      UpdateHooks::RunEndOfUpdate();
      // Sent after RunEndOfUpdate has returned, so a number the parent reads names an update
      // already committed. Four bytes are far below the pipe's atomic write size, so a number
      // arrives whole or not at all.
      int32_t done = update;
      if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(3);
      // Pending changes of the next update that the kill will catch halfway.
      store.SetInt("uncommitted", update);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // Waits for 40 confirmed updates. If the child dies early, read returns 0 and the loop ends,
  // which works because the parent has closed its own write end.
  int32_t confirmed = 0, value = 0;
  while (confirmed < 40 && ::read(fds[0], &value, sizeof value) == sizeof value) confirmed = value;
  ::kill(child, SIGKILL);
  // Reaping comes before the last reads: with the child gone no write end is open, so draining the
  // pipe ends at end of file instead of blocking.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Rules out a child that left through _exit, where the kill would have tested nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  while (::read(fds[0], &value, sizeof value) == sizeof value) confirmed = value;  // sent before the kill
  ::close(fds[0]);
  ASSERT_GE(confirmed, 40);

  PrefsStore store(file);
  // May be larger than `confirmed`: the kill can land between a commit and its report through the
  // pipe.
  int stored = store.GetInt("update");
  EXPECT_GE(stored, confirmed);
  for (int update = 1; update <= stored; ++update)
    for (int i = 0; i < kKeysPerUpdate; ++i)
      ASSERT_TRUE(store.HasKey("k" + std::to_string(update) + "-" + std::to_string(i))) << update << " " << i;
  EXPECT_FALSE(store.HasKey("k" + std::to_string(stored + 1) + "-0"));
  // The loop sets "uncommitted" to k after update k is committed, so it goes in with update k+1.
  // If 41 is the last stored update, the value to expect is 40.
  EXPECT_LE(store.GetInt("uncommitted"), stored);  // at most the one committed with update `stored`
}

TEST(Prefs, DamagedFileIsMovedAsideAndAFreshOneStarted) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  std::vector<Case> cases = {
      {"not a database",
       [](const std::filesystem::path& f) {
         std::ofstream(f) << "this is not a settings database at all\n";
       }},
      {"pages overwritten",
       [](const std::filesystem::path& f) {
         {
           // The store must be closed before its bytes are overwritten; the inner scope commits
           // the 2000 values, about 400 KB, so the file reaches well past the damaged range.
           PrefsStore store(f);
           for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
         }
         // The side files go too, as a leftover write-ahead log could supply good copies of the
         // spoiled pages. Removing a file that is not there is no error.
         std::filesystem::remove(f.string() + "-wal");
         std::filesystem::remove(f.string() + "-shm");
         // Opening for in and out keeps the existing bytes; out alone would truncate the file.
         std::fstream out(f, std::ios::in | std::ios::out | std::ios::binary);
         out.seekp(4096 * 3);  // well past the header: the b-tree pages
         // Four pages of junk from offset 12288 up to 28672.
         std::string junk(4096 * 4, '\xA5');
         out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir / "prefs.db";
    c.damage(file);
    // Must exist before the store is opened, since the damage is reported during opening.
    LogCapture log;
    {
      PrefsStore store(file);
      EXPECT_TRUE(store.IsOnDisk());
      EXPECT_FALSE(store.HasKey("key1"));
      store.SetInt("Fresh", 7);
    }
    EXPECT_TRUE(log.ContainsError("is damaged"));
    bool isMovedAside = false;
    for (auto& f : FilesIn(dir.path()))
      if (f.filename().string().rfind("prefs.db.damaged-", 0) == 0) isMovedAside = true;
    EXPECT_TRUE(isMovedAside);
    // Reading 7 back shows that the fresh file took over the original name.
    PrefsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("Fresh"), 7);
  }
}

TEST(Prefs, StaticOperationsUseTheStoreInTheDataFolder) {
  TempDir dir;
  DataFolder::Set(dir.path());
  // Drops a store that may still be open from earlier, so the next call opens one in the folder
  // just set.
  Prefs::Close();
  Prefs::SetInt("WinStreak", 3);
  Prefs::SetString("SELECTED_LANGUAGE", "Portugese");
  EXPECT_TRUE(Prefs::HasKey("WinStreak"));
  UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(Prefs::Current().File(), dir.path() / Prefs::kFileName);
  Prefs::Close();
  EXPECT_EQ(Prefs::GetInt("WinStreak"), 3);  // reopened from the file
  EXPECT_EQ(Prefs::GetString("SELECTED_LANGUAGE"), "Portugese");
  Prefs::DeleteKey("WinStreak");
  EXPECT_FALSE(Prefs::HasKey("WinStreak"));
  // Closed before the data folder is reset and before TempDir deletes the file.
  Prefs::Close();
  DataFolder::Reset();
}
