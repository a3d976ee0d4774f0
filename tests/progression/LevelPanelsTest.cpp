// The level's result, pause and quit panels in the gameplay scene, through the board harness on a
// virtual clock: coins reach the wallet once, the video multiplies once, continues cost once and
// give their extra, declining takes one life, retry and home, quitting, the pause switches, and no
// panel goes away by itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/Global.h"
#include "boosters/PowerUpManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/device/Vibrator.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/LevelPanels.h"
#include "progression/LevelCompletePanel.h"
#include "progression/LevelFailedPanel.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayScene.h"
#include "services/AudioManager.h"
#include "services/VibrationManager.h"
#include "support/GamePlayFixture.h"

using namespace sw;

namespace {

// Lives as the lives controller will keep them: counted, and possibly none left.
class CountingLives : public LifeKeeper {
 public:
  // Begin() makes a new component each time, so both counts start at zero in every round of a
  // looped test.
  int cut = 0, panelsOpened = 0;
  bool available = true;
  std::function<void()> onClose;
  // Takes itself out of the service on destruction, so a later round doesn't reach a destroyed
  // object through it.
  void OnDestroy() override { Service<LifeKeeper>::Unregister(this); }
  void CutLife() override { ++cut; }
  bool CheckIsLifeAvailable() const override { return available; }
  void OpenMoreLifePanel(std::function<void()> close) override {
    ++panelsOpened;
    // Kept and not called: the lives panel stays open until the test runs onClose itself, as a
    // player closing it would.
    onClose = std::move(close);
  }
};

// One apple pair and its third: dragging (1,0) to (0,2) wins.
constexpr const char* kWin =
    R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},{"position":[1.6,0],"layers":[["apple",null,null]]}])";
// The bucket's egg fills the last slot: no move is left. Empty positions: 0 (magnet).
constexpr const char* kStuck =
    R"([{"position":[-1.6,0],"layers":[["apple","pear","corn"]]},{"position":[1.6,0],"layers":[["kiwi","lemon",null]]}],
        "buckets":[{"position":[0,-2.5],"items":["egg","egg"]}])";
// The same with empty back layers: 6 empty positions (shuffle).
constexpr const char* kStuckRoomy =
    R"([{"position":[-1.6,0],"layers":[["apple","pear","corn"],["apple",null,null]]},
        {"position":[1.6,0],"layers":[["kiwi","lemon",null],["pear",null,null]]}],
        "buckets":[{"position":[0,-2.5],"items":["egg","egg"]}])";

}  // namespace

// The usual course is Begin(), then Win() or LoseByNoMove() to bring up a panel, then presses by
// button name with virtual time in between. Tests that loop over cases call session.End() after
// each round, so the next Begin() builds a new scene, lives counter and exit recorder.
class LevelPanelsTest : public GamePlayFixture {
 protected:
  void Begin() {
    // A win advances the stored level; every round of a test plays level 1 (no booster reveal).
    Prefs::SetInt("CurrentLevel", 1);
    BeginGamePlay();
    session.Step(2);  // the wallet exists (first-open coins given)
    lives = GameObject::Create("Lives")->AddComponent<CountingLives>();
    Service<LifeKeeper>::Register(lives);
    // Gives null when the registered scene exit is of another type, which the first test checks
    // before using it.
    exits = dynamic_cast<SceneExitRequests*>(Service<SceneExit>::Get());
  }
  // Reads the stored balance, not the number on the panel, which trails behind while coins are
  // flying.
  int Wallet() { return Prefs::GetInt("Ingamecurrency"); }
  // Wins kWin and waits until the complete panel has popped in; the level's coins are then `coins`.
  LevelCompletePanel* Win(int variant, int coins) {
    // Fixes which of the two complete panels the result opens. It has to be set before the win,
    // because the choice is made as the panel opens.
    gm()->result->getLevelCompleteVariant = [variant] { return variant; };
    Place(kWin);
    session.Advance(0.6f);
    // Moves the lone apple from slot 0 of the second shelf to the free slot 2 of the first, which
    // completes the three.
    EXPECT_TRUE(session.Drag(1, 0, 0, 2).moved);
    session.Advance(0.3f);
    // Adds just the difference, so the total is exact whatever the match paid: with 3 earned and
    // 12 wanted it adds 9. It runs before the panel opens, as the panel takes its amount from this
    // total.
    gm()->coins->Add(coins - gm()->coins->Earned());  // as if the level's matches had earned them
    session.Advance(1.2f);
    GameObject* root =
        variant == 1 ? gm()->result->levelComplatePanel.get() : gm()->result->levelComplatePanelVariant.get();
    EXPECT_TRUE(root && root->activeInHierarchy());
    return root ? root->GetComponent<LevelCompletePanel>() : nullptr;
  }
  // Loses kStuck (or another no-move level) and waits until the continue offer has popped in.
  LevelFailedPanel* LoseByNoMove(const char* level = kStuck) {
    Place(level);
    // Puts the bucket's first egg into slot 2 of the second shelf, the last free slot in front.
    EXPECT_TRUE(session.DragFromBucket(0, 1, 2).moved);
    session.Advance(1.5f);
    // The outcome reads "shuffle" for each loss without a move, even where the continue will give
    // a magnet; isShuffle on the panel tells those two apart.
    EXPECT_EQ(gm()->result->Outcome(), "shuffle");
    EXPECT_TRUE(Shown("LevelContinuePanel"));
    return gm()->result->levelFailedMain->GetComponent<LevelFailedPanel>();
  }
  // Counts the logged events of one name. Tests that expect 1 in each round rely on every session
  // beginning with an empty list.
  int Count(const std::string& event) {
    return static_cast<int>(std::count_if(session.events.begin(), session.events.end(),
                                          [&](auto& e) { return e.first == event; }));
  }
  CountingLives* lives = nullptr;
  SceneExitRequests* exits = nullptr;
};

// ---------------------------------------------------------------- level complete

TEST_F(LevelPanelsTest, CollectCreditsTheCoinsOnceAndLeavesForHomeAfterTheFlyIn) {
  Begin();
  ASSERT_NE(exits, nullptr);
  LevelCompletePanel* panel = Win(1, 12);
  ASSERT_NE(panel, nullptr);
  // Read after the win but before any choice, so it includes the first-open coins and shows that
  // winning alone credits nothing.
  int before = Wallet();
  EXPECT_EQ(panel->LevelCompletePanelCoinText->text, "+ 12");
  EXPECT_EQ(panel->GameCoinText->text, std::to_string(before));
  // The panel waits for the player: nothing is credited and nobody leaves.
  session.Advance(30);
  EXPECT_TRUE(Shown("LevelComplatePanel"));
  EXPECT_EQ(Wallet(), before);
  EXPECT_EQ(exits->requests, 0);
  ASSERT_TRUE(session.Press("CollectButton"));
  EXPECT_EQ(Wallet(), before + 12) << "credited before any animation";
  // A second press, the other choices and a late call change nothing.
  session.Press("CollectButton");
  session.Press("CompleteHomeButton");
  session.Press("CompleteVideoButton");
  // Called directly to get past the state of the buttons: the panel itself has to remember that
  // its reward was given.
  panel->CollectClick();
  panel->NextLevel({});
  EXPECT_EQ(Wallet(), before + 12);
  // At this point some coins have landed and some have not, so the shown number must lie strictly
  // between the old balance and the new one. The wallet already holds the full amount.
  session.Advance(1.1f);
  int counting = std::stoi(panel->GameCoinText->text);
  EXPECT_GT(counting, before) << "the counter counts up as coins land";
  EXPECT_LT(counting, before + 12);
  EXPECT_EQ(exits->requests, 0) << "not before the last coin lands";
  session.Advance(0.6f);
  EXPECT_EQ(panel->GameCoinText->text, std::to_string(before + 12)) << "the last coin shows the balance";
  EXPECT_EQ(exits->requests, 1) << "home is asked for as the last coin lands";
  session.Advance(2.9f);
  EXPECT_EQ(exits->requests, 1);
  EXPECT_EQ(exits->requested, "HomeScreen");
  EXPECT_FALSE(gm()->isSessionStart);
  session.Advance(3);
  EXPECT_EQ(exits->requests, 1);
  EXPECT_EQ(Wallet(), before + 12);
  EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), before + 12) << "stored";
}

TEST_F(LevelPanelsTest, TheVideoMultipliesTheCoinsOnce) {
  struct Case {
    int variant;
    int mark;  // the slider's mark when the reward arrives (variant 1)
    int coins, credited;
  };
  // Variant 2 pays a fixed triple, so 40 becomes 120. Variant 1 pays by the slider's mark: mark 4
  // turns 40 into 160 and mark 2 turns 7 into 14.
  for (Case c : {Case{2, 0, 40, 120}, Case{1, 4, 40, 160}, Case{1, 2, 7, 14}}) {
    Begin();
    LevelCompletePanel* panel = Win(c.variant, c.coins);
    ASSERT_NE(panel, nullptr);
    if (c.variant == 1) {
      // The running slider would change the mark before the press, so its animation is stopped
      // first and the mark is then set by hand.
      panel->levelComplatePanel->GetComponent<Animator>()->speed = 0;  // hold the slider
      panel->GetComponent<RewordSliderAnimation>()->RewordMultiplier(c.mark);
    }
    EXPECT_EQ(panel->RewordMultiplierCoinText->text, std::to_string(c.credited)) << c.variant;
    int before = Wallet();
    std::string name = c.variant == 1 ? "CompleteVideoButton" : "CompleteVideoButtonVariant";
    ASSERT_TRUE(session.Press(name));  // the desktop video rewards at once
    EXPECT_EQ(Wallet(), before + c.credited) << c.variant;
    EXPECT_EQ(panel->LevelCompletePanelCoinText->text, "+ " + std::to_string(c.credited));
    // Both reward handlers are called directly and the collect button is pressed as well, so a
    // second video and a plain collect on top of the first reward are both ruled out.
    panel->WatchAdTo_3x_Reward();
    panel->WatchAdsToMultiplierCoin();
    session.Press(c.variant == 1 ? "CollectButton" : "CollectButtonVariant");
    session.Advance(5);
    EXPECT_EQ(Wallet(), before + c.credited) << "one reward per panel";
    EXPECT_EQ(Count("Level_Complete_Slider_Multiply_Coin"), 1);
    session.End();
  }
}

TEST_F(LevelPanelsTest, ARefusedVideoCreditsNothingAndLeavesTheOfferOn) {
  // Both settings go in before Begin(), so the ad SDK starts in simulation and closes each video
  // after half a second, before its reward is due.
  MediationAdSdk::simulated = true;
  MediationAdSdk::simulation.closeEarlyAfter = 0.5f;
  Begin();
  LevelCompletePanel* panel = Win(2, 40);
  ASSERT_NE(panel, nullptr);
  session.Advance(1);  // the ad SDK is up
  int before = Wallet();
  ASSERT_TRUE(session.Press("CompleteVideoButtonVariant"));
  EXPECT_FALSE(panel->watchAds->interactable) << "off while the video plays";
  // Long enough for the video to have closed early. The offer must then be back on, so that the
  // player can try again or collect.
  session.Advance(3);
  EXPECT_EQ(Wallet(), before);
  EXPECT_TRUE(panel->watchAds->interactable);
  EXPECT_TRUE(Shown("LevelComplatePanelVariant"));
  session.Advance(1);
  ASSERT_TRUE(session.Press("CollectButtonVariant"));
  // The plain amount of 40 is credited and not the tripled 120: the refused video leaves no
  // multiplier behind.
  EXPECT_EQ(Wallet(), before + 40);
}

TEST_F(LevelPanelsTest, TheWinStreakRisesOnlyWhileItsEventIsOn) {
  for (int event : {1, 0}) {
    Begin();
    // Written after Begin() and before Win(), because the win itself reads the event switch and
    // raises the streak.
    Prefs::SetInt("magicTool", event);
    Prefs::SetInt("WinStreak", 3);
    LevelCompletePanel* panel = Win(1, 5);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Prefs::GetInt("WinStreak"), event ? 4 : 3);
    EXPECT_EQ(panel->rewordObject->activeSelf(), event == 1);
    if (!event) {
      auto* row = panel->rewordCoin->GetComponent<RectTransform>();
      float y = row->anchoredPosition.y;
      EXPECT_FLOAT_EQ(y, *panel->rewordCoinRestY - 50) << "the coin row sits lower";
      // The row's place is worked out from its stored rest position, so a second opening gives
      // rest - 50 again. Lowering it from where it stands would give rest - 100.
      panel->LevelCompletePanelOpen(false);  // opened again: it does not sink further
      EXPECT_FLOAT_EQ(row->anchoredPosition.y, y);
    }
    if (event) {
      EXPECT_EQ(panel->levelCompletewinStreakCount->text, "4/5");
      auto* fill = panel->levelCompleteEventSliderFill->GetComponent<RectTransform>();
      // The bar fills in proportion to the streak: at 4 of 5, a full width of 200 would give 160.
      EXPECT_NEAR(fill->sizeDelta.x, panel->FillSize_x * 4 / 5, 0.5f);
    }
    session.End();
  }
}

// ---------------------------------------------------------------- continue offer

TEST_F(LevelPanelsTest, AContinueForCoinsDeductsOnceAndGivesTheChosenExtra) {
  struct Case {
    const char* kind;  // "time", "magnet", "shuffle"
  };
  for (Case c : {Case{"time"}, Case{"magnet"}, Case{"shuffle"}}) {
    Begin();
    std::string kind = c.kind;
    // More than the price, so the purchase goes through, and a second deduction would show up in
    // the balance checks below.
    Prefs::SetInt("Ingamecurrency", 1000);
    LevelFailedPanel* panel = nullptr;
    int liveBefore = 0;
    if (kind == "time") {
      Place(kWin, 3);
      // The move stays on one shelf and makes no match, so it starts the clock without winning the
      // level.
      ASSERT_TRUE(session.Drag(1, 0, 1, 1).moved);  // the clock runs
      // The level has 3 s, so a limit of 4 s leaves room for the loss to be noticed.
      ASSERT_TRUE(session.AdvanceUntil([&] { return gm()->result->Outcome() == "time"; }, 4));
      session.Advance(1);
      panel = gm()->result->levelFailedMain->GetComponent<LevelFailedPanel>();
      EXPECT_TRUE(panel->addTimeWithContinue->activeSelf());
      EXPECT_EQ(panel->panelTitle->text, "Time's up!");
    } else {
      // The board decides the extra: with no empty position left the offer is a magnet, with six
      // it is a shuffle.
      panel = LoseByNoMove(kind == "magnet" ? kStuck : kStuckRoomy);
      EXPECT_EQ(panel->isShuffle, kind == "shuffle");
      EXPECT_EQ(panel->shuffleWithContinue->activeSelf(), kind == "shuffle");
      EXPECT_EQ(panel->magnetWithContinue->activeSelf(), kind == "magnet");
      EXPECT_EQ(panel->panelTitle->text, "No more space!");
    }
    ASSERT_NE(panel, nullptr);
    // Taken once the level is lost and before the continue, so that the checks below measure just
    // what the continue changed.
    liveBefore = session.LiveItemCount();
    float timeBefore = gm()->clock->currentTime;
    // Emptied first, so that a filled census later on can come only from a shuffle made by this
    // continue.
    PowerUpManager::Current()->shuffle().lastShuffle = {};
    int price = panel->levelRevivePrice;
    ASSERT_TRUE(session.Press("ContinueCoinButton")) << kind;
    // A second press and a direct call follow at once; the attempt must be charged for the first
    // alone.
    session.Press("ContinueCoinButton");
    panel->LevelContinue("coin");
    EXPECT_EQ(Wallet(), 1000 - price) << kind << ": one deduction";
    session.Advance(4);
    EXPECT_EQ(Wallet(), 1000 - price);
    EXPECT_FALSE(Shown("LevelFailedMain")) << kind;
    EXPECT_EQ(gm()->result->Outcome(), "") << kind << ": the same attempt goes on";
    EXPECT_FALSE(InputLock::Held()) << kind;
    EXPECT_EQ(lives->cut, 0) << "a continue takes no life";
    if (kind == "time") {
      // The clock runs again during the 4 s that have passed. From 0 left, 60 s more would read
      // about 56, hence the margin of 55 and not an exact value.
      EXPECT_GT(gm()->clock->currentTime, timeBefore + 55) << "60 s more (the clock ran on since)";
      EXPECT_TRUE(gm()->startTimer);
    } else if (kind == "magnet") {
      EXPECT_LT(session.LiveItemCount(), liveBefore) << "the magnet took items";
    } else {
      EXPECT_FALSE(PowerUpManager::Current()->shuffle().lastShuffle.census.empty())
          << "the continue shuffle ran";
      // A shuffle moves items around and takes none away, unlike the magnet.
      EXPECT_EQ(session.LiveItemCount(), liveBefore);
    }
    EXPECT_EQ(Count("Level_Revive"), 1);
    session.End();
  }
}

TEST_F(LevelPanelsTest, NotEnoughCoinsTakesNothingAndShowsTheOfferAgain) {
  Begin();
  // Too little for the price, so the press has to leave both the balance and the lost state as
  // they are.
  Prefs::SetInt("Ingamecurrency", 100);
  LevelFailedPanel* panel = LoseByNoMove();
  ASSERT_TRUE(session.Press("ContinueCoinButton"));
  session.Advance(1.5f);
  EXPECT_EQ(Wallet(), 100);
  EXPECT_TRUE(Shown("LevelContinuePanel"));
  // The button is on again, so the offer can be used once the player has enough coins.
  EXPECT_TRUE(panel->purchaseByCoinBtn->interactable);
  EXPECT_EQ(gm()->result->Outcome(), "shuffle");
  EXPECT_EQ(lives->cut, 0);
}

TEST_F(LevelPanelsTest, DecliningWarnsThenTakesOneLifeAndOpensTheFailedPanel) {
  struct Case {
    int streak;
    int presses;  // decline presses up to the failed panel
    int coins;    // won in the level
  };
  // Without a streak there is one warning, about the life, so the second press opens the failed
  // panel. A streak of 2 adds a warning about losing it and needs a third press.
  for (Case c : {Case{0, 2, 0}, Case{2, 3, 7}}) {
    Begin();
    Prefs::SetInt("magicTool", 1);
    Prefs::SetInt("WinStreak", c.streak);
    LevelFailedPanel* panel = LoseByNoMove();
    // Sets the level's coins to exactly c.coins; with 0 it takes back whatever the level has
    // already earned.
    gm()->coins->Add(c.coins - gm()->coins->Earned());
    for (int i = 1; i <= c.presses; ++i) {
      ASSERT_TRUE(session.Press("ContinueCloseButton"));
      session.Advance(0.1f);
      if (i == 1) {
        EXPECT_TRUE(panel->loseLife->activeSelf());
        // The coins declining forfeits; none lost shows no red "-0".
        EXPECT_EQ(panel->rewordedCoinLoseRow->activeInHierarchy(), c.coins > 0);
        if (c.coins > 0) EXPECT_EQ(panel->rewordedCoinLose->text, "-" + std::to_string(c.coins));
      }
      if (i == 2 && c.streak > 0) {
        EXPECT_TRUE(panel->loseWinStreak->activeSelf());
        EXPECT_EQ(panel->winStreakCount->text, "2/5");
      }
      // The failed panel must stay closed until the last press, so no warning can be skipped.
      if (i < c.presses) EXPECT_FALSE(Shown("LevelFailedPanel")) << c.streak << " press " << i;
    }
    session.Advance(1);
    EXPECT_TRUE(Shown("LevelFailedPanel")) << c.streak;
    EXPECT_FALSE(Shown("LevelContinuePanel"));
    EXPECT_EQ(lives->cut, 1);
    EXPECT_EQ(Count("Level_Drop"), 1);
    // The streak ends at 0 whether or not there was one to lose.
    EXPECT_EQ(Prefs::GetInt("WinStreak"), 0);
    // Nothing more happens by itself.
    session.Advance(30);
    EXPECT_TRUE(Shown("LevelFailedPanel"));
    EXPECT_EQ(lives->cut, 1);
    session.End();
  }
}

TEST_F(LevelPanelsTest, TheContinueOfferWaitsForThePlayer) {
  Begin();
  LoseByNoMove();
  // A whole minute without a press must neither choose for the player nor take a life.
  session.Advance(60);
  EXPECT_TRUE(Shown("LevelContinuePanel"));
  EXPECT_EQ(gm()->result->Outcome(), "shuffle");
  EXPECT_EQ(lives->cut, 0);
  EXPECT_EQ(exits->requests, 0);
}

// ---------------------------------------------------------------- failed panel

TEST_F(LevelPanelsTest, RetryReplaysTheLevelWithThePreSelectedBoostersAndHomeGoesHome) {
  Begin();
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("magicLock", 1);
  Prefs::SetInt("MagicMsg", 1);  // the wand's teaching was seen: it does not hold the next level
  // One of each booster in stock: the replay has to spend both, which takes the counts from 1 to
  // 0.
  Prefs::SetInt("AddTimePowerUp", 1);
  Prefs::SetInt("MagicPowerUp", 1);
  LevelFailedPanel* panel = LoseByNoMove();
  // Declined twice (the offer, then the life warning) where a player presses.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 2)) << i;
  session.Advance(1);
  ASSERT_TRUE(Shown("LevelFailedPanel"));
  EXPECT_TRUE(Shown("PlayWithBoostersButton"));
  ASSERT_TRUE(session.PressWhenShown({"AddTimeSelectButton"}, 2));
  ASSERT_TRUE(session.PressWhenShown({"MagicSelectButton"}, 2));
  // Selecting a booster sets a global flag that the replayed level picks up; nothing is spent at
  // this point.
  EXPECT_TRUE(Global::isAddTimerPowerUp && Global::isAddMagicPowerUp);
  EXPECT_TRUE(panel->t_Selector->activeSelf());
  // Remembers the level object now in place, so that a changed pointer after the retry proves a
  // new one was built.
  GameObject* copy = LevelManager::instance->currentLevel.get();
  ASSERT_TRUE(session.PressWhenShown({"RetryButton"}, 2));
  // The second press comes before the replay has run and must not cause another, which the single
  // Level_Replayed event confirms.
  session.Press("RetryButton");
  session.Advance(0.5f);
  EXPECT_NE(LevelManager::instance->currentLevel.get(), copy) << "the level is placed again";
  EXPECT_EQ(gm()->result->Outcome(), "");
  EXPECT_FALSE(Shown("LevelFailedMain"));
  EXPECT_EQ(Prefs::GetInt("AddTimePowerUp"), 0);
  EXPECT_EQ(Prefs::GetInt("MagicPowerUp"), 0);
  EXPECT_EQ(Count("Level_Replayed"), 1);
  EXPECT_EQ(exits->requests, 0);

  // The replayed level lost again (placed afresh, without boosters): home leaves for the home screen.
  session.Advance(3);
  // These flags are global and outlive the level. Left on, they would ask for boosters in the next
  // placement, although both have been spent.
  Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = false;
  LoseByNoMove();
  // Declined twice (the offer, then the life warning) where a player presses.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 2)) << i;
  session.Advance(1);
  ASSERT_TRUE(session.PressWhenShown({"FailedHomeButton"}, 2));
  session.Advance(0.5f);
  EXPECT_EQ(exits->requests, 1);
  EXPECT_EQ(exits->requested, "HomeScreen");
  // Begin() ran once in this test, so the same counter has seen both losses; the retry between
  // them took no life of its own.
  EXPECT_EQ(lives->cut, 2) << "one life per declined attempt";
}

TEST_F(LevelPanelsTest, RetryWithoutALifeOpensTheLivesPanelAndComesBackToTheFailedPanel) {
  Begin();
  // Set after Begin(), which creates the lives object with one available.
  lives->available = false;
  LoseByNoMove();
  for (int i = 0; i < 2; ++i) {
    session.Press("ContinueCloseButton");
    session.Advance(0.1f);
  }
  session.Advance(1);
  GameObject* copy = LevelManager::instance->currentLevel.get();
  ASSERT_TRUE(session.Press("RetryButton"));
  session.Advance(0.5f);
  EXPECT_EQ(lives->panelsOpened, 1);
  // The same level object is still in place: without a life nothing is replayed behind the lives
  // panel.
  EXPECT_EQ(LevelManager::instance->currentLevel.get(), copy);
  ASSERT_TRUE(lives->onClose);
  // Plays the part of the player closing the lives panel without getting a life, which must lead
  // back to the failed panel and not to a blank screen.
  lives->onClose();
  session.Advance(1);
  EXPECT_TRUE(Shown("LevelFailedPanel"));
}

// ---------------------------------------------------------------- pause and quit

TEST_F(LevelPanelsTest, QuittingCostsALifeAndTheStreakAndForfeitsTheLevelsCoins) {
  struct Case {
    int streak;
    int confirms;
    int coins;  // won in the level so far
  };
  // A streak of 3 puts its own warning between the first press and the exit, so it takes two
  // confirmations. Without a streak the first press leaves at once, with or without coins to lose.
  for (Case c : {Case{3, 2, 12}, Case{0, 1, 12}, Case{0, 1, 0}}) {
    Begin();
    Prefs::SetInt("WinStreak", c.streak);
    Place(kWin);
    gm()->coins->Add(c.coins - gm()->coins->Earned());
    // Taken after the level's coins were added, since those stay outside the wallet until a win is
    // collected.
    int before = Wallet();
    ASSERT_TRUE(session.Press("PauseButton"));
    session.Advance(0.6f);
    ASSERT_TRUE(session.Press("PauseHomeButton"));
    session.Advance(1);
    ASSERT_TRUE(Shown("LevelQuitPanel"));
    EXPECT_TRUE(InputLock::Held()) << "the board stays held";
    EXPECT_TRUE(gm()->pause->lifeLoseObject->activeSelf());
    // The coins the level forfeits; none lost shows no red "-0".
    EXPECT_EQ(gm()->pause->levelQuitCoinRow->activeInHierarchy(), c.coins > 0);
    if (c.coins > 0) EXPECT_EQ(gm()->pause->levelQuitCoin->text, "-" + std::to_string(c.coins));
    for (int i = 1; i <= c.confirms; ++i) {
      // Checked ahead of each press, so with two confirmations the first one can't have left the
      // level already.
      EXPECT_EQ(exits->requests, 0);
      ASSERT_TRUE(session.Press("QuitButton"));
      if (i == 1 && c.confirms == 2) {
        EXPECT_TRUE(gm()->pause->eventLoseObject->activeSelf());
        EXPECT_EQ(gm()->pause->winStreakCount->text, "3/5");
      }
    }
    // One press more than needed: a repeat must not ask for a second exit or take a second life.
    session.Press("QuitButton");
    session.Advance(0.5f);
    EXPECT_EQ(exits->requests, 1) << c.streak;
    EXPECT_EQ(lives->cut, 1);
    EXPECT_EQ(Prefs::GetInt("WinStreak"), 0);
    EXPECT_EQ(Wallet(), before) << "the level's coins are lost";
    EXPECT_EQ(Count("Level_Quit"), 1);
    session.End();
  }
}

TEST_F(LevelPanelsTest, BackingOutOfTheQuitPanelGoesOnPlaying) {
  Begin();
  Place(kWin);
  session.Press("PauseButton");
  session.Advance(0.6f);
  session.Press("PauseHomeButton");
  session.Advance(30);
  EXPECT_TRUE(Shown("LevelQuitPanel")) << "the quit panel waits for the player";
  ASSERT_TRUE(session.Press("QuitCloseButton"));
  session.Advance(0.5f);
  EXPECT_FALSE(Shown("LevelQuitPanel"));
  EXPECT_FALSE(InputLock::Held());
  EXPECT_EQ(lives->cut, 0);
  // The winning move still works, which shows that the board takes input again and that the level
  // was left as it stood.
  EXPECT_TRUE(session.Drag(1, 0, 0, 2).moved);
}

TEST_F(LevelPanelsTest, TheSwitchesAreStoredInvertedAndHeardAtOnce) {
  Begin();
  Place(kWin);
  session.Press("PauseButton");
  session.Advance(0.6f);
  GameObject* bg = nullptr;
  // Looks up the background music by its name and skips an entry that has no audio source yet.
  for (auto& e : AudioManager::Instance->GameAudio)
    if (e.AudioName == "BG" && e.Audio) bg = &e.Audio->gameObject();
  ASSERT_NE(bg, nullptr);
  auto* music = bg->GetComponent<AudioSource>();
  ASSERT_TRUE(music->isPlaying());

  ASSERT_TRUE(session.Press("MusicButton"));
  // The stored value is inverted: 1 means off and 0 means on. The sound and vibration switches
  // below follow the same rule.
  EXPECT_EQ(Prefs::GetInt("Music"), 1);
  EXPECT_FALSE(music->isPlaying()) << "the music stops at once";
  EXPECT_EQ(gm()->pause->music_img->sprite, gm()->pause->musicOff);
  ASSERT_TRUE(session.Press("MusicButton"));
  EXPECT_EQ(Prefs::GetInt("Music"), 0);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(gm()->pause->music_img->sprite, gm()->pause->musicOn);

  ASSERT_TRUE(session.Press("SoundButton"));
  EXPECT_EQ(Prefs::GetInt("Sound"), 1);
  EXPECT_EQ(gm()->pause->sound_img->sprite, gm()->pause->soundOff);
  // Empties the record of played sounds, so that anything found in it next can only come from the
  // Play call below.
  AudioDevice::TakePlayed();
  AudioManager::Instance->Play("btnClick");
  EXPECT_TRUE(AudioDevice::Played().empty()) << "effects are silent at once";
  ASSERT_TRUE(session.Press("SoundButton"));
  EXPECT_EQ(Prefs::GetInt("Sound"), 0);
  AudioManager::Instance->Play("btnClick");
  EXPECT_FALSE(AudioDevice::Played().empty());

  ASSERT_TRUE(session.Press("VibrationButton"));
  EXPECT_EQ(Prefs::GetInt("Vibrate"), 1);
  // Cleared for the same reason as the sounds: a vibration from an earlier press would otherwise
  // count here.
  Vibrator::ClearRecorded();
  VibrationManager::Vibrate(35);
  EXPECT_TRUE(Vibrator::Recorded().empty());
  ASSERT_TRUE(session.Press("VibrationButton"));
  EXPECT_EQ(Prefs::GetInt("Vibrate"), 0);
  VibrationManager::Vibrate(35);
  // Exactly one entry since the record was cleared: the muted call left none, and switching
  // vibration back on adds none of its own.
  EXPECT_EQ(Vibrator::Recorded().size(), 1u);

  // Each press logged where its switch went.
  for (const char* e : {"Game_Setting_Music_Off", "Game_Setting_Music_On", "Game_Setting_Sound_Off",
                        "Game_Setting_Sound_On", "Game_Setting_Vibration_Off", "Game_Setting_Vibration_On"})
    EXPECT_EQ(Count(e), 1) << e;
}

TEST_F(LevelPanelsTest, ThePauseSwitchesTakePressesAsSoonAsThePanelShows) {
  // The three waits fall at different points of the panel's appearance, from just after it opens
  // to long after it has settled. At each of them one press has to switch the sound off and the
  // next one on again.
  for (float after : {0.1f, 0.3f, 1.3f}) {
    SCOPED_TRACE(after);
    Begin();
    Place(kWin);
    ASSERT_TRUE(session.PressOnScreen("PauseButton"));
    session.Advance(after);
    ASSERT_TRUE(Shown("PausePanel"));
    ASSERT_TRUE(session.PressOnScreen("SoundButton"));
    EXPECT_EQ(Prefs::GetInt("Sound"), 1) << "the press was ignored";
    ASSERT_TRUE(session.PressOnScreen("SoundButton"));
    EXPECT_EQ(Prefs::GetInt("Sound"), 0);
    session.End();
  }
}

TEST_F(LevelPanelsTest, EscAndLostFocusPauseTheLevelAndTheClockStops) {
  Begin();
  Place(kWin, 60);
  ASSERT_TRUE(session.Drag(1, 0, 1, 1).moved);  // the clock runs
  Input::KeyDown(Input::kKeyEscape);
  // The key is held for two steps so that the frame loop sees it go down before it is released.
  session.Step(2);
  Input::KeyUp(Input::kKeyEscape);
  session.Step(1);
  EXPECT_TRUE(Shown("PausePanel"));
  // Read once the pause is in force. After five more seconds the clock must show the same value,
  // although time goes on for the scene.
  float t = gm()->clock->currentTime;
  session.Advance(5);
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, t) << "the clock stops while paused";
  EXPECT_TRUE(Shown("PausePanel")) << "the pause panel waits for the player";
  // The same key closes the panel again and gives the board back.
  Input::KeyDown(Input::kKeyEscape);
  session.Step(2);
  Input::KeyUp(Input::kKeyEscape);
  session.Advance(0.5f);
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_FALSE(InputLock::Held());

  gm()->pause->OnApplicationFocus(false);
  EXPECT_TRUE(Shown("PausePanel"));
  // One pause came from the key and one from the lost focus; closing the panel with the key is not
  // counted as another.
  EXPECT_EQ(Count("Game_Pause"), 2);
}

TEST_F(LevelPanelsTest, NoPauseOverAResultPanel) {
  Begin();
  LoseByNoMove();
  // The result is not checked, because the button may not be pressable under the offer. What
  // matters is that neither this press nor the lost focus opens the pause panel.
  session.Press("PauseButton");
  gm()->pause->OnApplicationFocus(false);
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(Count("Game_Pause"), 0);
}

TEST_F(LevelPanelsTest, HoldingThePeekControlShowsTheBoardThroughTheOffer) {
  Begin();
  LevelFailedPanel* panel = LoseByNoMove();
  auto* hold = Find("HoldToShow")->GetComponent<Button>();
  ASSERT_NE(hold, nullptr);
  // The button is pressed directly and stays down across steps, which a full press and release by
  // name could not show.
  hold->PointerDown();
  session.Step(1);
  EXPECT_FLOAT_EQ(panel->panelCanvasGroup->alpha, 0) << "see-through while held";
  // Holding on for longer changes nothing: the panel stays see-through until the release and
  // doesn't come back on a timer.
  session.Advance(2);
  EXPECT_FLOAT_EQ(panel->panelCanvasGroup->alpha, 0);
  hold->PointerUp(false);
  session.Step(1);
  EXPECT_FLOAT_EQ(panel->panelCanvasGroup->alpha, 1);
  EXPECT_TRUE(Shown("LevelContinuePanel")) << "peeking chooses nothing";
}

TEST(RevivePrice, OnlyAWholeNumberFromRemoteConfigurationIsAPrice) {
  struct Case {
    const char* text;
    int price;
  };
  // The price is taken only when the whole text is a number that fits and is not negative; 0 is a
  // valid price. Anything else gives the fallback of 750: "12x" has a tail, "99999999999" is too
  // large for a 32-bit int, and " 90" starts with a space, which the standard number parsers would
  // skip.
  for (Case c : {Case{"900", 900}, Case{"0", 0}, Case{"", 750}, Case{"-5", 750}, Case{"12x", 750},
                 Case{"abc", 750}, Case{"99999999999", 750}, Case{" 90", 750}})
    EXPECT_EQ(LevelFailedPanel::RevivePriceFrom(c.text, 750), c.price) << c.text;
}
