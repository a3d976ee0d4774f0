// The lives controller on a set device clock: spending, regaining across a restart, the cap of five,
// infinite-lives periods, a clock set back, the lives panel's refills and its continuation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "board/BoardFeedback.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Service.h"
#include "platform/Time.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Notifications.h"
#include "platform/store/Prefs.h"
#include "play/LevelPanels.h"
#include "progression/LifeManager.h"
#include "progression/NotificationManager.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "support/FreshStore.h"
#include "support/LocalTime.h"

using namespace sw;
using namespace std::chrono_literals;

namespace {

// A rewarded video that answers as told.
class ScriptedVideo : public RewardedVideo {
 public:
  // ShowRewardedVideo reads this at the moment it is called, so a test can change the answer
  // between two videos on the same registered object.
  bool grant = true;
  std::vector<std::string> placements;
  // The answer is delivered before the call returns, so a test can check the lives on the very
  // next line without stepping the engine. The placement is recorded whether or not the reward is
  // granted.
  void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) override {
    placements.push_back(placement);
    if (done) done(grant);
  }
};

using sw::testing::LocalTime;

}  // namespace

class LivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("lives");
    Debug::SetEcho(false);
    Engine::Reset();
    Screen::SetSize(540, 960);
    t0 = LocalTime(2026, 6, 10, 12, 0, 0);
    DeviceClock::Set(t0);
    Notifications::Open(store_->dir() / "notifications.json");
  }
  void TearDown() override {
    Engine::Reset();
    Service<RewardedVideo>::Clear();
    Notifications::Close();
    DeviceClock::UseSystem();
    DeveloperMode::isDeveloperMode = false;
    store_.reset();
  }
  // The program started: the notification manager and the lives controller, as the loading scene
  // makes them, after their Start.
  LifeManager* Launch() {
    LocalizationManager::CreateGameLocalization();
    auto* nm = GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
    nm->sheduleTime.clear();
    nm->restoreLifeMessages = {"notif_life_1"};
    auto* lm = GameObject::Create("LifeManager")->AddComponent<LifeManager>();
    Step();
    return lm;
  }
  // The program closed and started again later.
  LifeManager* Restart(std::chrono::minutes later) {
    Engine::Reset();
    DeviceClock::Set(DeviceClock::Now() + later);
    return Launch();
  }
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Step(1.f / 60);
  }
  // Advances the device clock and runs one update (a clock changed in the settings, or time that
  // passed while the program was stopped in the background).
  static void Pass(std::chrono::milliseconds by) {
    DeviceClock::Advance(by);
    Step();
  }
  // Real time going by with the game open: the device clock and the engine's clock move together.
  static void PassReal(std::chrono::milliseconds by) {
    DeviceClock::Advance(by);
    Engine::Step(std::chrono::duration<float>(by).count());
  }
  // Seconds the lives panel's countdown shows ("MM:SS").
  static int ShownSeconds(const std::string& text) {
    int m = 0, sec = 0;
    return std::sscanf(text.c_str(), "%d:%d", &m, &sec) == 2 ? m * 60 + sec : -1;
  }
  static std::string Text(const Ref<Text>& t) { return t ? t->text : "<none>"; }
  static bool On(const Ref<GameObject>& g) { return g && g->activeSelf(); }
  static bool On(const Ref<Button>& b) { return b && b->gameObject().activeSelf(); }
  static void ExpectFullLook(LifeManager* lm) {
    EXPECT_TRUE(On(lm->LifeIsFull));
    EXPECT_FALSE(On(lm->TimerObj));
    EXPECT_TRUE(On(lm->OkButton));
    EXPECT_FALSE(On(lm->RefillByCoinButton));
    EXPECT_FALSE(On(lm->RefillByWatchAdButton));
    EXPECT_EQ(Text(lm->Timer_InPanel), "Full");
  }
  static size_t LifeNotices() {
    size_t n = 0;
    for (const auto& s : Notifications::Scheduled())
      if (s.channel == NotificationManager::kLifeChannel) ++n;
    return n;
  }

  DeviceClock::TimePoint t0;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(LivesTest, ANewPlayerHasFiveLivesAndTheFullLook) {
  LifeManager* lm = Launch();
  EXPECT_EQ(Prefs::GetInt("PlayerLife", -1), 5);
  EXPECT_EQ(lm->TotalLife(), 5);
  EXPECT_TRUE(lm->CheckIsLifeAvailable());
  EXPECT_FALSE(lm->isTimerOn);
  ExpectFullLook(lm);
  EXPECT_EQ(Service<LifeKeeper>::Get(), lm) << "the level controller reaches it";
}

TEST_F(LivesTest, LosingCountsDownOnePeriodWithOneNoticeAndASecondLossKeepsTheRunningCountdown) {
  LifeManager* lm = Launch();
  lm->CutLife();
  EXPECT_EQ(lm->TotalLife(), 4);
  Step();
  EXPECT_EQ(Text(lm->Timer_InPanel), "30:00");
  ASSERT_EQ(LifeNotices(), 1u);
  auto notice = Notifications::Scheduled().front();
  EXPECT_EQ(notice.title, "A life is restored !!!");
  EXPECT_EQ(notice.intentData, "LifeRestored");
  // The notice is due when the life is, at t0 plus one period of 30 minutes, given in milliseconds
  // since the epoch.
  EXPECT_EQ(notice.fireTimeMs,
            std::chrono::duration_cast<std::chrono::milliseconds>((t0 + 30min).time_since_epoch()).count());
  EXPECT_TRUE(On(lm->TimerObj));
  EXPECT_TRUE(On(lm->RefillByCoinButton));
  EXPECT_FALSE(On(lm->OkButton));

  // The first loss set the target to t0 + 30 min. Five minutes later 25 are left, and the second
  // loss must not move the target, or the text would be back at 30:00.
  Pass(5min);
  lm->CutLife();
  Step();
  EXPECT_EQ(lm->TotalLife(), 3);
  EXPECT_EQ(Text(lm->Timer_InPanel), "25:00") << "the countdown keeps its target";
  EXPECT_EQ(LifeNotices(), 1u) << "no second notice while one is pending";
}

TEST_F(LivesTest, TheCountdownReachingZeroGivesALifeAndTheLastOneShowsTheFullLook) {
  LifeManager* lm = Launch();
  // The state is written behind the running controller's back. Restart(0min) then builds a new one
  // that has to take it from the store, with no time passing in between.
  Prefs::SetInt("PlayerLife", 4);
  Prefs::SetString("PlayerLife_StoredTime", CultureDateTime::Format(t0 + 10min));
  lm = Restart(0min);
  EXPECT_EQ(Text(lm->Timer_InPanel), "10:00");
  // One second before the target the life is still missing. The last second brings it, and at five
  // lives the timer has to stop.
  Pass(9min + 59s);
  EXPECT_EQ(Text(lm->Timer_InPanel), "00:01");
  EXPECT_EQ(lm->TotalLife(), 4);
  Pass(1s);
  EXPECT_EQ(lm->TotalLife(), 5);
  EXPECT_FALSE(lm->isTimerOn);
  ExpectFullLook(lm);
}

TEST_F(LivesTest, ACountdownBelowFourStartsTheNextPeriodAtZero) {
  LifeManager* lm = Launch();
  lm->CutLife();
  lm->CutLife();
  // Two losses leave 3, and the first target gives the fourth life. As that is still below five,
  // the timer stays on with a new target 30 minutes ahead.
  Pass(30min);
  EXPECT_EQ(lm->TotalLife(), 4);
  EXPECT_TRUE(lm->isTimerOn);
  Step();
  EXPECT_EQ(Text(lm->Timer_InPanel), "30:00");
}

// One row: lives lost at t0 from a full five, minutes the game stays closed, then the lives and
// countdown expected at the next start.
struct RestartCase {
  int livesSpent;
  int minutesLater;
  int livesAfter;
  const char* countdown;  // "Full" when full
};

class LivesRestartTest : public LivesTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(LivesRestartTest, LivesComeBackForEveryPeriodWhileClosedUpToFive) {
  const RestartCase c = GetParam();
  LifeManager* lm = Launch();
  for (int i = 0; i < c.livesSpent; ++i) lm->CutLife();
  ASSERT_EQ(lm->TotalLife(), 5 - c.livesSpent);
  // Credits are counted from the stored target, not from the restart. Three losses leave 2 with a
  // target at 30 min; after 61 min the targets at 30 and 60 have passed, giving 4, and the next
  // one at 90 leaves 29:00. After 151 min five targets have passed, but the cap stops the count at
  // 5.
  lm = Restart(std::chrono::minutes(c.minutesLater));
  EXPECT_EQ(lm->TotalLife(), c.livesAfter);
  EXPECT_EQ(Text(lm->Timer_InPanel), c.countdown);
  if (c.livesAfter == 5)
    ExpectFullLook(lm);
  else
    EXPECT_TRUE(On(lm->TimerObj));
}

INSTANTIATE_TEST_SUITE_P(ClockMoved, LivesRestartTest,
                         ::testing::Values(RestartCase{3, 31, 3, "29:00"}, RestartCase{3, 61, 4, "29:00"},
                                           RestartCase{3, 151, 5, "Full"}, RestartCase{5, 61, 2, "29:00"},
                                           RestartCase{5, 151, 5, "Full"}, RestartCase{1, 31, 5, "Full"},
                                           RestartCase{3, 29, 2, "01:00"}));

TEST_F(LivesTest, TheDescribedCatchUpCreditsThreeLivesFromNinetyFiveMinutesAgo) {
  Launch();
  Prefs::SetInt("PlayerLife", 2);
  // The stored time is when the next life is due, so a time 95 minutes back means a life then and
  // one for each 30 minutes since. Starting from 2, three of them already reach the cap.
  Prefs::SetString("PlayerLife_StoredTime", CultureDateTime::Format(t0 - 95min));
  LifeManager* lm = Restart(0min);
  EXPECT_EQ(lm->TotalLife(), 5);
  ExpectFullLook(lm);
}

TEST_F(LivesTest, LivesStayBetweenZeroAndFive) {
  LifeManager* lm = Launch();
  lm->AddLife();
  EXPECT_EQ(Prefs::GetInt("PlayerLife"), 5);
  // Seven losses from five lives go past zero by two, and the count has to stop at 0 both in the
  // controller and in the store.
  for (int i = 0; i < 7; ++i) lm->CutLife();
  EXPECT_EQ(lm->TotalLife(), 0);
  EXPECT_EQ(Prefs::GetInt("PlayerLife"), 0) << "a life taken at 0 leaves 0";
  EXPECT_FALSE(lm->CheckIsLifeAvailable());
  // Values outside the range are written straight to the store here. TotalLife has to bring them
  // into 0 to 5 when it reads them, as no loss or gain comes in between.
  Prefs::SetInt("PlayerLife", -3);
  EXPECT_EQ(lm->TotalLife(), 0);
  Prefs::SetInt("PlayerLife", 9);
  EXPECT_EQ(lm->TotalLife(), 5);
}

TEST_F(LivesTest, DeveloperModeSpendsNoLife) {
  DeveloperMode::isDeveloperMode = true;
  LifeManager* lm = Launch();
  lm->CutLife();
  EXPECT_EQ(lm->TotalLife(), 5);
}

TEST_F(LivesTest, AnInfinitePeriodSpendsNothingCountsDownAndEndsAtItsEnd) {
  LifeManager* lm = Launch();
  // The countdown started here has its target at t0 + 30 min. It falls inside the infinite period,
  // which is how the fifth life arrives by the check one hour in.
  lm->CutLife();  // 4, a countdown underneath
  lm->SetupInfiniteLife(2);
  EXPECT_TRUE(lm->hasInfiniteLife);
  EXPECT_TRUE(Prefs::HasKey("HAS_INFINITE_LIFE"));
  EXPECT_TRUE(On(lm->InfiniteLifePanel));
  EXPECT_FALSE(On(lm->MainLifePanel));
  lm->CutLife();
  EXPECT_EQ(lm->TotalLife(), 4) << "no life is spent during the period";
  Pass(1s);
  EXPECT_EQ(Text(lm->infinitelifeTimePrinterInPanel), "01:59:59");
  Pass(1h - 1s);
  EXPECT_EQ(Text(lm->infinitelifeTimePrinterInPanel), "01:00:00");
  Pass(1s);
  EXPECT_EQ(Text(lm->infinitelifeTimePrinterInPanel), "59:59") << "MM:SS in the last hour";
  EXPECT_EQ(lm->TotalLife(), 5) << "the countdown went on underneath";

  // The period survives a restart.
  lm = Restart(30min);  // 29:59 of the period left
  EXPECT_TRUE(lm->hasInfiniteLife);
  // The clock now stands at t0 + 119:59, one second before the end. The period still holds there
  // and is over once no time is left, which also removes both of its keys.
  Pass(29min + 58s);
  EXPECT_TRUE(lm->hasInfiniteLife);
  Pass(1s);
  EXPECT_FALSE(lm->hasInfiniteLife);
  EXPECT_FALSE(Prefs::HasKey("HAS_INFINITE_LIFE"));
  EXPECT_FALSE(Prefs::HasKey("INFINITE_LIFE_END_TIME"));
  EXPECT_TRUE(On(lm->MainLifePanel));
  lm->CutLife();
  EXPECT_EQ(lm->TotalLife(), 4);
}

TEST_F(LivesTest, ExtendingAPeriodAddsToItsStoredEndNotToNow) {
  LifeManager* lm = Launch();
  lm->SetupInfiniteLife(2);
  Pass(10min);
  // The first call set the end to t0 + 120 min, and half an hour more makes 150. Counted from the
  // current time, the end would be t0 + 40 min and the player would lose time by extending.
  lm->SetupInfiniteLife(0.5);
  auto end = CultureDateTime::TryParse(Prefs::GetString("INFINITE_LIFE_END_TIME"));
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, t0 + 150min);
  EXPECT_EQ(lm->endTimeforInfiniteLife, t0 + 150min);
}

TEST_F(LivesTest, AnInfinitePeriodThatEndedWhileClosedIsGoneAtStart) {
  LifeManager* lm = Launch();
  lm->SetupInfiniteLife(1);
  lm = Restart(61min);
  EXPECT_FALSE(lm->hasInfiniteLife);
  EXPECT_FALSE(Prefs::HasKey("HAS_INFINITE_LIFE"));
  // The old end at t0 + 60 min has passed, so it must not serve as the base. The new hour starts
  // at t0 + 61 min and ends at t0 + 121.
  lm->SetupInfiniteLife(1);
  auto end = CultureDateTime::TryParse(Prefs::GetString("INFINITE_LIFE_END_TIME"));
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, t0 + 61min + 60min) << "a new period runs from now";
}

struct BackCase {
  const char* name;
  int livesSpent;
  int forwardFirst;   // minutes the clock went forward before (while closed)
  int back;           // minutes it is set back
  bool whileRunning;  // set back with the game open, else between two runs
  int livesAfter;
};

class LivesClockBackTest : public LivesTest, public ::testing::WithParamInterface<BackCase> {};

// Setting the clock back gives no life and never leaves a countdown longer than one period: the
// countdown goes on at the real pace from where it was.
TEST_P(LivesClockBackTest, NoFreeLifeAndNoStuckCountdown) {
  const BackCase c = GetParam();
  LifeManager* lm = Launch();
  for (int i = 0; i < c.livesSpent; ++i) lm->CutLife();
  if (c.forwardFirst) lm = Restart(std::chrono::minutes(c.forwardFirst));
  if (c.whileRunning) {
    Pass(-std::chrono::minutes(c.back));
  } else {
    lm = Restart(-std::chrono::minutes(c.back));
  }
  Step();
  EXPECT_EQ(lm->TotalLife(), c.livesAfter);
  ASSERT_TRUE(lm->isTimerOn);
  int shown = ShownSeconds(Text(lm->Timer_InPanel));
  EXPECT_LE(shown, 30 * 60) << Text(lm->Timer_InPanel);
  EXPECT_GT(shown, 0) << Text(lm->Timer_InPanel);
  // Within one period of real time the next life is there.
  PassReal(30min);
  EXPECT_EQ(lm->TotalLife(), c.livesAfter + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LivesClockBackTest,
                         ::testing::Values(BackCase{"a_day_back_between_runs", 2, 0, 24 * 60, false, 3},
                                           BackCase{"a_day_back_while_open", 2, 0, 24 * 60, true, 3},
                                           BackCase{"ten_minutes_back_between_runs", 2, 0, 10, false, 3},
                                           BackCase{"forward_an_hour_then_back", 3, 61, 61, false, 4},
                                           BackCase{"a_year_back_with_no_lives", 5, 0, 365 * 24 * 60, false,
                                                    0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BackAndForthCase {
  const char* name;
  int livesSpent;
  std::vector<int> clock;  // minutes from the start the device clock is set to, one after another
  bool restartEachTime;    // each setting between two runs, else with the game open
  int livesAfter;
  int shownSeconds;  // the countdown at the end; -1 when full
};

class LivesBackAndForthTest : public LivesTest, public ::testing::WithParamInterface<BackAndForthCase> {};

// The clock set back and then forward again: only time past the latest time already counted gives
// lives, so no setting of the clock gives more than the real time would.
TEST_P(LivesBackAndForthTest, OnlyTimePastTheLatestCountedGivesLives) {
  const BackAndForthCase c = GetParam();
  LifeManager* lm = Launch();
  for (int i = 0; i < c.livesSpent; ++i) lm->CutLife();
  for (int minutes : c.clock) {
    auto to = t0 + std::chrono::minutes(minutes);
    if (c.restartEachTime) {
      lm = Restart(std::chrono::duration_cast<std::chrono::minutes>(to - DeviceClock::Now()));
    } else {
      DeviceClock::Set(to);
      Step();
    }
  }
  Step();
  EXPECT_EQ(lm->TotalLife(), c.livesAfter);
  if (c.shownSeconds < 0) {
    ExpectFullLook(lm);
  } else {
    EXPECT_EQ(ShownSeconds(Text(lm->Timer_InPanel)), c.shownSeconds) << Text(lm->Timer_InPanel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LivesBackAndForthTest,
    ::testing::Values(
        // 2 lives; a day back, then half an hour past the start: one life, not a full set.
        BackAndForthCase{"a_day_back_then_half_an_hour_on", 3, {-24 * 60, 30}, false, 3, 30 * 60},
        BackAndForthCase{
            "a_day_back_then_half_an_hour_on_across_restarts", 3, {-24 * 60, 30}, true, 3, 30 * 60},
        // No lives; between 31 minutes on and the start four times: one life in 31 minutes.
        BackAndForthCase{"toggled_four_times", 5, {31, 0, 31, 0, 31, 0, 31, 0, 31}, false, 1, 29 * 60},
        BackAndForthCase{
            "toggled_four_times_across_restarts", 5, {31, 0, 31, 0, 31, 0, 31, 0, 31}, true, 1, 29 * 60},
        // Forward again by more than was counted: the new time counts from the latest counted.
        BackAndForthCase{"an_hour_back_then_two_on", 3, {-60, 61}, false, 4, 29 * 60}),
    [](const auto& info) { return std::string(info.param.name); });

// An infinite-lives hour never grows when the clock goes back: it goes on at the real pace.
TEST_F(LivesTest, AnInfinitePeriodNeverGrowsWhenTheClockGoesBack) {
  LifeManager* lm = Launch();
  lm->SetupInfiniteLife(1);
  Pass(-24h);
  EXPECT_EQ(Text(lm->infinitelifeTimePrinterInPanel), "01:00:00") << "not 25:00:00";
  PassReal(20min);
  EXPECT_EQ(Text(lm->infinitelifeTimePrinterInPanel), "40:00");
  EXPECT_TRUE(lm->hasInfiniteLife);
  // Between runs as well: the period left is what was left at the end of the last run.
  lm = Restart(-24h * 7);
  Step();
  EXPECT_TRUE(lm->hasInfiniteLife);
  EXPECT_LE(ShownSeconds(Text(lm->infinitelifeTimePrinterInPanel)), 40 * 60)
      << Text(lm->infinitelifeTimePrinterInPanel);
  PassReal(41min);
  EXPECT_FALSE(lm->hasInfiniteLife) << "the hour is over after an hour of real time";
}

// After an absence the part of a period that had run is kept: 2 lives lost at 12:00 give 4 lives at
// 12:45 and 15 minutes to the next, whether the game saw the absence open or after a restart.
TEST_F(LivesTest, AfterAnAbsenceThePartOfAPeriodAlreadyRunIsKept) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "across a restart" : "open");
    TearDown();
    SetUp();
    LifeManager* lm = Launch();
    lm->CutLife();
    lm->CutLife();
    ASSERT_EQ(lm->TotalLife(), 3);
    if (restart) {
      lm = Restart(45min);
    } else {
      Pass(45min);
    }
    Step();
    EXPECT_EQ(lm->TotalLife(), 4);
    EXPECT_EQ(Text(lm->Timer_InPanel), "15:00");
    Pass(15min);
    EXPECT_EQ(lm->TotalLife(), 5);
  }
}

TEST_F(LivesTest, AnUnreadableRestoreTimeStartsAFreshPeriodInsteadOfStoppingForEver) {
  Launch();
  Prefs::SetInt("PlayerLife", 2);
  // A text that does not parse gives no target to count to. The controller has to keep the 2
  // lives, credit none and begin a period from now, so the third life comes after 30 minutes.
  Prefs::SetString("PlayerLife_StoredTime", "not a date");
  LifeManager* lm = Restart(0min);
  EXPECT_EQ(lm->TotalLife(), 2);
  ASSERT_TRUE(lm->isTimerOn);
  Pass(30min);
  EXPECT_EQ(lm->TotalLife(), 3);
}

TEST_F(LivesTest, ReturningToTheForegroundCreditsThePeriodsThatPassed) {
  LifeManager* lm = Launch();
  lm->CutLife();
  lm->CutLife();
  Engine::SendApplicationFocus(false);
  // The clock moves with no frame run, so the credit can only come from the focus message. Targets
  // at 30 and 60 minutes have passed, which takes 3 lives to 5.
  DeviceClock::Advance(61min);
  Engine::SendApplicationFocus(true);
  EXPECT_EQ(lm->TotalLife(), 5);
  ExpectFullLook(lm);
}

TEST_F(LivesTest, ACoinRefillTakesThePriceOnceAndFillsTheLives) {
  LifeManager* lm = Launch();
  GamePreferences::SetIngamecurrency(1000);
  lm->lifePurchasePrice = 900;
  lm->CutLife();
  lm->CutLife();
  int closed = 0, refilled = 0;
  lm->OpenMoreLifePanel([&] { ++closed; });
  lm->OnRefillSuccess.push_back([&] { ++refilled; });
  Step(40);
  EXPECT_EQ(Text(lm->gameCurrencyText), "1000");
  // The click takes 900 of the 1000 coins and fills the lives at once, with no frame needed in
  // between. The continuation waits for the panel to close, so it is counted only after the OK
  // button.
  lm->RefillByCoinButton->Click();
  EXPECT_EQ(GamePreferences::Ingamecurrency(), 100);
  EXPECT_EQ(lm->TotalLife(), 5);
  EXPECT_EQ(refilled, 1);
  EXPECT_FALSE(lm->isTimerOn);
  ExpectFullLook(lm);
  EXPECT_EQ(Text(lm->gameCurrencyText), "100");
  lm->OkButton->Click();
  Step(40);
  EXPECT_FALSE(lm->isPanelOpen());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(lm->OnRefillSuccess.empty()) << "the listeners go with the panel";
}

TEST_F(LivesTest, TooFewCoinsSpendNothingAndTheReopenedPanelKeepsItsContinuation) {
  LifeManager* lm = Launch();
  // One coin short of the price, the nearest case that must be refused.
  GamePreferences::SetIngamecurrency(899);
  lm->lifePurchasePrice = 900;
  lm->CutLife();
  int closed = 0;
  lm->OpenMoreLifePanel([&] { ++closed; });
  Step(40);
  // The refused click closes the panel and opens it again. The caller's continuation must be
  // carried over without being run, and it runs once when the panel is really closed.
  lm->OnClickToReFillByCoin();
  Step(40);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), 899);
  EXPECT_EQ(lm->TotalLife(), 4);
  EXPECT_TRUE(lm->isPanelOpen()) << "closed and opened again";
  EXPECT_EQ(closed, 0);
  lm->CloseMoreLifePanel();
  Step(40);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(lm->isPanelOpen());
}

TEST_F(LivesTest, AVideoRefillFillsOnlyWhenTheRewardIsEarned) {
  ScriptedVideo video;
  // The service now points to a local object, which the test unregisters at its end. If an ASSERT
  // returns early, the Clear in TearDown drops the pointer.
  Service<RewardedVideo>::Register(&video);
  LifeManager* lm = Launch();
  lm->CutLife();
  lm->CutLife();
  lm->OpenMoreLifePanel({});
  Step(40);
  video.grant = false;
  lm->OnClickToRefillByAd();
  EXPECT_EQ(lm->TotalLife(), 3) << "a skipped video refills nothing";
  video.grant = true;
  lm->OnClickToRefillByAd();
  EXPECT_EQ(lm->TotalLife(), 5);
  ASSERT_EQ(video.placements.size(), 2u);
  EXPECT_EQ(video.placements[0], "Purchase_Life");
  Service<RewardedVideo>::Unregister(&video);
}

TEST_F(LivesTest, TheHeaderShowsTheCountAndCountdownAndOpensThePanel) {
  LifeManager* lm = Launch();
  auto* canvasGo = GameObject::Create("HomeCanvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  GamePreferences::SetIngamecurrency(321);
  GameObject* header = lm->CreateHeader(&canvasGo->transform(), {0, 800});
  ASSERT_TRUE(header);
  EXPECT_EQ(Text(lm->TotalNumberOfLife), "5");
  EXPECT_EQ(Text(lm->inGameCurrencyText), "321");
  EXPECT_EQ(Text(lm->Timer_), "Full");
  lm->CutLife();
  Pass(1min);
  EXPECT_EQ(Text(lm->TotalNumberOfLife), "4");
  EXPECT_EQ(Text(lm->Timer_), "29:00");
  EXPECT_EQ(lm->TimeToNextLifeText(), "29:00");
  lm->headerLifeButton->Click();
  EXPECT_TRUE(lm->isPanelOpen());
  // The header goes with its scene; the controller goes on without it.
  DestroyImmediate(canvasGo);
  Step();
  EXPECT_FALSE(lm->header);
  lm->CutLife();
  Pass(1s);
  EXPECT_EQ(lm->TotalLife(), 3);
}

TEST_F(LivesTest, TheFullTextFollowsTheLanguage) {
  LifeManager* lm = Launch();
  EXPECT_EQ(Text(lm->Timer_InPanel), "Full");
  Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "German");
  // No frame runs after OnApply, so the label has to follow the language change itself rather than
  // the next update.
  LocalizationManager::instance->OnApply();
  EXPECT_EQ(Text(lm->Timer_InPanel), "Voll");
}

TEST(LivesFormat, CountdownTexts) {
  // A time that has run out shows as zero, never as a negative text. The infinite format gains its
  // hours part at exactly 3600 seconds. A restore time that is no number or is zero falls back to
  // 30 minutes, while a positive one such as 5 is kept.
  EXPECT_EQ(LifeManager::FormatMinutesSeconds(0), "00:00");
  EXPECT_EQ(LifeManager::FormatMinutesSeconds(-5), "00:00");
  EXPECT_EQ(LifeManager::FormatMinutesSeconds(1799), "29:59");
  EXPECT_EQ(LifeManager::FormatInfinite(3599), "59:59");
  EXPECT_EQ(LifeManager::FormatInfinite(3600), "01:00:00");
  EXPECT_EQ(LifeManager::FormatInfinite(7199), "01:59:59");
  EXPECT_EQ(LifeManager::RestoreMinutes("30"), 30);
  EXPECT_EQ(LifeManager::RestoreMinutes("abc"), 30);
  EXPECT_EQ(LifeManager::RestoreMinutes("0"), 30);
  EXPECT_EQ(LifeManager::RestoreMinutes("5"), 5);
}
