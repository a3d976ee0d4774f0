// The meta game's panels of the home screen on a canvas of their own: the rate-us prompt and the
// magic tool reward chest, with a stand-in home screen that counts the reward feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "board/Global.h"
#include "platform/Animator.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/device/Device.h"
#include "platform/device/Shell.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "progression/GameRateusPanel.h"
#include "progression/MegicToolReword.h"
#include "progression/MetaRewards.h"
#include "scenes/GamePlayScene.h"
#include "services/GamePreferences.h"
#include "services/RemoteValues.h"
#include "support/GamePlayFixture.h"

using namespace sw;

namespace {

// Remote settings served from a map that a test fills before the panel reads them. A key that was
// never set gives an empty string, so a missing link and an empty one look the same to the panel.
class FakeRemote : public RemoteValues {
 public:
  std::map<std::string, std::string> values;
  std::string GetValue(const std::string& key) const override {
    // Looked up with find, since the method is const and operator[] would insert the missing key.
    auto it = values.find(key);
    return it == values.end() ? "" : it->second;
  }
};

// The home screen as the reward panels see it: three targets on the canvas and counted effects.
struct FakeHome final : HomeRewardFeedback, InfiniteLives {
  Ref<GameObject> coin, life, play;
  int coinEffects = 0, livesEffects = 0, boosterEffects = 0, refreshes = 0;
  // One entry for each period granted, holding its hours, so the size counts the grants and the
  // values check their length.
  std::vector<double> infinite;
  GameObject* coinImg() override { return coin.get(); }
  GameObject* livesImg() override { return life.get(); }
  GameObject* playBtn() override { return play.get(); }
  void CoinAddEffect() override { ++coinEffects; }
  void LivesAddEffect() override { ++livesEffects; }
  void PowerupAddEffect() override { ++boosterEffects; }
  void CheckGameCurrencyUpdate() override { ++refreshes; }
  void SetupInfiniteLife(double hours) override { infinite.push_back(hours); }
};

}  // namespace

// The rate-us prompt and the chest get the same surroundings: a canvas, the counting home screen
// registered as both of its services, and remote values the test can set. Browser calls are
// recorded, so a test can read which links a panel opened.
class MetaPanelsTest : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    Device::SetMode(DeviceMode::Recording);
    // The recorded list outlives a single test, so it is emptied before anything is counted.
    Browser::ClearRecorded();
    BeginGamePlay();
    auto* go = GameObject::Create("MetaCanvas");
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>()->sortingOrder = 500;
    canvas = &go->transform();
    home.coin = CreateUiObject("CoinImg", canvas, {-400, 880}, {80, 80});
    home.life = CreateUiObject("LivesImg", canvas, {400, 880}, {80, 80});
    home.play = CreateUiObject("PlayButton", canvas, {0, -700}, {300, 140});
    // The one fake is registered twice, once for each interface it implements, because the panels
    // look up the feedback and the lives separately.
    Service<HomeRewardFeedback>::Register(&home);
    Service<InfiniteLives>::Register(&home);
    remote = GameObject::Create("Remote")->AddComponent<FakeRemote>();
    RemoteValues::instance = remote;
  }
  void TearDown() override {
    // The fake is a member of the fixture and dies with it. Both registrations have to go, or the
    // services would keep pointers to a dead object in the next test.
    Service<HomeRewardFeedback>::Unregister(&home);
    Service<InfiniteLives>::Unregister(&home);
    GamePlayFixture::TearDown();
    // The home visit flags are globals; resetting them keeps one test's visit out of the next.
    Global::Reset();
  }
  // A home visit after a level that was won (or not) with the stored level `level`.
  GameRateusPanel* HomeVisitWithRateus(int level, bool won = true) {
    // The decision is made from the stored level and these flags, so they are all in place before
    // the panel is built and its Start runs.
    GamePreferences::SetCurrentLevel(level);
    Global::isBackToGameplay = true;
    Global::isBackFromWin = won;
    // Cleared first, so that a true value after the steps can only come from this visit's own
    // decision.
    Global::isShowRatus = false;
    // The component's object and the panel it shows are removed separately, so that a repeated
    // visit does not leave the previous prompt on the canvas.
    if (GameObject* old = rateusHost.get()) Destroy(old);
    if (GameObject* old = rateusPanel.get()) Destroy(old);
    GameRateusPanel* p = GameRateusPanel::Build(canvas);
    rateusHost = &p->gameObject();
    rateusPanel = p->removeAdsPanel;
    session.Step(2);  // its Start decides
    return p;
  }
  // Tests the reference before the active state, and asks for the whole hierarchy, so a panel
  // under an inactive parent counts as hidden.
  bool Shown(GameRateusPanel* p) { return p->removeAdsPanel && p->removeAdsPanel->activeInHierarchy(); }
  // Opens the prompt with a condition that never blocks. It does not look at whether the visit
  // decided to ask, so a test that cares about that checks Global::isShowRatus itself.
  void Open(GameRateusPanel* p) {
    p->StartCoroutine(p->WaitAndOpen([] { return false; }));
    session.Step(1);
    session.Advance(0.6f);  // the pop-in
  }

  Transform* canvas = nullptr;
  FakeHome home;
  FakeRemote* remote = nullptr;
  Ref<GameObject> rateusHost, rateusPanel;
};

// ---------------------------------------------------------------- rate us

TEST_F(MetaPanelsTest, RateUsAsksOnTheFirstHomeArrivalAfterAWinAtOrPastATriggerLevel) {
  // A row asks when the last level was won and a trigger level lies above askedAt and no higher
  // than level. For example, {11, true, 5} asks while {10, true, 4} does not, so nothing from 5 to
  // 10 is a trigger and 11 is one.
  struct Case {
    int level;    // stored level on arrival
    bool won;     // the level played before was won
    int askedAt;  // the level it last asked at (0: never)
    bool asks;
  } cases[] = {
      {3, true, 0, false},  {4, true, 0, true},    {4, false, 0, false},  // not right after a lost attempt
      {5, true, 0, true},                                                 // past 4 and not asked yet
      {5, true, 4, false},  {10, true, 4, false},  {11, true, 5, true},  {12, true, 11, false},
      {16, true, 11, true}, {17, true, 16, false}, {30, true, 0, true},  {30, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.won ? " won" : " lost") + " asked at " +
                 std::to_string(c.askedAt));
    // A player who was never asked has no stored level at all, so 0 removes the key instead of
    // writing a zero.
    if (c.askedAt)
      Prefs::SetInt("RateusAskedLevel", c.askedAt);
    else
      Prefs::DeleteKey("RateusAskedLevel");
    HomeVisitWithRateus(c.level, c.won);
    EXPECT_EQ(Global::isShowRatus, c.asks);
  }
  Global::isBackToGameplay = false;
  GamePreferences::SetCurrentLevel(4);
  EXPECT_FALSE(GameRateusPanel::IsEligible()) << "a home visit that did not come from a level";
}

TEST_F(MetaPanelsTest, RateUsAppearsOncePerTriggerLevelAndNeverAgainOnceAnswered) {
  GameRateusPanel* p = HomeVisitWithRateus(4);
  ASSERT_TRUE(Global::isShowRatus);
  bool blocked = true;  // the chest is up
  // The condition captures blocked by reference, so changing the variable below releases the
  // coroutine that is already waiting.
  p->StartCoroutine(p->WaitAndOpen([&] { return blocked; }));
  session.Advance(0.5f);
  EXPECT_FALSE(Shown(p)) << "waits for the other panel";
  blocked = false;
  session.Advance(0.6f);
  ASSERT_TRUE(Shown(p));
  EXPECT_TRUE(p->isPanelShow);
  // Showing the prompt uses up the request, so the same visit cannot open it twice.
  EXPECT_FALSE(Global::isShowRatus);
  p->RateusPanelClose();
  session.Advance(0.4f);
  EXPECT_FALSE(Shown(p));
  EXPECT_EQ(Prefs::GetInt("ShowRateus"), 0) << "closing is no answer";

  // Back home again at level 4, or at 5 after the next win: it does not ask a second time.
  HomeVisitWithRateus(4);
  // ShowRateus is still 0 here, so it is the remembered asked level that keeps the prompt quiet at
  // 4 and 5.
  EXPECT_FALSE(Global::isShowRatus);
  HomeVisitWithRateus(5);
  EXPECT_FALSE(Global::isShowRatus);
  // Level 11 asks; rating answers it for good.
  p = HomeVisitWithRateus(11);
  ASSERT_TRUE(Global::isShowRatus);
  // Set before opening, because the rate button shows only if its link can be opened at that
  // moment.
  remote->values["android_rateUsLink"] = "https://play.example/store/apps/shelfwise";
  Open(p);
  ASSERT_TRUE(Shown(p));
  p->Rateus();
  session.Advance(0.4f);
  EXPECT_FALSE(Shown(p));
  EXPECT_EQ(Prefs::GetInt("ShowRateus"), 1);
  ASSERT_EQ(Browser::Recorded().size(), 1u);
  EXPECT_EQ(Browser::Recorded()[0], "https://play.example/store/apps/shelfwise");
  // Level 16 after 11 would ask again, as the table in the test above has it; only the stored
  // answer stops it.
  HomeVisitWithRateus(16);
  EXPECT_FALSE(Global::isShowRatus) << "answered: never again";
}

TEST_F(MetaPanelsTest, FeedbackOpensTheMailToTheStudioAndRefusesAnAddressThatAddsParts) {
  // The second address carries a query part, which in a mailto link would add a recipient, and the
  // third has two at signs. Both must be refused whole, not trimmed to a usable part.
  struct Case {
    std::string address;
    bool opens;
  } cases[] = {{"feedback@shelfwise.example", true},
               {"feedback@shelfwise.example?cc=all@example.com", false},
               {"a@b@c", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Browser::ClearRecorded();
    // Each case ends with ShowRateus at 1. Without this reset the check below would pass on the
    // value left by the case before.
    Prefs::SetInt("ShowRateus", 0);
    Prefs::DeleteKey("RateusAskedLevel");
    GameRateusPanel* p = HomeVisitWithRateus(4);
    // Replaced after the build but before the opening, since the opening decides from the address
    // whether the feedback button shows.
    p->feedbackAddress = c.address;
    Open(p);
    // The handler is called directly, not through the button, so it has to refuse a bad address on
    // its own even where the button would be hidden.
    p->FeedBack();
    session.Advance(0.4f);
    EXPECT_FALSE(Shown(p));
    EXPECT_EQ(Prefs::GetInt("ShowRateus"), 1) << "the player answered";
    // A refused address still counts as the player's answer, but nothing may reach the browser.
    ASSERT_EQ(Browser::Recorded().size(), c.opens ? 1u : 0u);
    if (c.opens)
      EXPECT_EQ(Browser::Recorded()[0],
                MailComposer::BuildMailto(c.address, "Shelfwise Feedback", "Here is my feedback..."));
  }
}

TEST_F(MetaPanelsTest, TheRateLinkOpensOnlyAsAWebAddress) {
  // Two schemes that are not web addresses, and no link at all. The handler is called directly
  // here too, so the refusal does not depend on the button being hidden.
  for (std::string link : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
    SCOPED_TRACE(link);
    Browser::ClearRecorded();
    Prefs::SetInt("ShowRateus", 0);
    Prefs::DeleteKey("RateusAskedLevel");
    remote->values["android_rateUsLink"] = link;
    GameRateusPanel* p = HomeVisitWithRateus(4);
    Open(p);
    p->Rateus();
    session.Advance(0.4f);
    EXPECT_TRUE(Browser::Recorded().empty());
  }
}

// Each answer shows only when it can open something here; with neither the prompt does not ask.
TEST_F(MetaPanelsTest, TheRateUsAnswersShowOnlyWhenTheyCanOpenSomething) {
  struct Case {
    const char* what;
    std::string link, address;
    // The prompt is shown when at least one of the two answers can open something: shown equals
    // rate or feedback in each row.
    bool shown, rate, feedback;
  } cases[] = {
      {"both", "https://play.example/app", "feedback@shelfwise.example", true, true, true},
      {"no rate link", "", "feedback@shelfwise.example", true, false, true},
      {"a rate link that is no web page, no address", "file:///etc/passwd", "", false, false, false},
      {"a rate link, an address that adds parts", "https://play.example/app", "a@b.example?cc=c@d.example",
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::SetInt("ShowRateus", 0);
    Prefs::DeleteKey("RateusAskedLevel");
    remote->values["android_rateUsLink"] = c.link;
    GameRateusPanel* p = HomeVisitWithRateus(4);
    p->feedbackAddress = c.address;
    Open(p);
    EXPECT_EQ(Shown(p), c.shown);
    EXPECT_EQ(p->isPanelShow, c.shown);
    if (!c.shown) {
      EXPECT_FALSE(Prefs::HasKey("RateusAskedLevel")) << "not asked: a later visit may ask";
      // The buttons and texts are checked only on a prompt that opened.
      continue;
    }
    EXPECT_EQ(p->rateButton->activeSelf(), c.rate);
    EXPECT_EQ(p->feedbackButton->activeSelf(), c.feedback);
    // What the panel shows asks for a rating only when one can open: no stars, no word of rating.
    ASSERT_TRUE(p->stars);
    EXPECT_EQ(p->stars->activeInHierarchy(), c.rate);
    bool asksToRate = false;
    for (Text* t : p->removeAdsPanel->GetComponentsInChildren<Text>()) {
      // A text on a hidden button or in a hidden group asks the player nothing, so only texts
      // active in the hierarchy count.
      if (!t->gameObject().activeInHierarchy()) continue;
      std::string lower = t->text;
      // The cast to unsigned char matters: tolower is undefined for a negative char, which bytes
      // of UTF-8 text can be.
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      // The fragment catches both "Rate" and "rating", but also words such as "celebrate". New
      // wording on the feedback side of the panel must avoid it or this check has to become
      // narrower.
      if (lower.find("rat") != std::string::npos) asksToRate = true;
    }
    EXPECT_EQ(asksToRate, c.rate);
  }
}

// ---------------------------------------------------------------- the magic tool chest

TEST_F(MetaPanelsTest, TheChestOpensOnTheFifthStraightWinAndPaysOnceForTheStreak) {
  MegicToolReword* chest = MegicToolReword::Build(canvas);
  session.Step(1);
  // Balances are read before the opening, since the chest pays at that moment and not when it is
  // claimed.
  int coins = GamePreferences::Ingamecurrency();
  std::map<std::string, int> before;
  for (const BoosterInfo& b : kBoosters) before[b.countKey] = Prefs::GetInt(b.countKey);

  GamePreferences::SetWinStreak(4);
  EXPECT_FALSE(MegicToolReword::OpenForWinStreak(chest));
  EXPECT_FALSE(chest->rewardPanel->activeSelf());
  GamePreferences::SetWinStreak(5);
  ASSERT_TRUE(MegicToolReword::OpenForWinStreak(chest));
  EXPECT_EQ(GamePreferences::WinStreak(), 0);
  EXPECT_TRUE(chest->rewardPanel->activeSelf());
  ASSERT_GE(chest->drawnBooster, 0);
  // The order must match the numbering of drawnBooster, where 0 is the magnet and 1 the shuffle; a
  // booster added or moved in the chest has to be moved here as well.
  const char* drawnKey[] = {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp", "AddTimePowerUp",
                            "MagicPowerUp"};
  std::string drawn = drawnKey[chest->drawnBooster];
  // Everything the chest shows is credited when it opens, with the streak's reset.
  EXPECT_EQ(Prefs::GetInt(drawn), before[drawn] + 1) << "slot 2";
  EXPECT_EQ(chest->r2_text->text, "+1");
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100) << "slot 1 is the coins";
  ASSERT_EQ(home.infinite.size(), 1u) << "slot 3 is the lives";
  EXPECT_DOUBLE_EQ(home.infinite[0], 0.5);
  // The chest draws only in the Closed state, which the first opening has left.
  chest->OpenReward();  // a second open of the same chest draws nothing more
  EXPECT_EQ(Prefs::GetInt(drawn), before[drawn] + 1);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  EXPECT_FALSE(MegicToolReword::OpenForWinStreak(chest)) << "the streak started over";

  session.Advance(0.6f);
  chest->RewordClaim();
  EXPECT_EQ(chest->chestAnimator->GetCurrentStateName(), "GiftClose");
  session.Advance(0.5f);  // the closing animation's end collects
  EXPECT_EQ(chest->state, MegicToolReword::State::Collected);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100) << "collecting credits nothing more";
  EXPECT_EQ(home.infinite.size(), 1u);
  // Both handlers are called again after the collecting, as a double tap could do; neither may
  // credit or restart anything.
  chest->RewordCollect();
  chest->RewordClaim();
  session.Advance(0.1f);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100) << "collected once";
  EXPECT_EQ(home.infinite.size(), 1u);
  // All boosters are compared, not just the drawn one, so a credit that went to a wrong counter
  // shows up too.
  for (const BoosterInfo& b : kBoosters)
    EXPECT_EQ(Prefs::GetInt(b.countKey), before[b.countKey] + (b.countKey == drawn ? 1 : 0)) << b.countKey;
  // The rewards fly to their places, the feedback plays and the panel goes.
  session.Advance(0.8f);
  EXPECT_EQ(home.coinEffects, 1);
  EXPECT_EQ(home.boosterEffects, 1) << "slot 2 flies to the play button";
  EXPECT_GE(home.refreshes, 1);
  EXPECT_FALSE(chest->rewardPanel->activeSelf());
  auto* slot1 = chest->r1_Image->GetComponent<RectTransform>();
  EXPECT_LT((slot1->ScreenPosition() - home.coin->GetComponent<RectTransform>()->ScreenPosition()).x, 2.f);
}

TEST_F(MetaPanelsTest, EachSlotIsCreditedByItsPicture) {
  struct Case {
    const char* slot1;
    const char* slot3;
    // What slots 1 and 3 together should add. Slot 2 is random and is added separately, so
    // coin/coin expects 200, which is 100 for each slot.
    int coins, magnets, shuffles, lifePeriods;
  } cases[] = {
      {"coin", "lives", 100, 0, 0, 1},
      {"magnet", "lives", 0, 1, 0, 1},
      {"coin", "coin", 200, 0, 0, 0},
      {"shuffle", "shuffle", 0, 1, 1, 0},  // slot 1 anything but coins: one magnet; slot 3: one shuffle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slot1) + "/" + c.slot3);
    MegicToolReword* chest = MegicToolReword::Build(canvas);
    auto pic = [&](const std::string& n) {
      return n == "coin"     ? chest->coin
             : n == "lives"  ? chest->lives
             : n == "magnet" ? chest->magnet
                             : chest->shuffle;
    };
    // The pictures are changed before the opening because the credit follows the sprite in the
    // slot.
    chest->r1_Image->sprite = pic(c.slot1);
    chest->r3_Image->sprite = pic(c.slot3);
    // OpenReward is called without going through the win streak, so the panel has to be made
    // active by hand.
    chest->rewardPanel->SetActive(true);
    session.Step(1);
    int coins = GamePreferences::Ingamecurrency();
    int magnets = Prefs::GetInt("MagnetPowerUp"), shuffles = Prefs::GetInt("ShufflePowerUp");
    // The fake home is shared by all rows and its list keeps growing, so each row compares against
    // the size at its own start.
    size_t lives = home.infinite.size();
    chest->OpenReward();
    // Slot 2's draw may be a magnet or a shuffle too.
    int drawnMagnet = chest->drawnBooster == 0, drawnShuffle = chest->drawnBooster == 1;
    // Run once after the opening and once after the collecting with the same expected totals, so a
    // second payment fails the second run.
    auto expectCredited = [&] {
      EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + c.coins);
      EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), magnets + c.magnets + drawnMagnet);
      EXPECT_EQ(Prefs::GetInt("ShufflePowerUp"), shuffles + c.shuffles + drawnShuffle);
      EXPECT_EQ(home.infinite.size(), lives + c.lifePeriods);
    };
    expectCredited();  // at the opening
    chest->RewordClaim();
    session.Advance(0.5f);
    expectCredited();  // and not again at collecting
    // Removes this row's panel, and the step lets the removal finish before the next chest is
    // built on the same canvas.
    Destroy(chest->rewardPanel.get());
    session.Step(1);
  }
}

TEST_F(MetaPanelsTest, LeavingTheOpenChestUncollectedOrRestartingKeepsEveryRewardItShowed) {
  MegicToolReword* chest = MegicToolReword::Build(canvas);
  session.Step(1);
  int coins = GamePreferences::Ingamecurrency();
  GamePreferences::SetWinStreak(5);
  ASSERT_TRUE(MegicToolReword::OpenForWinStreak(chest));
  const char* drawnKey[] = {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp", "AddTimePowerUp",
                            "MagicPowerUp"};
  std::string drawn = drawnKey[chest->drawnBooster];
  // Read after the opening, so it already contains the credit; the check for at least 1 further
  // down makes sure of that.
  int drawnCount = Prefs::GetInt(drawn);
  session.Step(1);  // the settings store commits at the end of the update
  // The player leaves the home screen without claiming; the game is then restarted.
  Destroy(chest->rewardPanel.get());
  session.Step(1);
  // Closing and opening the store again makes the values below come from the file, as they would
  // after a restart.
  Prefs::Close();
  Prefs::Open(store_->dir() / "prefs.db");
  EXPECT_EQ(GamePreferences::WinStreak(), 0);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  EXPECT_EQ(Prefs::GetInt(drawn), drawnCount);
  EXPECT_GE(drawnCount, 1);
  // The fake home keeps its list in memory, so this shows that the period was handed over at the
  // opening, not that it was saved.
  EXPECT_EQ(home.infinite.size(), 1u) << "the lives period was given too";
}

TEST_F(MetaPanelsTest, EveryBoosterComesUpInSlotTwoAsOftenAsTheOthers) {
  MegicToolReword* chest = MegicToolReword::Build(canvas);
  session.Step(1);
  // A fixed seed gives the same draws on each run, so the tolerance below cannot fail by chance
  // from one run to the next.
  Random::InitState(7);
  int seen[5] = {};
  // With a chance of 1/5 the standard deviation is sqrt(2500 * 0.2 * 0.8) = 20, which gives the
  // tolerance of 80. Another number of draws needs another tolerance.
  constexpr int kDraws = 2500;
  for (int i = 0; i < kDraws; ++i) {
    // Put back by hand, because a chest that has been opened draws nothing more and the loop would
    // count the first booster 2500 times.
    chest->state = MegicToolReword::State::Closed;
    chest->OpenReward();
    // Both bounds are asserted, not just expected, because the value indexes the array right
    // after.
    ASSERT_GE(chest->drawnBooster, 0);
    ASSERT_LT(chest->drawnBooster, 5);
    ++seen[chest->drawnBooster];
  }
  // 500 expected each; 4 standard deviations is about 80.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(seen[k], kDraws / 5, 80) << k;
}
