// The board's input lock on its own: named holders, overlap, and what the log says.
#include <gtest/gtest.h>

#include "board/Global.h"
#include "board/InputLock.h"
#include "platform/Log.h"

using namespace sw;

// The holders are global state. Resetting on both sides keeps a lock left by one test from
// blocking the next, including tests of other fixtures.
class InputLockTest : public ::testing::Test {
 protected:
  void SetUp() override { Global::Reset(); }
  void TearDown() override { Global::Reset(); }
};

TEST_F(InputLockTest, OverlappingHoldersKeepTheBoardUntilBothRelease) {
  // A booster still running when the pause panel opens, released in either order.
  for (bool boosterFirst : {true, false}) {
    InputLock::Take(InputHolder::kMagnet);
    InputLock::Take(InputHolder::kPause);
    // Holders are listed in the order they took the lock.
    EXPECT_EQ(InputLock::Describe(), "booster.magnet, pause");
    InputLock::Release(boosterFirst ? InputHolder::kMagnet : InputHolder::kPause);
    EXPECT_TRUE(InputLock::Held()) << boosterFirst;
    // Whoever wasn't released still holds: pause if the booster went first, the magnet otherwise.
    EXPECT_EQ(InputLock::HeldBy(InputHolder::kPause), boosterFirst);
    InputLock::Release(boosterFirst ? InputHolder::kPause : InputHolder::kMagnet);
    EXPECT_FALSE(InputLock::Held()) << boosterFirst;
    EXPECT_EQ(InputLock::Describe(), "free");
  }
}

// Holders are kept by name and not counted, so two takes by the shuffle need one release.
TEST_F(InputLockTest, AHolderHoldsOnceAndOnlyItsOwnReleaseCounts) {
  InputLock::Take(InputHolder::kShuffle);
  InputLock::Take(InputHolder::kShuffle);      // a repeat of the quiet shuffle
  InputLock::Release(InputHolder::kPurchase);  // never taken: changes nothing
  EXPECT_EQ(InputLock::Holders(), std::vector<std::string>{"booster.shuffle"});
  InputLock::Release(InputHolder::kShuffle);
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(InputLockTest, AScopedHolderReleasesOnEveryWayOut) {
  try {
    InputLock::Scoped hold(InputHolder::kPreLevel);
    EXPECT_TRUE(InputLock::HeldBy(InputHolder::kPreLevel));
    // Leaving the block by an exception runs the destructor of hold, which gives the lock back.
    throw std::runtime_error("a booster failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(InputLockTest, EveryChangeIsLoggedAtVerboseWithTheHolders) {
  LogCapture log;
  InputLock::Take(InputHolder::kLevelFailed);
  // A repeated take changes nothing and so logs nothing: the five calls here give four lines.
  InputLock::Take(InputHolder::kLevelFailed);
  InputLock::Take(InputHolder::kLevelEnd);
  InputLock::Release(InputHolder::kLevelFailed);
  // The level end still holds the lock at this point, so the reset has something to free and says
  // so.
  Global::Reset();
  std::vector<std::string> lines;
  // Other code may log as well, so lines without the lock's prefix are skipped.
  for (const LogLine& l : log.Lines())
    if (l.text.rfind("input lock:", 0) == 0) {
      EXPECT_EQ(l.level, LogLevel::Verbose) << l.text;
      lines.push_back(l.text);
    }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "input lock: taken by panel.levelFailed (panel.levelFailed)",
                       "input lock: taken by level.end (panel.levelFailed, level.end)",
                       "input lock: released by panel.levelFailed (level.end)",
                       "input lock: reset frees it from level.end",
                   }));
  EXPECT_FALSE(InputLock::Held());
}
