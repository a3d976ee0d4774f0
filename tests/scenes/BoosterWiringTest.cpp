// The boosters and the rewarded-video service wired into the gameplay scene: the level controller
// drives the magic meter, the lock check and the freeze hint; chain locks and the purchase panel
// show videos through the mediation wrapper over the simulated ad SDK; the headless driver carries
// the booster commands and state.
#include <gtest/gtest.h>

#include "ads/MediationAdsManager.h"
#include "app/sim/SimDriver.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "boosters/BoosterHud.h"
#include "boosters/NewItemCollectAnimation.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/ObjectFocus.h"
#include "play/PanelAnimation.h"
#include "scenes/GamePlayScene.h"
#include "services/LocalizationManager.h"
#include "services/ToastManager.h"
#include "support/GamePlayFixture.h"

using namespace sw;

// Starts the gameplay scene and places small boards on it, with the lock and stock values the
// boosters read set through Prefs. Values that a level start reads have to be set before Place or
// PlaceOneMatch.
class BoosterWiringTest : public GamePlayFixture {
 protected:
  void Begin() { BeginGamePlay(); }
  // Two apples in frame 0, the third in frame 1: dragging (1,0) to (0,2) makes one match.
  void PlaceOneMatch() {
    // Slots are named as frame and column, so (0,2) is the empty third slot of frame 0. The three
    // pears stay on the board after the apples match, so the level is not won and the scene goes
    // on.
    Place(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
              {"position":[1.6,0],"layers":[["apple","pear",null]]},
              {"position":[0,2],"layers":[["pear","pear",null]]}])");
  }
  void UnlockMagic() {
    // In these keys 1 means unlocked, whatever the name suggests: magnetLock still reads 0 while
    // the magnet shows its lock.
    Prefs::SetInt("magicLock", 1);
    Prefs::SetInt("MagicMsg", 1);
  }
  PowerUpManager* pm() { return PowerUpManager::Current(); }
  static bool Under(Transform& t, GameObject* ancestor) {
    // The walk starts at the parent, so an object does not count as being under itself.
    for (Transform* p = t.parent(); p; p = p->parent())
      if (&p->gameObject() == ancestor) return true;
    return false;
  }
};

TEST_F(BoosterWiringTest, TheBoosterButtonsAndMeterFillTheirSlots) {
  Begin();
  ASSERT_TRUE(pm()->magnet().view.button && pm()->shuffle().view.button && pm()->freeze().view.button &&
              pm()->magic().view.button);
  // The order is that of the slots: button i has to sit in BoosterSlot i.
  Button* buttons[] = {pm()->magnet().view.button.get(), pm()->shuffle().view.button.get(),
                       pm()->freeze().view.button.get(), pm()->magic().view.button.get()};
  for (int i = 0; i < 4; ++i) {
    GameObject* slot = Find("BoosterSlot" + std::to_string(i));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(Under(buttons[i]->transform(), slot)) << i;
  }
  ASSERT_TRUE(pm()->magic().meter);
  EXPECT_TRUE(Under(pm()->magic().meter->transform(), Find("MagicMeterSlot")));
  EXPECT_EQ(pm()->pauseBtn.get(), Find("PauseButton"));
}

TEST_F(BoosterWiringTest, AMatchChargesTheMagicMeterAndTheComboEndRestartsIt) {
  Begin();
  UnlockMagic();
  PlaceOneMatch();
  // Passes the lock check, which comes half a second after the level starts.
  session.Advance(0.6f);
  EXPECT_FLOAT_EQ(pm()->magic().Fill(), 0);
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  session.Advance(0.8f);
  ASSERT_TRUE(gm()->combo->isCombo);
  // One match adds one step of 1 / sliderFillCount. The fill picture has to show the same share as
  // the value behind it.
  EXPECT_NEAR(pm()->magic().Fill(), 1.f / pm()->magic().sliderFillCount, 1e-4);
  ASSERT_TRUE(pm()->magic().meterFill);
  EXPECT_NEAR(pm()->magic().meterFill->fillAmount, 1.f / pm()->magic().sliderFillCount, 1e-4);
  // The combo runs out by itself when no second match follows, and its end empties the meter.
  ASSERT_TRUE(session.AdvanceUntil([&] { return !gm()->combo->isCombo; }, 20));
  EXPECT_FLOAT_EQ(pm()->magic().Fill(), 0);
}

TEST_F(BoosterWiringTest, ComboDisableRestartsAMeterThatIsNotFull) {
  Begin();
  UnlockMagic();
  PlaceOneMatch();
  // The meter is set by hand and the combo started directly, so no match is needed. The single
  // step from ComboEnable has to leave it short of full, since this is about a meter that is not
  // full.
  pm()->magic().SetFill(0.6f);
  gm()->ComboEnable();
  session.Advance(0.6f);
  EXPECT_NEAR(pm()->magic().Fill(), 0.6f + 1.f / pm()->magic().sliderFillCount, 1e-4);
  gm()->combo->Disable();
  EXPECT_FLOAT_EQ(pm()->magic().Fill(), 0);
}

TEST_F(BoosterWiringTest, LevelStartChecksTheLocksHalfASecondLater) {
  Begin();
  // Set before the board is placed, because the level start decides from it which boosters to
  // check.
  Prefs::SetInt("CurrentLevel", 1);
  PlaceOneMatch();
  session.Advance(0.6f);
  // Level 1: the magnet (unlocked at 2) shows its lock picture, no reveal.
  EXPECT_TRUE(pm()->magnet().view.unlockObject->activeSelf());
  EXPECT_FALSE(pm()->magnet().view.button->gameObject().activeSelf());
  EXPECT_FALSE(pm()->newItemUnlockPanel->activeSelf());
  EXPECT_EQ(Prefs::GetInt("magnetLock"), 0);

  Prefs::SetInt("CurrentLevel", 2);
  PlaceOneMatch();
  session.Advance(0.3f);
  EXPECT_FALSE(pm()->newItemUnlockPanel->activeSelf()) << "the check waits 0.5 s";
  // 0.3 s and 0.3 s: the first look falls before the half second, this one after it.
  session.Advance(0.3f);
  // Level 2: the magnet is revealed and, once claimed, its button replaces the lock.
  EXPECT_TRUE(pm()->newItemUnlockPanel->activeSelf());
  EXPECT_TRUE(InputLock::Held());
  ASSERT_TRUE(BoosterHud::revealPanel && BoosterHud::revealPanel->claimButton);
  // Gives the reveal time to come in before its button is used. The 3 s after the click cover the
  // booster's way to its slot.
  session.Advance(1.f);
  // Click calls the button itself and is not a press on the screen, so the input lock checked
  // above does not stand in its way.
  BoosterHud::revealPanel->claimButton->Click();
  session.Advance(3.f);
  EXPECT_FALSE(pm()->magnet().view.unlockObject->activeSelf());
  EXPECT_TRUE(pm()->magnet().view.button->gameObject().activeSelf());
  // The shuffle (level 4) stays locked.
  EXPECT_TRUE(pm()->shuffle().view.unlockObject->activeSelf());
}

// Each booster's reveal names it and says what it does, and its teaching (after the claim) shows
// its own line over the dimmed screen until the teaching use.
TEST_F(BoosterWiringTest, TheRevealNamesTheBoosterAndEveryTeachingHasItsLine) {
  struct Case {
    int level;
    const char *title, *msg, *teaching;
    BoosterKind use;
  };
  const Case cases[] = {{2, "magnet_title", "magnet_msg", "MagnetTeaching", BoosterKind::Magnet},
                        {4, "shuffle_title", "shuffle_msg", "ShuffleTeaching", BoosterKind::Shuffle},
                        {6, "freeze_title", "freeze_msg", "FreezeTeaching", BoosterKind::TimeFreeze}};
  // The scene is started once for all cases. The boosters revealed in earlier rounds stay
  // unlocked, so each level reveals only its own.
  Begin();
  ASSERT_TRUE(LocalizationManager::instance);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Prefs::SetInt("CurrentLevel", c.level);
    PlaceOneMatch();
    session.Advance(0.6f);
    ASSERT_TRUE(pm()->newItemUnlockPanel->activeSelf());
    NewItemCollectAnimation* reveal = BoosterHud::revealPanel.get();
    ASSERT_TRUE(reveal && reveal->boosterName && reveal->description);
    std::string name = LocalizationManager::TextOr(c.title, ""),
                what = LocalizationManager::TextOr(c.msg, "");
    ASSERT_FALSE(name.empty());
    ASSERT_FALSE(what.empty());
    EXPECT_EQ(reveal->boosterName->text, name);
    EXPECT_EQ(reveal->description->text, what);
    // The teaching line exists from the start and is only transparent, so its group is fetched
    // before the claim and watched through to the end.
    GameObject* teaching = Find(c.teaching);
    ASSERT_TRUE(teaching);
    auto* group = teaching->GetComponent<CanvasGroup>();
    EXPECT_LT(group->alpha, 0.01f) << "hidden until the teaching";
    session.Advance(1.f);
    reveal->claimButton->Click();
    session.Advance(3.f);
    EXPECT_GT(group->alpha, 0.9f) << "the teaching shows its line";
    auto* line = teaching->transform().Find("Text")->gameObject().GetComponent<Text>();
    // The teaching text may hold more than the description, so it only has to contain it.
    EXPECT_NE(line->text.find(what), std::string::npos) << line->text;
    // The teaching use ends the focus and its line.
    pm()->Press(c.use, false);
    session.Advance(0.2f);
    EXPECT_LT(group->alpha, 0.01f);
  }
}

TEST_F(BoosterWiringTest, TheTimeAlertHighlightsTheFreezeBoosterUntilItEnds) {
  Begin();
  Prefs::SetInt("timeFreezeLock", 1);
  PlaceOneMatch();
  session.Advance(0.6f);
  // The alert starts when the clock falls under 30: 31 - 0.5 is 30.5 and nothing shows, and 0.6 s
  // later 29.9 sets it off.
  gm()->clock->currentTime = 31;
  gm()->startTimer = true;
  session.Advance(0.5f);
  EXPECT_FALSE(pm()->freeze().highlighted);
  session.Advance(0.6f);
  ASSERT_TRUE(gm()->clock->isTimeAlert);
  EXPECT_TRUE(pm()->freeze().highlighted);
  // The same for the red alert at 15: 15.5 - 0.6 is 14.9. The highlight has to last from one alert
  // into the other.
  gm()->clock->currentTime = 15.5f;
  session.Advance(0.6f);
  ASSERT_TRUE(gm()->clock->isRedTimeAlert);
  EXPECT_TRUE(pm()->freeze().highlighted);
  gm()->clock->TimeAlertDisable();
  EXPECT_FALSE(pm()->freeze().highlighted);
}

TEST_F(BoosterWiringTest, ChainLockOpensWhenTheSimulatedVideoRewardsAndStaysShutWhenClosedEarly) {
  // Set before Begin, so that the ad manager made with the scene starts on the simulated SDK.
  MediationAdSdk::simulated = true;
  Begin();
  ASSERT_TRUE(MediationAdsManager::instance);
  for (bool watched : {true, false}) {
    // The simulation settings are static and would carry over from the pass before, so each pass
    // starts from the defaults.
    MediationAdSdk::simulation = {};
    if (!watched) MediationAdSdk::simulation.closeEarlyAfter = 1;
    // Three matches are needed and none is made, so only the video can open the frame.
    Place(R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":3,"layers":[["apple",null,null]]},
              {"position":[0,2],"layers":[["pear","pear","pear"]]}])");
    session.Advance(0.6f);
    ASSERT_TRUE(MediationAdsManager::instance->isInit);
    ASSERT_TRUE(session.Press("FrameChainLock"));
    ASSERT_TRUE(session.AdvanceUntil([] { return MediationAdSdk::IsShowing(); }, 2)) << watched;
    EXPECT_EQ(MediationAdsManager::instance->AdLocation, "Gameplay_Locked_Frame_Unlock");
    EXPECT_TRUE(session.frame(0)->isFrameBlocked) << "nothing opens while the video plays";
    // Long enough for the video to reach its reward in the watched pass and to close itself in the
    // other.
    session.Advance(6.f);
    EXPECT_EQ(session.frame(0)->isFrameBlocked, !watched) << watched;
    // A watched video may stay on screen until it is closed. The frame is checked once more
    // afterwards, because closing must neither undo the reward nor grant one.
    if (MediationAdSdk::IsShowing()) MediationAdSdk::CloseVideo();
    session.Advance(2.f);
    EXPECT_EQ(session.frame(0)->isFrameBlocked, !watched) << watched;
  }
  // The board's stand-in video was never asked.
  EXPECT_TRUE(session.videoPlacements.empty());
}

TEST_F(BoosterWiringTest, APaidFreezeHoldsWithThePauseLikeTheLevelClock) {
  Begin();
  Prefs::SetInt("timeFreezeLock", 1);
  PlaceOneMatch();
  session.Advance(0.6f);
  gm()->startTimer = true;
  pm()->Press(BoosterKind::TimeFreeze, true);
  // The freeze starts to count only when its effect has arrived at the timer, so the time left is
  // read after that.
  session.Advance(1.5f);
  ASSERT_TRUE(pm()->freeze().counting);
  // Two clocks are followed: the freeze's own remaining time has to stop under the pause, and the
  // level clock has to stay put throughout, first for the freeze and then for the pause as well.
  float left = pm()->freeze().timeLeft, clock = gm()->clock->currentTime;
  gm()->pause->PausePanelOpen();
  ASSERT_TRUE(Find("PausePanel")->activeSelf());
  session.Advance(5);
  EXPECT_FLOAT_EQ(pm()->freeze().timeLeft, left) << "the freeze ran on under the pause";
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, clock);
  EXPECT_TRUE(pm()->freeze().running);
  gm()->pause->PausePanelClose();
  session.Advance(2);
  // Two seconds have passed since the pause closed. Asking for only one leaves room for the
  // panel's closing.
  EXPECT_LT(pm()->freeze().timeLeft, left - 1);
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, clock) << "still frozen";
}

TEST_F(BoosterWiringTest, TheFreezesFrostLeavesTheTimersDigitsClear) {
  Begin();
  Prefs::SetInt("timeFreezeLock", 1);
  GameObject* timeText = Find("TimeText");
  ASSERT_NE(timeText, nullptr);
  // A UI rectangle on screen: the box around its four corners.
  auto onScreen = [](RectTransform* rt) {
    Affine2 m = rt->CanvasMatrix();
    Rect r = rt->rect();
    // All four corners are mapped, not just two opposite ones, so the box is also right for a
    // flake that is turned.
    Vector2 c[] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}), m.Apply({r.x, r.y + r.height}),
                   m.Apply({r.x + r.width, r.y + r.height})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (Vector2 p : c) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
  };
  // Measured once before the loop and used for every seed.
  Rect digits = onScreen(timeText->GetComponent<RectTransform>());
  auto overlaps = [](const Rect& a, const Rect& b) {
    // The comparisons are strict, so boxes that only touch at an edge do not overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (int seed = 1; seed <= 20; ++seed) {  // the flakes fall differently every time
    SCOPED_TRACE(seed);
    // A fixed seed makes each pass repeatable, and the trace names the seed whose flakes covered
    // the digits.
    Random::InitState(seed);
    // A use takes one from the stock, so it is filled again for each pass.
    Prefs::SetInt("FreezePowerUp", 1);
    PlaceOneMatch();
    session.Advance(0.6f);
    gm()->startTimer = true;
    pm()->Press(BoosterKind::TimeFreeze, true);
    session.Advance(1.5f);  // the trail has arrived and the frost has settled
    Ref<GameObject> fx = pm()->freeze().currentParticle;
    ASSERT_TRUE(fx);
    for (auto* flake : fx->GetComponentsInChildren<Image>())
      EXPECT_FALSE(overlaps(onScreen(flake->GetComponent<RectTransform>()), digits))
          << flake->gameObject().name;
    // Ends this freeze, so that the press in the next pass starts a new one with new flakes.
    pm()->DisableFreezeTime();
  }
}

TEST_F(BoosterWiringTest, AChainLockOffersItsVideoOnlyToATapWhileItStillNeedsMatches) {
  MediationAdSdk::simulated = true;
  Begin();
  // Frame 0 opens after one match; the apples of frames 1 and 2 make it.
  Place(R"([{"position":[0,2],"isFrameBlocked":true,"lockedCount":1,"layers":[["pear","corn",null]]},
            {"position":[-1.6,-0.5],"layers":[["apple","apple",null]]},
            {"position":[1.6,-0.5],"layers":[["apple","pear",null]]},
            {"position":[0,-2.5],"layers":[["corn","kiwi",null]]}])");
  session.Advance(0.6f);
  auto* offer = Find("FrameChainLock")->GetComponentInChildren<FrameLocked>();
  ASSERT_NE(offer, nullptr);
  ASSERT_TRUE(offer->videoIcon);
  EXPECT_TRUE(offer->videoIcon->activeInHierarchy()) << "the lock shows that a video opens it";
  // A drag that starts on the lock and leaves it opens nothing.
  session.PointerDown({0, 2});
  session.Step(1);
  session.PointerMove({0.3f, 1.2f});
  session.Step(1);
  session.PointerMove({0, 2});
  session.Step(1);
  session.PointerUp({0, 2});
  session.Advance(1);
  EXPECT_FALSE(MediationAdSdk::IsShowing()) << "a drag is not a tap";
  EXPECT_TRUE(offer->isFrameLock);
  // The match takes the count to 0: the frame is open at once, and tapped while its chains still
  // show their unlock pop, the lock opens no video.
  ASSERT_TRUE(session.Drag(2, 0, 1, 2).moved);
  // Checked without advancing: the count and the block change with the drop itself, while the
  // chains are still on screen and can still be tapped.
  ASSERT_EQ(session.frame(0)->lockedCount, 0);
  ASSERT_FALSE(session.frame(0)->isFrameBlocked);
  ASSERT_TRUE(session.frame(0)->lockedFrame->activeSelf());
  EXPECT_FALSE(offer->videoIcon->activeSelf());
  session.PointerDown({0, 2});
  session.Step(1);
  session.PointerUp({0, 2});
  session.Advance(1);
  EXPECT_FALSE(MediationAdSdk::IsShowing()) << "the lock was opening anyway";
  EXPECT_FALSE(session.frame(0)->isFrameBlocked);
  // The tap must not leave the input locked for a video that never comes.
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(BoosterWiringTest, TheLevelClockHoldsWhileTheUnlockVideoPlays) {
  MediationAdSdk::simulated = true;
  Begin();
  Place(R"([{"position":[0,1],"isFrameBlocked":true,"lockedCount":3,"layers":[["apple",null,null]]},
            {"position":[0,-1],"layers":[["pear","pear",null]]}])");
  session.Advance(0.6f);
  gm()->startTimer = true;
  gm()->clock->currentTime = 39;
  ASSERT_TRUE(session.Press("FrameChainLock"));
  ASSERT_TRUE(session.AdvanceUntil([] { return MediationAdSdk::IsShowing(); }, 2));
  // Read only once the video is showing, since the clock may still run between the press and the
  // start of the video.
  float clock = gm()->clock->currentTime;
  // A clock that kept running would be about 6 s lower after this.
  session.Advance(6);
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, clock) << "the clock ran during the video";
  if (MediationAdSdk::IsShowing()) MediationAdSdk::CloseVideo();
  session.Advance(2);
  EXPECT_FALSE(session.frame(0)->isFrameBlocked);
  EXPECT_LT(gm()->clock->currentTime, clock - 1) << "the clock runs again after the video";
}

TEST_F(BoosterWiringTest, PurchasePanelPopsWithThePanelAnimationAndBuysWithTheVideo) {
  MediationAdSdk::simulated = true;
  Begin();
  // Unlocked but out of stock: in this state a press on the magnet opens the purchase panel
  // instead of using the booster.
  Prefs::SetInt("magnetLock", 1);
  Prefs::SetInt("MagnetPowerUp", 0);
  PlaceOneMatch();
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Magnet, true);
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  ASSERT_TRUE(pp && pp->P_PurchasePanel->activeSelf());
  auto* anim = pp->P_PurchasePanel->GetComponent<PanelAnimation>();
  ASSERT_NE(anim, nullptr);
  // Two frames in, the pop-in is still running and the buttons are off, so a hasty tap cannot buy
  // anything yet.
  session.Step(2);
  EXPECT_TRUE(anim->isOpening());
  EXPECT_FALSE(pp->purchaseByAdsBtn->interactable) << "offers wait for the pop-in";
  session.Advance(0.6f);
  EXPECT_FALSE(anim->isOpening());
  ASSERT_TRUE(pp->purchaseByAdsBtn->interactable);
  pp->purchaseByAdsBtn->Click();
  ASSERT_TRUE(session.AdvanceUntil([] { return MediationAdSdk::IsShowing(); }, 2));
  EXPECT_EQ(MediationAdsManager::instance->AdLocation, "Magnet_Booster_Purchased");
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  // Past the point where the video grants its reward. The purchase is finished after the video has
  // been closed.
  session.Advance(5.5f);
  MediationAdSdk::CloseVideo();
  session.Advance(1.f);
  EXPECT_FALSE(pp->P_PurchasePanel->activeSelf());
  // Bought one and the continuation pressed the magnet with it.
  EXPECT_TRUE(pm()->magnet().running || Prefs::GetInt("MagnetPowerUp") == 1);
}

TEST_F(BoosterWiringTest, TheDriverAnswersBoosterCommandsAndShowsTheBoosters) {
  SimDriver driver;
  // Each command is one line of JSON and so is its answer. A refused command answers with ok set
  // to false, and Handle still returns something that can be parsed.
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  // Sent before the level is placed, so the freeze is already unlocked when the level start checks
  // the locks. The magnet is left locked for the refusal below.
  ASSERT_TRUE(run(R"({"cmd":"prefs.set","key":"timeFreezeLock","value":1})")["ok"].get<bool>());
  Json placed = run(R"({"cmd":"place","file":")" SHELFWISE_SOURCE_DIR
                    R"(/assets/levels/level-01-first-shelves.json"})");
  ASSERT_TRUE(placed["ok"].get<bool>()) << placed.dump();
  run(R"({"cmd":"advance","seconds":0.6})");
  Json s = run(R"({"cmd":"state"})");
  ASSERT_TRUE(s.contains("boosters")) << s.dump();
  EXPECT_EQ(s["boosters"]["FreezePowerUp"], 1);
  EXPECT_EQ(s["video"]["simulated"], true);
  Json locked = run(R"({"cmd":"booster","name":"magnet"})");
  EXPECT_FALSE(locked["ok"].get<bool>()) << "the magnet is locked on level 1";
  Json a = run(R"({"cmd":"booster","name":"freeze"})");
  ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
  EXPECT_TRUE(a["state"]["isFreezeTime"].get<bool>());
  s = run(R"({"cmd":"state"})");
  // The use took the one freeze in stock, from 1 to 0.
  EXPECT_EQ(s["boosters"]["FreezePowerUp"], 0);
  EXPECT_FALSE(run(R"({"cmd":"purchase","by":"coin"})")["ok"].get<bool>());
  Json v = run(R"({"cmd":"video","granted":false})");
  ASSERT_TRUE(v["ok"].get<bool>()) << v.dump();
  EXPECT_EQ(v["granted"], false);
  // A video that is not to be granted is set up as one that closes after 0 s, before it can reach
  // its reward.
  EXPECT_EQ(MediationAdSdk::simulation.closeEarlyAfter, 0.f);
  // granted has to be a JSON boolean, so a string is refused and not read as true.
  EXPECT_FALSE(run(R"({"cmd":"video","granted":"yes"})")["ok"].get<bool>());
  // The driver runs a session of its own beside the fixture's, so the test ends it itself.
  driver.session().End();
}

TEST_F(BoosterWiringTest, TheAddTimeBoosterChosenBeforeTheLevelPlaysTheAddTimeBadge) {
  Begin();
  Global::isAddTimerPowerUp = true;
  PlaceOneMatch();
  // The flag is static and has been read by now. Left on, it would give the bonus to the levels of
  // later tests too.
  Global::isAddTimerPowerUp = false;
  session.Step(1);
  // The badge is on its way: the 60 s come when it lands on the timer.
  EXPECT_TRUE(Find("AddTimer")->activeSelf());
  // The level starts with 120 s and the badge brings 60, so 180 are expected on landing. The clock
  // starts at that moment, hence the small tolerance.
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, 120);
  EXPECT_TRUE(InputLock::Held());
  ASSERT_TRUE(session.AdvanceUntil([&] { return !Find("AddTimer")->activeSelf(); }, 3));
  EXPECT_TRUE(gm()->startTimer);
  EXPECT_FALSE(InputLock::Held());
  EXPECT_NEAR(gm()->clock->currentTime, 180, 0.1f);
}

TEST_F(BoosterWiringTest, APressOnALockedFrameReachesTheVideoOfferOverTheItemsUnderIt) {
  MediationAdSdk::simulated = true;
  Begin();
  // Every slot of the locked frame holds an item: the press at its centre lands on an item too.
  Place(R"([{"position":[-1.6,1],"isFrameBlocked":true,"lockedCount":2,"layers":[["milk","honey","cheese"]]},
            {"position":[1.6,1],"layers":[["milk","honey","cheese"]]},
            {"position":[0,-1],"layers":[["milk","honey","cheese"]]}])");
  // The count of 2 cannot fall because no match is made, so an open frame at the end can only come
  // from the video.
  session.Advance(0.6f);
  session.PointerDown({-1.6f, 1});
  session.Step(1);
  session.PointerUp({-1.6f, 1});
  ASSERT_TRUE(session.AdvanceUntil([] { return MediationAdSdk::IsShowing(); }, 2));
  EXPECT_EQ(MediationAdsManager::instance->AdLocation, "Gameplay_Locked_Frame_Unlock");
  session.Advance(6.f);
  EXPECT_FALSE(session.frame(0)->isFrameBlocked);
  EXPECT_FALSE(session.frame(1)->isFrameBlocked);
}

TEST_F(BoosterWiringTest, PanelTextsAreInThePlayersLanguageNotTheirKeys) {
  Begin();
  Prefs::SetInt("magnetLock", 1);
  Prefs::SetInt("MagnetPowerUp", 0);
  PlaceOneMatch();
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Magnet, true);
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  ASSERT_TRUE(pp && pp->panel_title);
  // Checked first, because an empty title would pass the search for the key below.
  EXPECT_FALSE(pp->panel_title->text.empty());
  // A text missing from the language table would show up as its key, such as magnet_title.
  EXPECT_EQ(pp->panel_title->text.find("_title"), std::string::npos) << pp->panel_title->text;
  EXPECT_EQ(pp->Panel_msg->text.find("_msg"), std::string::npos) << pp->Panel_msg->text;
}

TEST_F(BoosterWiringTest, WithNoVideoToShowAnOfferSaysSoOverEveryPanel) {
  MediationAdSdk::simulated = true;
  MediationAdSdk::simulation.noFill = true;
  Begin();
  Prefs::SetInt("magnetLock", 1);
  Prefs::SetInt("MagnetPowerUp", 0);
  PlaceOneMatch();
  session.Advance(0.6f);
  // With the SDK ready, the failure below comes from having no video to show and not from a start
  // that is still under way.
  ASSERT_TRUE(MediationAdsManager::instance && MediationAdsManager::instance->isInit);
  // The purchase panel's video offer: no video, so a toast and the offer back on.
  pm()->Press(BoosterKind::Magnet, true);
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  ASSERT_TRUE(pp && pp->P_PurchasePanel->activeSelf());
  session.Advance(0.6f);
  ASSERT_TRUE(pp->purchaseByAdsBtn->interactable);
  pp->purchaseByAdsBtn->Click();
  session.Step(2);
  EXPECT_FALSE(MediationAdSdk::IsShowing());
  // The game's toast line is kept across scenes (not in the level's scene).
  GameObject* toast = ToastManager::instance ? ToastManager::instance->toastLine.get() : nullptr;
  // The pointer is checked before it is used, since everything that follows reads from it.
  ASSERT_NE(toast, nullptr);
  ASSERT_TRUE(toast->activeInHierarchy()) << "the player is told why nothing plays";
  auto* label = toast->GetComponentInChildren<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Rewarded video unavailable");
  // Drawn in front of the open panel (and of every other layer of the screen).
  Canvas* own = toast->GetComponent<Canvas>();
  ASSERT_TRUE(own && own->overrideSorting);
  for (Canvas* c : Canvas::All())
    if (c != own && c->isActiveAndEnabled())
      EXPECT_LT(c->isRootCanvas() || c->overrideSorting ? c->sortingOrder : 0, own->sortingOrder)
          << c->gameObject().name;
  session.Advance(2.5f);
  EXPECT_FALSE(toast->activeInHierarchy()) << "the toast goes by itself";
}

namespace {
// The canvas layer a UI object is drawn in: its own or its nearest sorted canvas, else the root's.
int LayerOrder(GameObject* go) {
  // Starts at the object itself and climbs. Disabled canvases and nested ones without their own
  // sorting are passed over, because they do not decide the layer.
  for (Transform* t = &go->transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>();
        c && c->enabled() && (c->overrideSorting || c->isRootCanvas()))
      return c->sortingOrder;
  // No canvas on the way up: the object is not part of any sorted layer.
  return -1;
}
}  // namespace

TEST_F(BoosterWiringTest, BoosterTeachingDimsTheScreenAndPointsAtTheButton) {
  Begin();
  // The magnet's unlock level: reveal, claim, then the teaching focus on its button.
  Prefs::SetInt("CurrentLevel", 2);
  PlaceOneMatch();
  session.Advance(0.6f);
  ASSERT_TRUE(BoosterHud::revealPanel && BoosterHud::revealPanel->claimButton);
  session.Advance(1.f);
  BoosterHud::revealPanel->claimButton->Click();
  session.Advance(3.f);
  ASSERT_TRUE(InputLock::Held()) << "input waits for the booster";
  GameObject* button = &pm()->magnet().view.button->gameObject();
  GameObject* dim = Find("FocusDim");
  ASSERT_NE(dim, nullptr);
  ASSERT_TRUE(dim->activeInHierarchy()) << "the board is dimmed";
  auto* dimImage = dim->GetComponent<Image>();
  // The image's own alpha is multiplied by what it inherits from the groups above it, as an opaque
  // picture in a faded group would dim nothing.
  EXPECT_GT(dimImage->color.a * dimImage->InheritedAlpha(), 0.9f);
  // Over the board, the HUD and the booster bar, under the highlighted button.
  EXPECT_GT(LayerOrder(dim), LayerOrder(Find("BoosterBar")));
  EXPECT_GT(LayerOrder(dim), LayerOrder(Find("Header")));
  EXPECT_LT(LayerOrder(dim), LayerOrder(button));
  // An arrow right above the button, drawn with it.
  auto* focus = button->GetComponent<ObjectFocus>();
  ASSERT_TRUE(focus && focus->animObject);
  GameObject* arrow = focus->animObject.get();
  ASSERT_TRUE(arrow->activeInHierarchy());
  EXPECT_GE(LayerOrder(arrow), LayerOrder(button));
  auto* brt = button->GetComponent<RectTransform>();
  Vector2 b = brt->ScreenPosition(), a = arrow->GetComponent<RectTransform>()->ScreenPosition();
  // Half the button's width on screen: its own width times the canvas's horizontal scale. It
  // serves as the unit below, so the arrow's place is checked at any screen size.
  float half = brt->rect().width * brt->CanvasMatrix().a / 2;
  EXPECT_NEAR(a.x, b.x, half) << "over the button";
  // The arrow's centre has to be between 0.8 and 4 half-widths above the button's centre.
  EXPECT_GT(a.y, b.y + half * 0.8f) << "above it";
  EXPECT_LT(a.y, b.y + half * 4) << "close to it";
  // A press on the board is taken by the dim, the button's press uses the booster and ends it all.
  EXPECT_EQ(Input::HitTest(session.WorldToScreen({-1.6f, 0})), dim);
  pm()->magnet().view.button->Click();
  session.Advance(0.5f);
  EXPECT_FALSE(dim->activeInHierarchy());
  EXPECT_FALSE(arrow->activeInHierarchy());
}

TEST_F(BoosterWiringTest, MagicMeterTeachingDimsTheScreenAndPointsAtTheMeter) {
  Begin();
  // Chosen before the level, like the added time: the flag is read at the level start and cleared
  // afterwards, so that it does not reach other tests.
  Global::isAddMagicPowerUp = true;
  PlaceOneMatch();
  session.Advance(3.f);
  Global::isAddMagicPowerUp = false;
  GameObject* meter = pm()->magic().meter.get();
  auto* focus = meter->GetComponent<ObjectFocus>();
  ASSERT_TRUE(focus && focus->isFocused());
  GameObject* dim = Find("FocusDim");
  ASSERT_TRUE(dim && dim->activeInHierarchy());
  EXPECT_LT(LayerOrder(dim), LayerOrder(meter));
  EXPECT_GT(LayerOrder(dim), LayerOrder(Find("BoosterBar")));
  ASSERT_TRUE(focus->animObject && focus->animObject->activeInHierarchy());
  auto* mrt = meter->GetComponent<RectTransform>();
  Vector2 m = mrt->ScreenPosition(), a = focus->animObject->GetComponent<RectTransform>()->ScreenPosition();
  EXPECT_NEAR(a.x, m.x, mrt->rect().width * mrt->CanvasMatrix().a / 2);
  EXPECT_GT(a.y, m.y);
  // The player's press on the meter ends the teaching: the dim goes, the clock runs, the board takes drags.
  Input::PointerDown(0, m);
  // A few frames between down and up, so that both are seen as separate events.
  session.Advance(0.05f);
  Input::PointerUp(0, m);
  session.Advance(0.5f);
  EXPECT_FALSE(focus->isFocused());
  EXPECT_FALSE(dim->activeInHierarchy());
  EXPECT_FALSE(InputLock::Held());
  // The level clock waits for the teaching to end, so a running timer shows that the level was
  // handed back to the player.
  EXPECT_TRUE(GameManager::Current()->startTimer);
}
