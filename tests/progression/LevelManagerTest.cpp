// The level manager's rules on the gameplay scene of the board harness: start-up, onboarding
// progress, attempts, a win's bookkeeping, the built-in stand-ins and the time text.
#include <gtest/gtest.h>

#include <set>

#include "content/levels/BuiltInLevels.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayScene.h"
#include "services/DeveloperMode.h"
#include "services/analytics/AppAnalytics.h"
#include "support/GamePlayFixture.h"

using namespace sw;

// Each test starts from the base fixture's state with no recorded events, then calls Begin() for a
// started manager. Settings a test needs at start-up, such as the onboarding progress, must be
// written before Begin(), because the start-up routine reads them there.
class LevelManagerTest : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    AppAnalytics::Reset();
  }
  void TearDown() override {
    GamePlayFixture::TearDown();
    // The flag is static and outlives the session, so a developer case left on would make later
    // tests skip the onboarding.
    DeveloperMode::isDeveloperMode = false;
    AppAnalytics::Reset();
  }
  // The harness scene with a level manager that carries the built-in lists, started like the
  // loading scene's.
  LevelManager* Begin() {
    // The scene's own start has already run with empty lists. The lists are filled next and the
    // onboarding flag is cleared, so that the second start decides afresh from the stored
    // progress; the three steps give it time to finish.
    BeginGamePlay();
    LevelManager* lm = LevelManager::instance.get();
    lm->OnBordingLevel = BuiltInLevels::OnBordingLevel();
    lm->DefaultLevelList = BuiltInLevels::DefaultLevelList();
    lm->isonBordingLevel = false;
    lm->StartCoroutine(RestartOf(lm));
    session.Step(3);
    return lm;
  }
  // The start-up routine again, now that the lists are filled (the harness made it with none).
  static Routine RestartOf(LevelManager* lm) {
    lm->Start();
    co_return;
  }
  // Returns the first recorded event of that name, or null. The result points at one static copy
  // that the next successful call overwrites, so read an event before asking for another.
  static const AnalyticsEvent* Event(const std::string& name) {
    static AnalyticsEvent found;
    for (const auto& e : AppAnalytics::Recorded())
      if (e.name == name) return &(found = e);
    return nullptr;
  }
  // Turns strings and integers into text so that both can be compared alike. A missing event and a
  // missing parameter give different markers, which tells the two failures apart; a value of
  // another type also ends as "<absent>".
  static std::string Text(const AnalyticsEvent* e, const std::string& key) {
    if (!e) return "<no event>";
    for (const auto& p : e->parameters)
      if (p.name == key) {
        if (auto* s = std::get_if<std::string>(&p.value)) return *s;
        if (auto* i = std::get_if<int64_t>(&p.value)) return std::to_string(*i);
      }
    return "<absent>";
  }
};

TEST_F(LevelManagerTest, ANewInstallStartsAtLevelOneInsideTheOnboarding) {
  LevelManager* lm = Begin();
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 1);
  EXPECT_EQ(Prefs::GetInt("CurrentPlayLevel"), 0);
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 0);
  EXPECT_EQ(lm->onBordingLevelIndex, 3);
  EXPECT_TRUE(lm->isonBordingLevel);
  EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), 0);
  EXPECT_EQ(Prefs::GetInt("action_funnel_priority"), 0);
}

// Progress below 3 means the onboarding was left unfinished: it is entered again and starts over,
// so a stored 2 becomes 0. From 3 on it is skipped and the value stays. Developer mode skips it
// whatever is stored and writes nothing, so -1 stays an absent key.
TEST_F(LevelManagerTest, OnboardingProgressDecidesWhetherItIsEnteredAgain) {
  struct Case {
    int stored;  // -1: never written
    bool developer;
    bool entered;
    int after;
  } cases[] = {{-1, false, true, 0}, {1, false, true, 0},   {2, false, true, 0}, {3, false, false, 3},
               {4, false, false, 4}, {-1, true, false, -1}, {1, true, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.developer ? " developer" : ""));
    // Ends the last round's scene before wiping the settings, so that neither its objects nor its
    // values reach the next case.
    session.End();
    Prefs::DeleteAll();
    if (c.stored >= 0) Prefs::SetInt("isOnBordingLevel", c.stored);
    DeveloperMode::isDeveloperMode = c.developer;
    LevelManager* lm = Begin();
    EXPECT_EQ(lm->isonBordingLevel, c.entered);
    // Absence is asked for with HasKey, because the number read from a key doesn't tell a missing
    // one from a stored 0.
    EXPECT_EQ(c.after < 0 ? !Prefs::HasKey("isOnBordingLevel") : Prefs::GetInt("isOnBordingLevel") == c.after,
              true);
  }
}

// A funnel step is logged at the level that ends its range, so level 10 logs LVL_6_TO_10 and level
// 7 logs nothing. Checkpoints come at 20 and 40; level 30 logs its step but leaves the checkpoint
// number at 1.
TEST_F(LevelManagerTest, AWinAdvancesTheLevelAndLogsFunnelStepsAndCheckpoints) {
  struct Case {
    int level;
    int checkpointsBefore;
    const char* step;
    int checkpointsAfter;
    const char* checkpointEvent;
  } cases[] = {{7, 0, "", 0, ""},
               {5, 0, "LVL_1_TO_5", 0, ""},
               {10, 0, "LVL_6_TO_10", 0, ""},
               {20, 0, "LVL_11_TO_20", 1, "checkpoint_1"},
               {30, 1, "LVL_21_TO_30", 1, ""},
               {40, 1, "LVL_31_TO_40", 2, "checkpoint_2"}};
  // A stored 4 is past the onboarding, so the wins below count for numbered levels.
  Prefs::SetInt("isOnBordingLevel", 4);
  LevelManager* lm = Begin();
  ASSERT_FALSE(lm->isonBordingLevel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    AppAnalytics::Reset();
    Prefs::SetInt("CurrentLevel", c.level);
    Prefs::SetInt("CHECK_POINT_NUMBER", c.checkpointsBefore);
    // The priority carries on from case to case, so it is checked against its value just before
    // the win: one more when a step is logged, unchanged otherwise.
    int priority = Prefs::GetInt("action_funnel_priority");
    lm->CurrentLevelComplete(42);
    EXPECT_EQ(Prefs::GetInt("CurrentLevel"), c.level + 1);
    const AnalyticsEvent* complete = Event("Level_Complete");
    EXPECT_EQ(Text(complete, "Level_No"), std::to_string(c.level));
    // Both parameters are checked before the next Event() call, which reuses the storage behind
    // this pointer.
    EXPECT_EQ(Text(complete, "timeplayed"), "42");
    const AnalyticsEvent* funnel = Event("Level_Funnel");
    EXPECT_EQ(funnel ? Text(funnel, "action") : "", c.step);
    EXPECT_EQ(Prefs::GetInt("action_funnel_priority"), priority + (*c.step ? 1 : 0));
    EXPECT_EQ(Prefs::GetInt("CHECK_POINT_NUMBER"), c.checkpointsAfter);
    bool logged = false;
    for (const auto& e : AppAnalytics::Recorded())
      logged |= e.name.rfind("checkpoint_", 0) == 0 && e.name == c.checkpointEvent;
    EXPECT_EQ(logged, *c.checkpointEvent != 0);
  }
}

TEST_F(LevelManagerTest, AttemptsCountStartsOfTheSameLevelAndStartOverOnAnother) {
  Prefs::SetInt("isOnBordingLevel", 4);
  LevelManager* lm = Begin();
  LevelAsset level{BuiltInLevels::DefaultLevelList()[0], {}};
  Prefs::SetInt("CurrentLevel", 12);
  // Three starts of level 12 count to 3. The start of level 13 below differs from the level stored
  // in CurrentPlayLevel, so the count begins again at 1.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lm->LoadLevel(level, 12));
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 3);
  EXPECT_EQ(Prefs::GetInt("CurrentPlayLevel"), 12);
  Prefs::SetInt("CurrentLevel", 13);
  ASSERT_TRUE(lm->LoadLevel(level, 13));
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 1);
  // Event() finds the first recorded start, which is still the one of level 12 although level 13
  // was started last.
  EXPECT_EQ(Text(Event("Level_Start"), "Level_No"), "12");
}

TEST_F(LevelManagerTest, WithoutABackendLevelNIsTheBuiltInLevelNAndTheListComesRoundAgain) {
  Prefs::SetInt("isOnBordingLevel", 4);
  LevelManager* lm = Begin();
  const auto& list = BuiltInLevels::DefaultLevelList();
  for (int n : {1, 7, 20, 21, 45}) {
    SCOPED_TRACE(n);
    const LevelTemplate* got = nullptr;
    LevelAsset kept;
    // The asset is copied inside the callback, so the name can be read after the call. No step
    // runs in between, which makes the check on got prove that the answer came during the call.
    lm->DownloadLevel(n, [&](const LevelAsset& a) {
      kept = a;
      got = &kept.level;
    });
    ASSERT_TRUE(got) << "answered at once";
    // Level numbers start at 1 and the index at 0. With a list of 20, level 20 gives index 19,
    // level 21 wraps to index 0 and level 45 gives index 4.
    EXPECT_EQ(got->name, list[static_cast<size_t>(n - 1) % list.size()].name);
  }
  // A level start with nothing prepared for the stored level places that level's stand-in.
  Prefs::SetInt("CurrentLevel", 3);
  ASSERT_TRUE(lm->LoadLevel());
  EXPECT_EQ(lm->assetLevelNumber, 3);
  EXPECT_EQ(lm->assetLevelObject->level.name, list[2].name);
}

// As the loading scene leaves it: no list yet, only where it comes from. The first level that needs
// it takes it from there, once.
TEST_F(LevelManagerTest, TheBuiltInListIsTakenFromItsSourceWhenALevelFirstNeedsIt) {
  Prefs::SetInt("isOnBordingLevel", 4);
  LevelManager* lm = Begin();
  const auto list = BuiltInLevels::DefaultLevelList();
  // Begin() filled the list, and a filled list would leave the source unasked.
  lm->DefaultLevelList.clear();
  int asked = 0;
  lm->DefaultLevelSource = [&] {
    ++asked;
    return list;
  };
  EXPECT_EQ(asked, 0);
  // Level 3 makes the manager fetch the list; level 22 then has to find it already there, so the
  // source is asked just once.
  for (int n : {3, 22}) {
    SCOPED_TRACE(n);
    const LevelTemplate* got = nullptr;
    LevelAsset kept;
    lm->DownloadLevel(n, [&](const LevelAsset& a) {
      kept = a;
      got = &kept.level;
    });
    ASSERT_TRUE(got) << "answered at once";
    EXPECT_EQ(got->name, list[static_cast<size_t>(n - 1) % list.size()].name);
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(lm->DefaultLevelList.size(), list.size());
}

// For the higher levels the range runs from 15 to 6 levels below, so 25 gives 10 to 19. Levels 10
// and 7 draw from 5 up to two below themselves, while 6 and 1 are their own substitute.
TEST_F(LevelManagerTest, TheSubstituteForAMissingArchiveIsANearbyEarlierLevel) {
  struct Case {
    int level, low, high;  // inclusive
  } cases[] = {{25, 10, 19}, {21, 6, 15}, {60, 45, 54}, {10, 5, 8}, {7, 5, 5}, {6, 6, 6}, {1, 1, 1}};
  for (const auto& c : cases) {
    std::set<int> seen;
    // The widest range has ten numbers. With even draws, the chance that 400 of them miss a given
    // number is 0.9 to the power 400, far too small to make the count of seen numbers fail by
    // luck.
    for (int i = 0; i < 400; ++i) {
      int s = LevelManager::SubstituteLevelNumber(c.level);
      ASSERT_GE(s, c.low) << c.level;
      ASSERT_LE(s, c.high) << c.level;
      seen.insert(s);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1)
        << c.level << ": every number of the range comes";
  }
}

// Part seconds are cut off, not rounded, so 90.7 gives 01:30. A negative time reads as zero.
TEST_F(LevelManagerTest, TheTimeTextIsWholeMinutesAndSeconds) {
  EXPECT_EQ(LevelManager::FormatLevelTime(150), "02:30");
  EXPECT_EQ(LevelManager::FormatLevelTime(90.7f), "01:30");
  EXPECT_EQ(LevelManager::FormatLevelTime(0), "00:00");
  EXPECT_EQ(LevelManager::FormatLevelTime(-3), "00:00");
  EXPECT_EQ(LevelManager::FormatLevelTime(3599), "59:59");
}

TEST_F(LevelManagerTest, AnOnboardingWinCountsOnceAndTheLastOneLeavesTheOnboarding) {
  LevelManager* lm = Begin();
  ASSERT_TRUE(lm->isonBordingLevel);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(lm->LoadLevel()) << "the onboarding level with the stored index";
    EXPECT_EQ(static_cast<int>(lm->currentOnBoerdingLevel->transform().children().size()) > 0, true);
    lm->CurrentLevelComplete(0);
    lm->CurrentLevelComplete(0);  // reported twice: still one level won
    EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), i + 1);
    // Moving on readies the next onboarding level, whose win then counts again. After the third
    // win this is left to the call below the loop, where the end of the onboarding is checked.
    if (i < 2) lm->OnBordingNextLevel();
  }
  // With all three won, this step raises the stored progress from 3 to 4 and leaves the
  // onboarding.
  lm->OnBordingNextLevel();
  EXPECT_FALSE(lm->isonBordingLevel);
  EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), 4);
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 1) << "onboarding levels are not numbered";
  EXPECT_EQ(lm->assetLevelNumber, 1) << "level 1 is prepared at the end of the onboarding";
}
