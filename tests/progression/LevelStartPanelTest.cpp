// The level start panel beside the gameplay scene of the board harness: the boosters chosen on it
// reach the level and are paid once, opening clears an earlier choice, teaching at the unlock
// levels, no lives opens the lives panel, an empty booster opens the purchase panel, the red look.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>

#include "board/Global.h"
#include "boosters/PowerupPurchasePanel.h"
#include "content/LevelAsset.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/ObjectFocus.h"
#include "progression/LevelManager.h"
#include "progression/LevelPlayPanel.h"
#include "progression/LifeManager.h"
#include "scenes/GamePlayScene.h"
#include "services/GamePreferences.h"
#include "support/GamePlayFixture.h"

using namespace sw;

// Drives the start panel by pressing its buttons by name and then reads back three kinds of
// result: the Global flags that carry a choice into the level, the counts kept in Prefs, and the
// analytics events the session records. A test writes its Prefs first, calls Begin to build scene,
// lives and panel, then Open to show the panel. Pressing play ends in a counter instead of a scene
// change, so the same test can go on to place a board and see what the choice did.
class LevelStartPanelTest : public GamePlayFixture {
 protected:
  // The system clock comes back only after the base teardown, so the scene is taken down under the
  // fixed time set in Begin and the next test does not inherit it.
  void TearDown() override {
    GamePlayFixture::TearDown();
    DeviceClock::UseSystem();
  }
  // The harness scene at `level`, the lives controller and the start panel on a canvas of its own.
  LevelPlayPanel* Begin(int level) {
    // The level has to be stored before BeginGamePlay so that the scene and the panel are built
    // for it.
    Prefs::SetInt("CurrentLevel", level);
    BeginGamePlay();
    // A fixed time, set before the LifeManager exists, keeps anything it works out from the clock
    // the same on every run.
    DeviceClock::Set(std::chrono::system_clock::from_time_t(1781092800));
    lives = GameObject::Create("LifeManager")->AddComponent<LifeManager>();
    auto* canvasGo = GameObject::Create("HomeCanvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>()->sortingOrder = 50;
    panel = LevelPlayPanel::Build(&canvasGo->transform());
    // Replaces the panel's play action with a counter: started goes up only when a press got past
    // the checks for lives and boosters.
    panel->playAction = [this] { ++started; };
    session.Step(2);
    return panel;
  }
  // Can be called again after the panel has closed; tests do so to check what a second opening
  // resets. The callback counts closings by the close button, and the wait is needed because
  // teaching and focus are decided only after the pop-in.
  void Open() {
    panel->StartLevelPanelOpen([this] { ++closedByButton; });
    session.Advance(0.8f);  // popped in, the unlock check has run
  }
  // Three shelves holding three apples and three pears in all (2 + 1 and 1 + 2), a small board
  // whose time limit is the part the tests care about.
  void Place(float seconds = 120) {
    GamePlayFixture::Place(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
              {"position":[1.6,0],"layers":[["apple","pear",null]]},
              {"position":[0,2],"layers":[["pear","pear",null]]}])",
                           seconds);
  }
  // Matches the event name alone and ignores what was sent with it.
  int Count(const std::string& event) const {
    return static_cast<int>(std::count_if(session.events.begin(), session.events.end(),
                                          [&](const auto& e) { return e.first == event; }));
  }
  // A missing button or one without an ObjectFocus counts as not focused, so a false result does
  // not prove that the button exists.
  static bool Focused(const Ref<Button>& b) {
    auto* f = b ? b->GetComponent<ObjectFocus>() : nullptr;
    return f && f->isFocused();
  }

  LifeManager* lives = nullptr;
  LevelPlayPanel* panel = nullptr;
  // Neither counter is reset by Open or Begin; expected values are totals for the whole test.
  int started = 0, closedByButton = 0;
};

TEST_F(LevelStartPanelTest, ChosenBoostersReachTheLevelAndArePaidOnce) {
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("magicLock", 1);
  Prefs::SetInt("AddTimePowerUp", 2);
  Prefs::SetInt("MagicPowerUp", 2);
  Begin(12);
  Open();
  ASSERT_TRUE(panel->isOpen());
  EXPECT_EQ(panel->time_Powerup_Text->text, "2");
  ASSERT_TRUE(session.Press("StartAddTimeButton"));
  EXPECT_TRUE(Global::isAddTimerPowerUp);
  EXPECT_TRUE(panel->t_Selector->activeSelf());
  ASSERT_TRUE(session.Press("StartPlayButton"));
  // The result is left unchecked because the button may already be out of reach; what matters is
  // that started stays 1 and the count drops from 2 to 1, not to 0.
  session.Press("StartPlayButton");  // a second press while it closes pays nothing more
  session.Advance(0.5f);
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(panel->isOpen());
  // Payment happens on the play press, before any level is placed. The flag stays set until the
  // level takes it.
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 1);
  EXPECT_EQ(GamePreferences::MagicPowerUp(), 2) << "only the chosen one is paid";
  EXPECT_EQ(Count("Home_Play_Level_Panel_AddTime_Booster_Select"), 1);
  EXPECT_EQ(Count("Home_Play_Level_Panel_Magic_Booster_Select"), 0);

  // The level starts with the extra time.
  Place(120);
  session.Step(1);
  EXPECT_FALSE(Global::isAddTimerPowerUp) << "applied once, then cleared";
  // The extra time is read once the timer runs: 120 placed + 60 from the booster = 180. The half
  // second of tolerance covers time already ticked away.
  ASSERT_TRUE(session.AdvanceUntil([&] { return gm()->startTimer; }, 3));
  EXPECT_NEAR(gm()->clock->currentTime, 180, 0.5f);
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 1);

  // The next attempt, not chosen again, starts without it and costs nothing.
  Place(120);
  session.Step(2);
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, 120);
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 1);
}

TEST_F(LevelStartPanelTest, OpeningClearsAnEarlierChoice) {
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("magicLock", 1);
  Begin(12);
  // The flags are global and outlive the panel, so stale values are planted here to prove that
  // opening resets both, along with their selector marks.
  Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = true;
  Open();
  EXPECT_FALSE(Global::isAddTimerPowerUp);
  EXPECT_FALSE(Global::isAddMagicPowerUp);
  EXPECT_FALSE(panel->t_Selector->activeSelf());
  EXPECT_FALSE(panel->m_Selector->activeSelf());
  ASSERT_TRUE(session.Press("StartMagicButton"));
  EXPECT_TRUE(Global::isAddMagicPowerUp);
  ASSERT_TRUE(session.Press("StartCloseButton"));
  session.Advance(0.5f);
  EXPECT_EQ(closedByButton, 1);
  // This time the leftover choice comes from a real press followed by the close button, which must
  // not carry it into the next opening.
  Open();
  EXPECT_FALSE(Global::isAddMagicPowerUp);
}

TEST_F(LevelStartPanelTest, ANewPlayerSeesLockedBoostersOneOfEachAndTheHighlightedPlayButton) {
  Begin(1);
  Open();
  // No booster count was stored by this test, so the one of each comes from the game's own
  // starting values.
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 1);
  EXPECT_EQ(GamePreferences::MagicPowerUp(), 1);
  EXPECT_TRUE(panel->p_TimerUnlock->activeSelf());
  EXPECT_FALSE(panel->addTime_unlock->activeSelf());
  EXPECT_FALSE(panel->playeWithPowerUpBtn->gameObject().activeSelf());
  EXPECT_TRUE(Focused(panel->playBtn));
  // The pointing hand sits on the highlighted button, not where the panel began its pop-in.
  GameObject* pointer = SceneManager::GetActiveScene().Find("StartFocusPointer");
  ASSERT_TRUE(pointer && pointer->activeInHierarchy());
  Vector2 hand = pointer->GetComponent<RectTransform>()->ScreenPosition();
  Vector2 play = panel->playBtn->GetComponent<RectTransform>()->ScreenPosition();
  EXPECT_LT(Vector2::Distance(hand, play), 2.f)
      << hand.x << "," << hand.y << " vs " << play.x << "," << play.y;
  ASSERT_TRUE(session.Press("StartAddTimeButton"));
  EXPECT_FALSE(Global::isAddTimerPowerUp) << "a locked booster cannot be chosen";
  EXPECT_TRUE(panel->sameMsg->activeSelf());
  ASSERT_TRUE(session.Press("StartPlayButton"));
  session.Advance(0.5f);
  // The stored playInfo is what ends the highlight: it is written by the play press, and the
  // second Open below finds it and leaves the button plain.
  EXPECT_EQ(Prefs::GetInt("playInfo"), 1);
  EXPECT_FALSE(Focused(panel->playBtn));
  EXPECT_EQ(started, 1);
  Open();
  EXPECT_FALSE(Focused(panel->playBtn)) << "highlighted until pressed once";
}

TEST_F(LevelStartPanelTest, AtItsLevelTheAddTimeTileIsTaughtUnlockedChosenAndSpent) {
  Begin(8);
  Open();
  EXPECT_TRUE(Focused(panel->addTimeBtn));
  // While the tile is being taught, input is locked except for the tile itself; the lock must be
  // gone after the press or the play button below could not be reached.
  EXPECT_TRUE(InputLock::Held());
  // The taught tile takes the player's press through the dim around it.
  ASSERT_TRUE(session.PressWhenShown({"StartAddTimeButton"}, 1));
  // One press does two things: it stores the unlock and chooses the booster. The play press then
  // spends the single starting one, 1 to 0.
  EXPECT_EQ(Prefs::GetInt("addTimeLock"), 1);
  EXPECT_TRUE(Global::isAddTimerPowerUp);
  EXPECT_FALSE(InputLock::Held());
  EXPECT_FALSE(Focused(panel->addTimeBtn));
  EXPECT_FALSE(Focused(panel->magicBtn)) << "magic is taught at its own level";
  ASSERT_TRUE(session.Press("StartPlayButton"));
  session.Advance(0.5f);
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 0);
  EXPECT_EQ(Count("Home_Play_Level_Panel_AddTime_Booster_Select"), 1);
}

TEST_F(LevelStartPanelTest, TheWinStreakShowsOnlyWhereWinsCountTowardsTheChest) {
  struct Case {
    int level;
    bool eventOn, shown;
  } cases[] = {{1, false, false}, {9, false, false}, {10, false, true}, {14, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Written on every pass, so the value that level 10 switches on cannot decide the next case.
    Prefs::SetInt("magicTool", c.eventOn ? 1 : 0);
    Begin(c.level);
    Open();
    EXPECT_EQ(panel->winStreakRow->activeInHierarchy(), c.shown);
    EXPECT_EQ(panel->magicToolUnlock->activeInHierarchy(), c.shown);
    // Where it shows, a win counts.
    if (c.shown) EXPECT_EQ(Prefs::GetInt("magicTool"), 1);
    // Ends this scene before the next pass builds another through Begin.
    session.End();
  }
}

TEST_F(LevelStartPanelTest, AtLevelTenTheWinStreakEventIsSwitchedOn) {
  Begin(10);
  // Checked before Open to show that opening the panel, not building the scene, switches the event
  // on.
  EXPECT_NE(Prefs::GetInt("magicTool"), 1);
  Open();
  EXPECT_EQ(Prefs::GetInt("magicTool"), 1);
  GamePreferences::SetWinStreak(3);
  // The label is redrawn by this call after the stored streak changes: 3 gives "3/5".
  panel->SetWinStreak();
  EXPECT_EQ(panel->winStreakCount->text, "3/5");
  ASSERT_TRUE(session.Press("StartMagicToolButton"));
  EXPECT_TRUE(panel->magicToolInfo->activeSelf());
  ASSERT_TRUE(session.Press("StartMagicToolInfoContinue"));
  session.Advance(0.4f);
  EXPECT_FALSE(panel->magicToolInfo->activeSelf());
}

TEST_F(LevelStartPanelTest, WithoutALifePlayOpensTheLivesPanelWhichBringsThePanelBack) {
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("AddTimePowerUp", 3);
  // Set before Begin so that the LifeManager already finds no lives when it is created.
  Prefs::SetInt("PlayerLife", 0);
  Begin(12);
  Open();
  ASSERT_TRUE(session.Press("StartAddTimeButton"));
  ASSERT_TRUE(session.Press("StartPlayButton"));
  session.Advance(0.5f);
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(lives->isPanelOpen());
  EXPECT_FALSE(panel->isOpen());
  // The lives check comes before payment, so a booster chosen earlier keeps its count of 3 when
  // play is refused.
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 3) << "nothing is paid without a life";
  session.Advance(0.5f);        // the lives panel has popped in
  lives->closeButton->Click();  // the lives panel is on the kept canvas
  session.Advance(0.5f);
  EXPECT_FALSE(lives->isPanelOpen());
  EXPECT_TRUE(panel->isOpen());
  EXPECT_FALSE(Global::isAddTimerPowerUp) << "reopened afresh";
}

TEST_F(LevelStartPanelTest, ABoosterWithNoneLeftOpensThePurchasePanelAndComesBack) {
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("AddTimePowerUp", 0);
  Prefs::SetInt("MagicPowerUp", 0);
  Begin(12);
  Open();
  // A count of zero is shown as a plus sign, and pressing the tile then leads to the purchase
  // panel instead of setting the flag.
  EXPECT_EQ(panel->time_Powerup_Text->text, "+");
  ASSERT_TRUE(session.Press("StartAddTimeButton"));
  session.Advance(0.5f);
  EXPECT_FALSE(panel->isOpen());
  ASSERT_TRUE(PowerupPurchasePanel::instance);
  EXPECT_TRUE(PowerupPurchasePanel::instance->P_PurchasePanel->activeSelf());
  EXPECT_FALSE(Global::isAddTimerPowerUp);
  session.Advance(0.5f);  // popped in
  PowerupPurchasePanel::instance->PowerUpPurchasePanelClose();
  // Closing the purchase panel reopens the start panel by itself; the wait matches the one in
  // Open.
  session.Advance(0.8f);
  EXPECT_TRUE(panel->isOpen());
}

TEST_F(LevelStartPanelTest, ASuperHardLevelTakesTheRedLookAndShowsItsTime) {
  Begin(12);
  LevelAsset asset;
  asset.level.Level_Type = 2;
  asset.level.Level_Complete_Time_Second = 95;
  // Must happen after Begin, which creates the scene, and before Open, when the panel picks its
  // look from the level's type.
  LevelManager::instance->assetLevelObject = asset;
  Open();
  EXPECT_TRUE(panel->redTitle->activeSelf());
  EXPECT_FALSE(panel->blueTitle->activeSelf());
  EXPECT_TRUE(panel->superHardLevelTitle->activeSelf());
  EXPECT_EQ(panel->panelImage->sprite, panel->redPanel);
  EXPECT_EQ(panel->playBtnBase->sprite, panel->redButton);
  // 95 seconds are split into 1 minute and 35 seconds, both padded to two digits.
  EXPECT_EQ(panel->levelCompleteTime->text, "01:35");
  ASSERT_TRUE(session.Press("StartCloseButton"));
  session.Advance(0.5f);
  // The same panel is opened again with an ordinary level, so the red look has to be undone and
  // not merely left unset.
  LevelManager::instance->assetLevelObject->level.Level_Type = 0;
  Open();
  EXPECT_FALSE(panel->redTitle->activeSelf());
  EXPECT_EQ(panel->panelImage->sprite, panel->bluePanel);
}

TEST_F(LevelStartPanelTest, BothBoostersForAVideoArePaidByTheVideoAndStartTheLevel) {
  Prefs::SetInt("addTimeLock", 1);
  Prefs::SetInt("magicLock", 1);
  Prefs::SetInt("AddTimePowerUp", 0);
  Prefs::SetInt("MagicPowerUp", 0);
  Begin(12);
  Open();
  ASSERT_TRUE(panel->playeWithPowerUpBtn->gameObject().activeSelf());
  // No video to show: nothing is given.
  MediationAdSdk::simulated = true;
  // With no fill there is no video, so the press must neither start the level nor close the panel.
  MediationAdSdk::simulation.noFill = true;
  ASSERT_TRUE(session.Press("StartPlayWithBoostersButton"));
  session.Advance(0.5f);
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(panel->isOpen());
  MediationAdSdk::Reset();  // the desktop answer: granted
  ASSERT_TRUE(session.Press("StartPlayWithBoostersButton"));
  session.Advance(0.5f);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(Global::isAddTimerPowerUp && Global::isAddMagicPowerUp);
  // The video adds one of each and play spends it at once, 0 + 1 - 1 = 0, while both flags stay
  // set for the level.
  EXPECT_EQ(GamePreferences::AddTimePowerUp(), 0) << "one given, one spent";
  EXPECT_EQ(GamePreferences::MagicPowerUp(), 0);
}

TEST_F(LevelStartPanelTest, TheCloseXSitsInsideTheCardCornerInALookOfItsOwn) {
  Begin(3);
  Open();
  GameObject* card = Find("PlayPanel")->transform().Find("Panel")
                         ? &Find("PlayPanel")->transform().Find("Panel")->gameObject()
                         : nullptr;
  GameObject* x = Find("StartCloseButton");
  ASSERT_TRUE(card && x);
  // Returns the canvas box as left, lower y, right, upper y. Two opposite corners are transformed
  // and then sorted with min and max, so a flipped axis cannot swap the edges.
  auto box = [](GameObject* go) {
    auto* rt = go->GetComponent<RectTransform>();
    Rect r = rt->rect();
    Affine2 m = rt->CanvasMatrix();
    Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    return std::array<float, 4>{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                std::max(a.y, b.y)};
  };
  auto c = box(card), b = box(x);
  // Wholly on the card, near its top right corner: nothing of it hangs over what is behind the card.
  EXPECT_GE(b[0], c[0]);
  EXPECT_GE(b[1], c[1]);
  EXPECT_LE(b[2], c[2]);
  EXPECT_LE(b[3], c[3]);
  // Even the left and lower edges of the button must lie past the card's centre, which puts all of
  // it in the upper right quarter.
  EXPECT_GT(b[0], (c[0] + c[2]) / 2);
  EXPECT_GT(b[1], (c[1] + c[3]) / 2);
  // Its own look in both the blue and the red card: a light ring round a disc that is not wood brown.
  for (SpritePtr look : {panel->blueClose, panel->redClose}) {
    ASSERT_TRUE(look && look->texture);
    SDL_Surface* s = look->texture->Pixels();
    ASSERT_NE(s, nullptr);
    // Samples the sprite at a fraction of its own rectangle inside the texture. The clamp keeps u
    // or v of 1 on the last pixel: with w = 64, 1.0 gives 63, not 64.
    auto at = [&](float u, float v) {
      int px = look->x + std::clamp(static_cast<int>(u * look->w), 0, look->w - 1);
      int py = look->y + std::clamp(static_cast<int>(v * look->h), 0, look->h - 1);
      uint8_t r, g, bl, a;
      // The pitch is in bytes and may include padding, so it is divided by 4 to step over rows of
      // 32-bit pixels; the sampling relies on that pixel size.
      SDL_GetRGBA(static_cast<uint32_t*>(s->pixels)[py * (s->pitch / 4) + px], s->format, &r, &g, &bl, &a);
      return Color{r / 255.f, g / 255.f, bl / 255.f, a / 255.f};
    };
    // The fill is taken off the middle, at 30% of the height, and the ring at 3%, close to the
    // edge.
    Color fill = at(0.5f, 0.3f), ring = at(0.5f, 0.03f);
    EXPECT_GT(ring.a, 0.8f) << look->name;
    // The three channels are summed, so the ring must be lighter by more than 0.2 per channel on
    // average.
    EXPECT_GT(ring.r + ring.g + ring.b, fill.r + fill.g + fill.b + 0.6f) << look->name << ": no light ring";
    // Brown here means red over green over blue with a fair amount of green: (0.6, 0.4, 0.2)
    // counts, while a deep red such as (0.7, 0.15, 0.1) does not, which leaves room for the red
    // card's button.
    bool woodBrown = fill.r > fill.g && fill.g > fill.b && fill.g > 0.3f;
    EXPECT_FALSE(woodBrown) << look->name << ": the home screen's wooden buttons are this colour";
  }
}
