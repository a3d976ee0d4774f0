// The timed offers on the device clock: the daily window and its countdown, new days and a clock
// turned back, free coins, video mania and the reward claim panel.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "progression/DayOfferChecker.h"
#include "progression/MetaRewards.h"
#include "progression/RectSlider.h"
#include "progression/RewardClaimer.h"
#include "progression/VideoMania.h"
#include "scenes/GamePlayScene.h"
#include "services/GamePreferences.h"
#include "services/ToastManager.h"
#include "support/GamePlayFixture.h"

using namespace sw;
using namespace std::chrono;

namespace {
// Local time on a fixed day (days after 10 June 2026).
DayOfferChecker::TimePoint At(int day, int h, int m, int s = 0) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so June is 5.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 5;
  // mktime normalises a day past the end of the month, so a large day still gives a real date.
  t.tm_mday = 10 + day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  // -1 lets mktime work out summer time itself. The 0 left by t{} would claim standard time and
  // shift the hour in zones that are on summer time in June.
  t.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&t));
}

// Records each grant of infinite life in hours instead of acting on it, so a test can check both
// how often it was granted and how much.
struct Lives final : InfiniteLives {
  std::vector<double> hours;
  void SetupInfiniteLife(double h) override { hours.push_back(h); }
};
}  // namespace

// Puts the offers on a canvas of their own in the gameplay scene, with a device clock that moves
// only when a test sets it. Videos and infinite lives are caught by the fixture, so a test decides
// when a video ends and whether it pays.
class OffersTest : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    BeginGamePlay();
    auto* go = GameObject::Create("OfferCanvas");
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>();
    canvas = &go->transform();
    Service<InfiniteLives>::Register(&lives);
    DeviceClock::Set(At(0, 10, 0));
    // The clock stands still while the session advances: after Set(10:59:58) and 0.6 s of frames
    // the countdown still reads 00:00:02.
    DeviceClock::SetFollowsEngine(false);
  }
  void TearDown() override {
    // The service holds a pointer to a member of this fixture, so it is taken back before the
    // fixture goes away.
    Service<InfiniteLives>::Unregister(&lives);
    GamePlayFixture::TearDown();
    // The clock is shared by the whole program. Without this, later tests would still be living in
    // June 2026.
    DeviceClock::UseSystem();
  }
  // Every checker made here writes to the same texts and finished, so a test with more than one
  // would see their output mixed.
  DayOfferChecker* Checker(const std::string& start, const std::string& end) {
    auto* c = GameObject::Create("Checker")->AddComponent<DayOfferChecker>();
    c->OfferName = "Test";
    c->startTime = start;
    c->endTime = end;
    c->UpdateTime = [this](const std::string& t) { texts.push_back(t); };
    c->onOfferFinished = [this] { ++finished; };
    return c;
  }
  // Init and its answer (open, new day).
  std::pair<bool, bool> Init(DayOfferChecker* c) {
    std::pair<bool, bool> got{false, false};
    // The lambda captures locals by reference, so Init has to answer before it returns. The flag
    // tells a missing answer from a real (false, false).
    bool called = false;
    c->Init([&](bool open, bool newDay) { got = {open, newDay}, called = true; });
    EXPECT_TRUE(called);
    return got;
  }
  // Offers whose videos wait for the test to answer them.
  OfferVideo Pending() {
    // Keeps the done callback instead of calling it. Presses made before Answer pile up in
    // waiting, which is how two presses during one video are played.
    return [this](const std::string& placement, std::function<void(bool)> done) {
      placements.push_back(placement);
      waiting.push_back(std::move(done));
    };
  }
  void Answer(bool granted) {
    // The list is moved out before the callbacks run. One that asks for another video then adds to
    // waiting, not to the vector being walked.
    auto w = std::move(waiting);
    waiting.clear();
    for (auto& d : w) d(granted);
  }
  // The offers of one program start on the home screen.
  HomeOffers StartOffers() {
    // A second call plays a restart of the program: the old objects go, and only what was written
    // to Prefs carries over to the new ones.
    if (GameObject* old = offers.get()) Destroy(old);
    HomeOffers o = HomeOffers::Build(canvas, {0, 0});
    // The parent of the free coins is kept as the root that the next call destroys.
    offers = &o.freeCoins->transform().parent()->gameObject();
    o.freeCoins->showVideo = Pending();
    o.videoMania->showVideo = Pending();
    // Two frames let the new offers start and settle their tiles before the test looks at them.
    session.Step(2);
    return o;
  }

  Transform* canvas = nullptr;
  Lives lives;
  std::vector<std::string> texts, placements;
  // Videos asked for and not yet answered, oldest first. Answer gives them all the same result and
  // empties the list.
  std::vector<std::function<void(bool)>> waiting;
  int finished = 0;
  Ref<GameObject> offers;
};

// Below a full day the text is hh:mm:ss, and from 86400 s on it is days and hours with the rest
// dropped: 50 h and 100 s is 2 days, 2 hours and 1:40, shown as 2d:02h. 86399 s is the last value
// in the short form, and negative times show as zero.
TEST(TimePrinterTest, CountdownTexts) {
  struct Case {
    long long seconds;
    const char* text;
  } cases[] = {{13 * 3600 + 59 * 60 + 59, "13:59:59"},
               {3 * 3600 + 7 * 60 + 9, "03:07:09"},
               {0, "00:00:00"},
               {-5, "00:00:00"},
               {24 * 3600, "1d:00h"},
               {50 * 3600 + 100, "2d:02h"},
               {23 * 3600 + 3599, "23:59:59"}};
  for (const Case& c : cases) EXPECT_EQ(TimePrinter::Format(seconds{c.seconds}), c.text) << c.seconds;
}

TEST(TimePrinterTest, WindowTimesAreTwelveHourClockTimesOnly) {
  // Twelve is the hour that wraps: 12 AM is 0, while 12:30 PM stays 12 * 3600 + 30 * 60 = 45000.
  // Hours outside 1 to 12, one-digit hours and a missing AM or PM are refused, but lower case is
  // accepted.
  struct Case {
    const char* text;
    int seconds;  // -1: refused
  } cases[] = {{"12:00:00 AM", 0},     {"11:59:59 PM", 86399}, {"12:30:00 PM", 45000}, {"01:00:00 PM", 46800},
               {"09:05:07 am", 32707}, {"13:00:00 PM", -1},    {"00:10:00 AM", -1},    {"1:00:00 PM", -1},
               {"12:00:00", -1},       {"12:60:00 AM", -1},    {"ab:cd:ef AM", -1},    {"", -1}};
  for (const Case& c : cases) {
    auto v = DayOfferChecker::ParseTimeOfDay(c.text);
    // No time of day is negative, so -1 can stand for the empty result.
    EXPECT_EQ(v ? *v : -1, c.seconds) << c.text;
  }
}

TEST_F(OffersTest, TheWindowOpensAndClosesWithTheClock) {
  DeviceClock::Set(At(0, 8, 59, 59));
  auto* c = Checker("09:00:00 AM", "11:00:00 AM");
  EXPECT_FALSE(Init(c).first) << "before the start";
  DeviceClock::Set(At(0, 10, 0));
  EXPECT_TRUE(Init(c).first);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "01:00:00");
  DeviceClock::Set(At(0, 10, 59, 58));
  // 0.6 s of frames is enough for a running countdown to read the clock again.
  session.Advance(0.6f);
  EXPECT_EQ(texts.back(), "00:00:02");
  EXPECT_TRUE(c->isOfferRunning);
  DeviceClock::Set(At(0, 11, 0, 1));
  session.Advance(0.6f);
  EXPECT_FALSE(c->isOfferRunning);
  EXPECT_EQ(finished, 1);
  // The clock is still past the end here, so a checker that went on testing the window would
  // report it a second time.
  session.Advance(2);
  EXPECT_EQ(finished, 1) << "told once";
  // A clock turned back before the start closes a running window too.
  DeviceClock::Set(At(0, 10, 0));
  // The same checker can be opened again by Init after its window has closed.
  EXPECT_TRUE(Init(c).first);
  DeviceClock::Set(At(0, 8, 0));
  session.Advance(0.6f);
  EXPECT_FALSE(c->isOfferRunning);
  EXPECT_EQ(finished, 2);
  DeviceClock::Set(At(0, 12, 0));
  EXPECT_FALSE(Init(c).first) << "after the end";
}

TEST_F(OffersTest, ANewDayIsTheFirstStartAfterTheLatestWindowEndSeenAndTurningTheClockBackMakesNone) {
  auto* c = Checker("12:00:00 AM", "11:59:59 PM");
  // One checker runs through all rows, so the stored end carries over and their order matters. Day
  // 1 at 10:00 lies past day 0's end and moves the stored end to 23:59:59 of day 1. Day 0 at 12:00
  // and day 1 at 11:00 both lie before that, so neither is new, and day 3 lies past it.
  struct Step {
    int day, hour;
    bool newDay;
  } steps[] = {
      {0, 10, false},  // first ever: nothing stored
      {0, 15, false},  // later the same day
      {1, 10, true},   // the next day
      {0, 12, false},  // the clock turned back a day
      {1, 11, false},  // and forward again: still the same day as before
      {3, 9, true},    // days jumped
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.day) + " " + std::to_string(s.hour));
    DeviceClock::Set(At(s.day, s.hour, 0));
    auto [open, newDay] = Init(c);
    EXPECT_TRUE(open);
    EXPECT_EQ(newDay, s.newDay);
  }
  // A full-day window at 10:00: 13:59:59 to go.
  DeviceClock::Set(At(4, 10, 0));
  Init(c);
  EXPECT_EQ(texts.back(), "13:59:59");
  // A stored end that cannot be read counts as a new day.
  Prefs::SetString(c->StoredKey(), "not a date");
  // Day 4 was already used up by the Init at 10:00, so only the unreadable value can make this
  // start a new day.
  DeviceClock::Set(At(4, 11, 0));
  EXPECT_TRUE(Init(c).second);
}

TEST_F(OffersTest, AnUnreadableWindowKeepsTheOfferClosed) {
  // The clock stands at 10:00, before the readable end, so only the start text, which lacks
  // minutes and seconds, can keep the offer closed.
  auto* c = Checker("9 AM", "11:00:00 AM");
  auto [open, newDay] = Init(c);
  EXPECT_FALSE(open);
  EXPECT_FALSE(c->isOfferRunning);
}

TEST_F(OffersTest, FreeCoinsPayThreeVideosADayAndTwoPressesDuringOneVideoPayOnce) {
  HomeOffers o = StartOffers();
  GameObject* tile = o.freeCoins->freeCoinPack.get();
  ASSERT_TRUE(tile->activeSelf());
  // Amounts are checked against the balance found here, not against a fixed sum.
  int coins = GamePreferences::Ingamecurrency();
  for (int i = 0; i < 2; ++i) {
    o.freeCoins->AddFreeCoin();
    Answer(true);
  }
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 200);
  o.freeCoins->AddFreeCoin();
  o.freeCoins->AddFreeCoin();  // pressed again while the video runs
  // Both presses did ask for a video, so the guard has to be in the payment: two granted answers
  // add 100, not 200.
  ASSERT_EQ(waiting.size(), 2u);
  Answer(true);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 300);
  EXPECT_EQ(Prefs::GetInt(FreeCoinOffer::kCounterKey), 3);
  EXPECT_FALSE(tile->activeSelf()) << "done for the day";
  placements.clear();
  o.freeCoins->AddFreeCoin();
  EXPECT_TRUE(placements.empty()) << "a fourth press asks for no video";
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 300);
  // A refused video pays nothing; a later start that day keeps the count; the next day starts over.
  o = StartOffers();
  EXPECT_FALSE(o.freeCoins->freeCoinPack->activeSelf());
  DeviceClock::Set(At(1, 10, 0));
  // The count is started over when the offers are built, so the clock has to move before this
  // call.
  o = StartOffers();
  EXPECT_TRUE(o.freeCoins->freeCoinPack->activeSelf());
  o.freeCoins->AddFreeCoin();
  Answer(false);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 300);
  EXPECT_EQ(Prefs::GetInt(FreeCoinOffer::kCounterKey), 0);
  ASSERT_FALSE(placements.empty());
  EXPECT_EQ(placements.back(), "Free_Coin_Purchase_From_Shop");
}

TEST_F(OffersTest, VideoManiaGivesThreeGiftsADayAlongItsBarAndTheNextStartKeepsTheLook) {
  HomeOffers o = StartOffers();
  VideoMania* vm = o.videoMania;
  // Each gift is pinned to one kind, so the totals after the loop are known: 100 coins, one magnet
  // and a quarter of an hour of infinite life.
  vm->reward_1 = {{0, Rewards::Coin}};
  vm->reward_2 = {{0, Rewards::Booster}};
  vm->reward_3 = {{0, Rewards::InfiniteLife}};
  RewardClaimer* claimer = Service<RewardClaimer>::Get();
  ASSERT_TRUE(claimer);
  int coins = GamePreferences::Ingamecurrency();
  int magnets = Prefs::GetInt("MagnetPowerUp");
  // The bar's position is stored as text, a third further after each gift.
  const char* bars[] = {"0.33", "0.66", "1"};
  for (int g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    vm->OpenVideoManiaPanel();
    vm->WatchAdAndGetReward();
    Answer(true);
    EXPECT_EQ(Prefs::GetString(VideoMania::kSliderKey), bars[g]);
    EXPECT_EQ(Prefs::GetInt(VideoMania::kGiftKey), g + 1);
    EXPECT_FALSE(vm->isPanelShow) << "the gift shows on the claim panel";
    ASSERT_TRUE(claimer->isPanelShow);
    EXPECT_EQ(claimer->containtIndex, 1);
    // Lets the panel's rewards finish popping in before the claim is pressed.
    session.Advance(0.6f);
    claimer->ClaimReward();
    claimer->ClaimReward();  // pressed twice: paid once
    session.Advance(0.5f);
    EXPECT_FALSE(claimer->rewordedPanel->activeSelf());
  }
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), magnets + 1);
  ASSERT_EQ(lives.hours.size(), 1u);
  EXPECT_NEAR(lives.hours[0], 0.25, 1e-6);
  EXPECT_FALSE(vm->Enabled_Button->activeSelf());
  EXPECT_TRUE(vm->Disabled_Button->activeSelf());
  // Called directly, past the disabled button, to check that the method itself stops after three
  // gifts. If it asked for no video, Answer has nothing to do.
  vm->WatchAdAndGetReward();
  Answer(true);
  EXPECT_EQ(Prefs::GetInt(VideoMania::kGiftKey), 3) << "nothing after the third";
  EXPECT_FALSE(claimer->isPanelShow);

  // The next start that day shows the full bar and the disabled button again.
  o = StartOffers();
  o.videoMania->OpenVideoManiaPanel();
  // Gives the bar time to reach its stored position before its width is compared.
  session.Advance(3);
  EXPECT_FALSE(o.videoMania->Enabled_Button->activeSelf());
  EXPECT_TRUE(o.videoMania->Disabled_Button->activeSelf());
  RectSlider* bar = o.videoMania->rectSlider.get();
  EXPECT_FLOAT_EQ(bar->width(), static_cast<float>(bar->EndAt));
  // The next day starts over.
  DeviceClock::Set(At(1, 10, 0));
  o = StartOffers();
  EXPECT_TRUE(o.videoMania->Enabled_Button->activeSelf());
  // The new day removes the key instead of writing 0.
  EXPECT_FALSE(Prefs::HasKey(VideoMania::kGiftKey));
}

TEST_F(OffersTest, ARefusedVideoManiaVideoSaysSoOnTheToastAndGivesNothing) {
  HomeOffers o = StartOffers();
  // The toast object has to exist before the refusal, or there would be nothing to show the
  // message on.
  ToastManager::CreateGameToast();
  o.videoMania->WatchAdAndGetReward();
  Answer(false);
  session.Step(1);
  ASSERT_TRUE(ToastManager::instance);
  EXPECT_TRUE(ToastManager::instance->toastLine->activeInHierarchy());
  EXPECT_EQ(ToastManager::instance->messagePrinter->text, "No video available..!!");
  EXPECT_EQ(Prefs::GetInt(VideoMania::kGiftKey), 0);
  EXPECT_FALSE(Service<RewardClaimer>::Get()->isPanelShow);
}

// Each reward pops in with a squash and stretch as the panel opens, every time it opens.
TEST_F(OffersTest, TheClaimPanelsRewardsPopInEachTimeItOpens) {
  RewardClaimer* c = RewardClaimer::CreateGameClaimer();
  ASSERT_TRUE(c);
  // The first opening leaves the slot at scale 1, so the second pass shows that OpenPanel shrinks
  // it again.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    c->ResetPanel();
    c->SetRewardInContain("coin", 100);
    c->OpenPanel();
    Transform& slot = c->rewardContaintList[0]->transform();
    session.Step(1);
    EXPECT_LT(slot.localScale().y, 0.5f) << "starts small";
    // The peaks are kept per axis because a squash and stretch need not be widest and tallest in
    // the same frame.
    float widest = 0, tallest = 0;
    for (int i = 0; i < 30; ++i) {
      session.Step(1);
      widest = std::max(widest, slot.localScale().x);
      tallest = std::max(tallest, slot.localScale().y);
    }
    EXPECT_GT(tallest, 1.05f) << "overshoots";
    EXPECT_GT(widest, 1.05f);
    EXPECT_FLOAT_EQ(slot.localScale().x, 1);
    EXPECT_FLOAT_EQ(slot.localScale().y, 1) << "and rests at its size";
    // Claiming closes the panel, so the next pass opens it from the closed state.
    c->ClaimReward();
    session.Advance(0.5f);
  }
}

TEST_F(OffersTest, TheClaimPanelShowsEachRewardInItsSlotAndPaysOnlyItsOwnRecord) {
  RewardClaimer* c = RewardClaimer::CreateGameClaimer();
  ASSERT_TRUE(c);
  c->ResetPanel();
  c->SetRewardInContain("coin", 100);
  // Life is given in hours and shown in minutes below one hour: 0.25 * 60 is 15 Min, while 2 stays
  // 2 Hour.
  c->SetRewardInContain("infiniteLife", 0.25f);
  c->SetRewardInContain("freeze", 2);
  c->OpenPanel();
  session.Advance(0.6f);
  auto text = [&](int i) { return c->rewardContaintList[static_cast<size_t>(i)]->rewardText->text; };
  EXPECT_EQ(text(0), "+100");
  EXPECT_EQ(text(1), "15 Min");
  EXPECT_EQ(text(2), "+2");
  EXPECT_EQ(RewardClaimer::LifeText(2), "2 Hour");
  int coins = GamePreferences::Ingamecurrency(), freeze = Prefs::GetInt("FreezePowerUp");
  c->ClaimReward();
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  EXPECT_EQ(Prefs::GetInt("FreezePowerUp"), freeze + 2);
  session.Advance(0.5f);
  // The second reward: only its own record.
  c->ResetPanel();
  // If the first record were still there, this claim would bring the coins to +200 and the freezes
  // to +4.
  c->SetRewardInContain("magic", 1);
  c->OpenPanel();
  session.Advance(0.6f);
  c->ClaimReward();
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  EXPECT_EQ(Prefs::GetInt("FreezePowerUp"), freeze + 2);
  EXPECT_EQ(Prefs::GetInt("MagicPowerUp"), 1);
  // The one entry comes from the first claim. The second added none.
  ASSERT_EQ(lives.hours.size(), 1u);
}
