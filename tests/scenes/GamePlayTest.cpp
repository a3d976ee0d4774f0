// The gameplay scene with its level controller, HUD and panels, through the board harness on a
// virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "board/DragAndDrop.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemReferance.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/PanelAnimation.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayScene.h"
#include "support/GamePlayFixture.h"

using namespace sw;

// Each test calls Begin to start a session, then Place to put a board described in JSON on it. It
// drives the board with drags, button presses and virtual seconds, so a time in an assertion is
// counted in simulated frames, not wall time. Results are read from gm(), from the scene objects
// that Find and Shown look up by name, and from static state such as Prefs and InputLock.
class GamePlayTest : public GamePlayFixture {
 protected:
  void Begin(bool timerTutorial = false) {
    BoardSession::Options o;
    o.timerTutorial = timerTutorial;
    BeginGamePlay(o);
  }
  // Runs the timer from `left` seconds for one update.
  void TickFrom(float left) {
    // One frame is added because the update itself takes 1/60 s off: with left = 0.5 the clock is
    // set to about 0.5167 and stands at about 0.5 when the update judges it.
    gm()->clock->currentTime = left + 1.f / 60;
    // The timer normally waits for a pick-up, so it is switched on by hand.
    gm()->startTimer = true;
    session.Step(1);
  }
};

// Two frames: an apple pair waits for a third apple on the other shelf.
constexpr const char* kPair =
    R"([{"position":[-1.6,0],"layers":[["apple","apple",null],["pear","pear","pear"]]},
                                  {"position":[1.6,0],"layers":[["apple","corn",null]]}])";

TEST_F(GamePlayTest, TimerShowsMinutesAndSecondsAndWaitsForTheFirstPickUp) {
  Begin();
  struct Case {
    float seconds;
    const char* text;
  };
  // 59.9 must read "00:59": the fraction is cut off, not rounded up to a full minute.
  for (Case c : {Case{95, "01:35"}, Case{120, "02:00"}, Case{59.9f, "00:59"}, Case{600, "10:00"}}) {
    Place(kPair, c.seconds);
    EXPECT_EQ(gm()->clock->timeText->text, c.text) << c.seconds;
    session.Advance(2);
    EXPECT_EQ(gm()->clock->timeText->text, c.text) << "the clock waits for the first pick-up";
    EXPECT_FLOAT_EQ(gm()->clock->currentTime, c.seconds);
  }
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  EXPECT_TRUE(gm()->startTimer);
  // The 600 belongs to the last case in the loop above, so that case has to stay last or this
  // bound must change with it.
  EXPECT_LT(gm()->clock->currentTime, 600);
}

TEST_F(GamePlayTest, TimerFailsAtHalfASecondLeftAndReleasesTheHeldItemInTheLastSecond) {
  Begin();
  struct Case {
    float left;     // seconds left after the update
    bool failed;    // the level is lost by "time"
    bool released;  // a held item was sent back
  };
  // The cases sit on both sides of two borders. 0.5 already loses while 0.51 does not; 0.51 and
  // 0.99 send the held item back while the level goes on, and 1.01 leaves it in the hand.
  for (Case c : {Case{0.5f, true, false}, Case{0.4f, true, false}, Case{0.51f, false, true},
                 Case{0.99f, false, true}, Case{1.01f, false, false}, Case{1.5f, false, false}}) {
    Place(kPair);
    // This is the corn on the second shelf. It is pressed at its own position, so it is held
    // without having been moved anywhere.
    DragAndDrop* d = session.FrontItem(1, 1)->dragAndDrop.get();
    Vector2 at = d->transform().position().xy();
    session.PointerDown(at);
    session.Step(1);
    // Without this check, a press that never took hold would look like a released item further
    // down.
    ASSERT_TRUE(d->Held());
    TickFrom(c.left);
    EXPECT_EQ(gm()->result->Outcome() == "time", c.failed) << c.left;
    EXPECT_EQ(Shown("LevelFailedMain"), c.failed) << c.left;
    // In the losing cases the left side is false whatever the item does, so they say nothing about
    // the held item.
    EXPECT_EQ(!d->Held() && !c.failed, c.released) << c.left;
    // Lifting the pointer ends the press, so the next case starts with a fresh one.
    session.PointerUp(at);
    session.Step(1);
  }
}

TEST_F(GamePlayTest, AlertsAtThirtyAndFifteenSecondsWithTheRepeatingSound) {
  Begin();
  Place(kPair, 31);
  // The corn only shifts to the free slot of its own shelf, which makes no match and leaves the
  // board otherwise as it was.
  ASSERT_TRUE(session.Drag(1, 1, 1, 2).moved);  // the timer runs
  auto* anim = Find("LevelTimeMain")->GetComponent<Animator>();
  session.AdvanceUntil([&] { return gm()->clock->isTimeAlert; }, 2);
  EXPECT_LE(gm()->clock->currentTime, 30);
  EXPECT_EQ(anim->GetCurrentStateName(), "enable");
  // The two borders have separate effects: at 30 s only the clock's animator changes state, and
  // TimeAlert stays hidden until 15 s.
  EXPECT_FALSE(Shown("TimeAlert"));
  session.AdvanceUntil([&] { return gm()->clock->isRedTimeAlert; }, 16);
  EXPECT_LE(gm()->clock->currentTime, 15);
  // The lower bound proves the wait stopped right at the border, which the sound timings below are
  // counted from.
  EXPECT_GT(gm()->clock->currentTime, 14.9f);
  EXPECT_TRUE(Shown("TimeAlert"));
  // First alert sound 0.4 s after the border, then every 1.2 s: 0.4, 1.6, 2.8 -> 3 within 3 s.
  session.Advance(0.35f);
  EXPECT_EQ(gm()->clock->alertSoundCount, 0);
  session.Advance(0.1f);
  EXPECT_EQ(gm()->clock->alertSoundCount, 1);
  session.Advance(2.5f);
  EXPECT_EQ(gm()->clock->alertSoundCount, 3);
  // About 16 s have now passed since the 15 s border, enough for the clock to reach the losing
  // half second.
  session.Advance(13);
  EXPECT_EQ(gm()->result->Outcome(), "time");
  EXPECT_FALSE(Shown("TimeAlert"));
  EXPECT_EQ(anim->GetCurrentStateName(), "disable");
  int sounds = gm()->clock->alertSoundCount;
  // At one sound per 1.2 s, three more seconds would add at least two if the repetition were still
  // running.
  session.Advance(3);
  EXPECT_EQ(gm()->clock->alertSoundCount, sounds) << "the repeating sound stops with the level";
}

TEST_F(GamePlayTest, ComboWindowFollowsTheTableAndTheFirstMatchKeepsTheBarLength) {
  Begin();
  Place(kPair);
  struct Case {
    int n;
    float window;
  };
  gm()->combo->ComboActiveSecond = 7;
  // With a base of 7, the expected windows fit 7 - 0.3n for 2 to 6, 7 - 0.25n for 7 to 14 and 7 -
  // 0.2n for 15 to 21, then stay at 2.8. The window therefore grows slightly where a new band
  // starts: 5.2 at 6 but 5.25 at 7, and 3.5 at 14 but 4 at 15.
  std::vector<Case> table = {{1, 7},     {2, 6.4f}, {3, 6.1f},  {6, 5.2f},  {7, 5.25f},
                             {14, 3.5f}, {15, 4},   {21, 2.8f}, {22, 2.8f}, {30, 2.8f}};
  int n = 0;
  // The count carries over from case to case, so the table must be in ascending order. No frame
  // runs inside the loop, so comboTime is still the full window when it is read.
  for (Case c : table) {
    while (n < c.n) n = gm()->ComboEnable();
    EXPECT_NEAR(gm()->combo->comboTime, c.window, 1e-4) << c.n;
    EXPECT_EQ(gm()->combo->comboSliderText->text, "Combo x" + std::to_string(c.n));
    if (c.n == 1)
      EXPECT_FLOAT_EQ(gm()->combo->comboCompleteTime, 5) << "the first match leaves the bar length";
  }
  // Decay: full rate above half the bar, 0.7 between a quarter and a half, 0.4 below.
  gm()->combo->comboCompleteTime = 4;
  // For a bar of 4, half is 2 and a quarter is 1. So 3 and 5 lose 1/60 in a frame, 1.5 loses
  // 0.7/60 and 0.8 loses 0.4/60.
  struct Decay {
    float t;
    float rate;
  };
  for (Decay d : {Decay{3, 1}, Decay{5, 1}, Decay{1.5f, 0.7f}, Decay{0.8f, 0.4f}}) {
    gm()->combo->comboTime = d.t;
    session.Step(1);
    EXPECT_NEAR(gm()->combo->comboTime, d.t - d.rate / 60, 1e-4) << d.t;
  }
  // Even the slowest decay takes about 0.0067 in a frame, so one update empties the bar and must
  // end the combo.
  gm()->combo->comboTime = 0.001f;
  session.Step(1);
  EXPECT_FALSE(gm()->combo->isCombo);
  EXPECT_EQ(gm()->combo->comboCount, 0);
}

TEST_F(GamePlayTest, CoinsPerComboCountFlyToTheCounterWhichAlreadyShowsTheTotal) {
  Begin();
  // Four frames each one drop from a triple: four matches in one combo give 1, 1, 2, 2 coins.
  Place(
      R"([{"position":[-1.6,2],"layers":[["apple","apple",null]]},{"position":[1.6,2],"layers":[["pear","pear",null]]},
            {"position":[-1.6,0],"layers":[["corn","corn",null]]},{"position":[1.6,0],"layers":[["kiwi","kiwi",null]]},
            {"position":[0,-2],"layers":[["apple","pear","corn"]]},{"position":[0,-3.4],"layers":[["kiwi",null,null]]}])");
  // These are running totals: 1, 1 + 1, 2 + 2 and 4 + 2.
  int expected[] = {1, 2, 4, 6};
  int frames[] = {0, 1, 2, 3};
  // Each pair is the source frame and slot of the item that completes the triple in the frame of
  // the same index.
  int from[][2] = {{4, 0}, {4, 1}, {4, 2}, {5, 0}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(session.Drag(from[i][0], from[i][1], frames[i], 2).moved) << i;
    // The pause must stay shorter than the combo window, or the count would start again and the
    // later matches would pay less.
    session.Advance(0.3f);
    EXPECT_EQ(gm()->coins->Earned(), expected[i]) << i;
  }
  EXPECT_EQ(gm()->combo->comboCount, 4);
  // The flights land within 0.3 + 0.7 s; the counter then reads the total.
  session.Advance(1.2f);
  EXPECT_EQ(gm()->coins->LevelcoinText->text, "6");
}

TEST_F(GamePlayTest, WinShowsTheCompletePanelOfTheChosenVariantAfterItsDelays) {
  for (int variant : {1, 2, 3}) {
    Prefs::SetInt("CurrentLevel", 1);  // the win before advanced the stored level
    Begin();
    // The variant is captured by value because the lambda is stored and called later, when the
    // panel is chosen.
    gm()->result->getLevelCompleteVariant = [variant] { return variant; };
    // Starting from true makes the reset visible; with false the check after the start would prove
    // nothing.
    Global::isBackFromWin = true;  // the level before was won
    Place(
        R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},{"position":[1.6,0],"layers":[["apple",null,null]]}])");
    session.Advance(0.6f);
    EXPECT_FALSE(Global::isBackFromWin) << "a new attempt is not won yet";
    ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
    EXPECT_TRUE(InputLock::Held()) << "the last match locks input at once";
    EXPECT_EQ(gm()->result->Outcome(), "won") << "the last match decides the level";
    EXPECT_TRUE(Global::isBackFromWin) << "the next home arrival follows a win";
    session.Advance(0.85f);
    EXPECT_FALSE(Shown("LevelComplatePanel") || Shown("LevelComplatePanelVariant"));
    session.Advance(0.1f);  // 0.9 s after the match
    EXPECT_EQ(Shown("LevelComplatePanel"), variant == 1) << variant;
    // Variants 2 and 3 share the second panel, and the event reports "2" for both.
    EXPECT_EQ(Shown("LevelComplatePanelVariant"), variant != 1) << variant;
    // Calling back() on an empty container is undefined, so the test stops here if no event was
    // sent.
    ASSERT_FALSE(session.events.empty());
    EXPECT_EQ(session.events.back().first, "Level_Complete_Panel_Show_Variant");
    EXPECT_EQ(session.events.back().second["ShowVariant"], variant == 1 ? "1" : "2");
    session.End();
  }
}

TEST_F(GamePlayTest, NoMoveLeftFailsWithShuffleAndShowsTheFailedPanelWithItsReason) {
  Begin();
  Place(
      R"([{"position":[-1.6,0],"layers":[["apple","pear","corn"]]},{"position":[1.6,0],"layers":[["kiwi","lemon",null]]}],
           "buckets":[{"position":[0,-2.5],"items":["egg","egg"]}])");
  // The egg fills slot 2 of the second shelf. All six slots are now taken, no shelf holds three
  // alike, and the other egg has nowhere to go.
  ASSERT_TRUE(session.DragFromBucket(0, 1, 2).moved);  // the last free slot: no move is left
  session.Advance(0.45f);
  EXPECT_EQ(gm()->result->Outcome(), "") << "the check runs half a second after the landing";
  session.Advance(0.1f);
  EXPECT_EQ(gm()->result->Outcome(), "shuffle");
  EXPECT_TRUE(InputLock::Held());
  session.Advance(0.6f);
  EXPECT_TRUE(Shown("LevelFailedMain"));
  // The continue offer names the reason in its title.
  Transform* title = Find("LevelContinuePanel")->transform().Find("Panel/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->gameObject().GetComponent<Text>()->text, "No more space!");
  Json s = session.State();
  EXPECT_EQ(s["panels"]["levelFailedMain"], true);
  EXPECT_EQ(s["failReason"], "shuffle");
}

TEST_F(GamePlayTest, PanelPopsInWithItsButtonsOffAndClosesBeforeItsContinuation) {
  Begin();
  Place(kPair);
  ASSERT_TRUE(session.Press("PauseButton"));
  EXPECT_TRUE(InputLock::Held());
  // The child counts as the panel only if it carries a PanelAnimation; otherwise the pointer is
  // null and the assertion below ends the test.
  GameObject* panel =
      Find("PausePanel")->transform().Find("Panel")->gameObject().GetComponent<PanelAnimation>()
          ? &Find("PausePanel")->transform().Find("Panel")->gameObject()
          : nullptr;
  ASSERT_NE(panel, nullptr);
  auto* resume = Find("ResumeButton")->GetComponent<Button>();
  // A quarter second falls inside the opening, when the scale is already above zero but the
  // buttons are still off. By 0.6 s both have settled.
  session.Advance(0.25f);
  EXPECT_FALSE(resume->interactable);
  float mid = panel->transform().localScale().x;
  EXPECT_GT(mid, 0.f);
  session.Advance(0.35f);
  EXPECT_TRUE(resume->interactable);
  EXPECT_NEAR(panel->transform().localScale().x, 1, 1e-3);
  ASSERT_TRUE(session.Press("ResumeButton"));
  EXPECT_TRUE(Shown("PausePanel")) << "the continuation waits for the close";
  session.Advance(0.35f);
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(GamePlayTest, TimerTutorialHoldsLevelOneUntilItsButton) {
  Begin(/*timerTutorial=*/true);
  Place(kPair);
  EXPECT_TRUE(InputLock::Held());
  session.Advance(0.3f);
  EXPECT_TRUE(Shown("FocusDim"));
  // The same drag succeeds after the button press, so it is the lock that refuses it here and not
  // the move itself.
  EXPECT_FALSE(session.Drag(1, 0, 0, 2).pickedUp);
  ASSERT_TRUE(session.Press("LevelTimeMain"));
  EXPECT_EQ(Prefs::GetInt("gamePlayTimer"), 1);
  EXPECT_FALSE(InputLock::Held());
  EXPECT_TRUE(session.Drag(1, 0, 0, 2).moved);
  // Seen once: the next level 1 goes straight on.
  Place(kPair);
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(GamePlayTest, AddTimeGivesSixtySecondsAndRestartsTheTimerAtTheEndOfTheBadge) {
  Begin();
  Place(kPair, 30);
  gm()->TimerAddAnimation();
  EXPECT_TRUE(InputLock::HeldBy(InputHolder::kAddTime)) << "the board waits for the badge";
  EXPECT_TRUE(Shown("AddTimer"));
  session.Advance(1.5f);
  // The timer has not been started, so the clock stands at exactly 30 while the badge plays.
  EXPECT_FLOAT_EQ(gm()->clock->currentTime, 30);
  // The badge has to end between 1.5 and 2 s after the call.
  ASSERT_TRUE(session.AdvanceUntil([&] { return !Shown("AddTimer"); }, 0.5f));
  // 30 + 60 gives 90; the tolerance covers up to three frames of a timer that is already running
  // again.
  EXPECT_NEAR(gm()->clock->currentTime, 90, 0.05f);
  EXPECT_TRUE(gm()->startTimer);
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(GamePlayTest, CurtainPlaysItsAnimationStatesAndCoversItsItems) {
  Begin();
  Place(
      R"([{"position":[-1.6,0],"isFrameCurtain":true,"isDefaultCurtainClose":true,"layers":[["apple","pear",null]]},
            {"position":[1.6,0],"layers":[["corn",null,null]]}])");
  FrameMatch3* f = session.frame(0);
  EXPECT_EQ(f->FrameCurtainAnimator->GetCurrentStateName(), "CurtainClose");
  // Each completed move flips the curtain: this one opens it and the next one closes it. The corn
  // stays on its own shelf, so nothing under the curtain is touched.
  ASSERT_TRUE(session.Drag(1, 0, 1, 1).moved);
  EXPECT_EQ(f->FrameCurtainAnimator->GetCurrentStateName(), "CurtainOpen");
  EXPECT_TRUE(f->isCurtainOpen);
  ASSERT_TRUE(session.Drag(1, 1, 1, 2).moved);
  EXPECT_EQ(f->FrameCurtainAnimator->GetCurrentStateName(), "CurtainClose");
  session.Advance(0.4f);
  // Closed: the drapes cover the whole shelf (both at full width).
  for (const char* side : {"DrapeLeft", "DrapeRight"}) {
    Transform* d = f->FrameCurtain->transform().Find(side);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->gameObject().activeSelf());
    EXPECT_NEAR(d->localScale().x, 1, 1e-3);
  }
}

TEST_F(GamePlayTest, CameraKeepsTheBoardWidthWhenTheWindowIsResized) {
  Begin();
  Place(kPair);
  Camera* cam = Camera::main();
  EXPECT_NEAR(cam->worldWidth(), 6.4f, 1e-3);
  // 720 by 1280 has the same ratio as 540 by 960, 0.5625, so the world width must not change with
  // the pixel count.
  Screen::SetSize(720, 1280);
  session.Step(1);
  EXPECT_NEAR(cam->worldWidth(), 6.4f, 1e-3);
  // 900 / 1200 is 0.75. The camera takes up a new size in an update, hence the step before the
  // check.
  Screen::SetSize(900, 1200);  // wider than 0.6: the tablet width
  session.Step(1);
  EXPECT_NEAR(cam->worldWidth(), 8.f, 1e-3);
  // The size is set through a static call, so it is put back by hand for whatever runs next.
  Screen::SetSize(540, 960);
}

TEST_F(GamePlayTest, ALevelStartsWithItsOwnLabelAndProgressNotTheLastLevels) {
  Begin();
  // Win a level of one triple: its pill ends at "3 / 3".
  Place(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
            {"position":[1.6,0],"layers":[["apple",null,null]]}])");
  session.Advance(0.6f);
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  session.Advance(1.f);
  ASSERT_EQ(gm()->coutText->text, "3 / 3");
  // The next level, number 11: label and pill are this level's from its first update on.
  Prefs::SetInt("CurrentLevel", 11);
  Place(kPair);
  // No frame has run since Place, so label and pill must be right as soon as the level is set up.
  EXPECT_EQ(gm()->levelText->text, "Lv. 11");
  // The total counts items, including the covered layer: five on the first shelf and two on the
  // second.
  EXPECT_EQ(gm()->coutText->text, "0 / 7");
  // The wait gives anything left over from the won level time to overwrite the pill, which must
  // not happen.
  session.Advance(0.6f);
  EXPECT_EQ(gm()->coutText->text, "0 / 7");
}
