// The onboarding tutorial on the gameplay scene: the dimmed board, the hand that shows the first move,
// the lock on every other item until the first match, and the end of the overlay with the level.
#include <gtest/gtest.h>

#include "board/DragAndDrop.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemReferance.h"
#include "content/levels/BuiltInLevels.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"
#include "scenes/GamePlayScene.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"
#include "support/GamePlayFixture.h"

using namespace sw;

class OnBordingTest : public GamePlayFixture {
 protected:
  // The onboarding level with this index, played as a player at that point of the onboarding.
  void PlaceOnboarding(int index) {
    BeginGamePlay();
    LevelManager::instance->onBordingLevelIndex = 3;
    Prefs::SetInt("isOnBordingLevel", index);
    std::string error;
    ASSERT_TRUE(session.PlaceText(BuiltInLevels::OnBordingLevelTexts()[static_cast<size_t>(index)],
                                  "onboarding.json", &error))
        << error;
  }
  OnBording* ob() { return OnBording::Current(); }
  Vector3 SlotPos(int frame, int column) {
    return session.frame(frame)->frameSlot[static_cast<size_t>(column)]->transform().position();
  }
  static float Dist(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
  float OverlayAlpha() {
    GameObject* o = ob()->blackOverlay.get();
    return o && o->activeInHierarchy() ? o->GetComponent<SpriteRenderer>()->color.a : 0.f;
  }
  // The hand comes after the overlay's fade and the half-second pause of the guidance step.
  bool WaitForHand() {
    return session.AdvanceUntil([&] { return static_cast<bool>(ob()->handObject); }, 2);
  }
};

TEST_F(OnBordingTest, TheHandShowsTheFirstMoveOnlyThatItemMovesAndTheLevelEndsTheOverlay) {
  PlaceOnboarding(0);
  EXPECT_TRUE(InputLock::Held()) << "held until the guidance starts";
  ASSERT_TRUE(WaitForHand());
  EXPECT_FALSE(InputLock::Held());
  EXPECT_NEAR(OverlayAlpha(), OnBording::kOverlayAlpha, 1e-3);
  ASSERT_FALSE(ob()->hudToDim.empty());
  EXPECT_FLOAT_EQ(ob()->hudToDim[0]->GetComponent<CanvasGroup>()->alpha, OnBording::kDimmedHudAlpha)
      << "the booster bar dims too";
  EXPECT_EQ(session.frame(0)->GetComponent<SpriteRenderer>()->sortingOrder, OnBording::kFrameOrder);
  EXPECT_EQ(session.FrontItem(0, 0)->Order(), OnBording::kItemOrder) << "goods drawn above the overlay";
  EXPECT_LT(Dist(ob()->handObject->transform().position(), SlotPos(0, 1)), 0.05f) << "starts on the item";
  EXPECT_LT(Dist(ob()->FromPosition, SlotPos(1, 1)), 1e-4f);
  // The hand travels to the target slot and comes back, again and again.
  ASSERT_TRUE(session.AdvanceUntil(
      [&] {
        return ob()->handObject && Dist(ob()->handObject->transform().position(), SlotPos(1, 1)) < 0.05f;
      },
      2.5f));
  ASSERT_TRUE(session.AdvanceUntil(
      [&] {
        return ob()->handObject && Dist(ob()->handObject->transform().position(), SlotPos(0, 1)) < 0.05f;
      },
      2.5f));
  // Every other item refuses to move.
  EXPECT_FALSE(session.Drag(0, 0, 2, 0).pickedUp);
  EXPECT_FALSE(session.Drag(1, 0, 2, 0).pickedUp);
  // The guided move makes the first match: the hand goes and everything is free.
  ASSERT_TRUE(session.Drag(0, 1, 1, 1).moved);
  session.Advance(1.2f);
  EXPECT_FALSE(ob()->handObject) << "no hand after the first match";
  EXPECT_EQ(ob()->callLevel1Count, 1);
  EXPECT_TRUE(ob()->isTutorialActive) << "the overlay stays until the level is won";
  ASSERT_TRUE(session.Drag(0, 0, 2, 0).moved);
  session.Advance(0.3f);
  ASSERT_TRUE(session.Drag(0, 2, 2, 2).moved);
  ASSERT_TRUE(session.AdvanceUntil([&] { return session.Won(); }, 3));
  session.Advance(0.8f);
  EXPECT_FALSE(ob()->isTutorialActive);
  EXPECT_FALSE(ob()->handObject) << "the last match places no new hand";
  EXPECT_EQ(OverlayAlpha(), 0.f);
  EXPECT_FLOAT_EQ(ob()->hudToDim[0]->GetComponent<CanvasGroup>()->alpha, 1);
}

// The stored progress decides which item of frame 0 is guided and how high the message stands:
// column 1 for the indices 0 and 1, column 2 and a lower message for index 2.
TEST_F(OnBordingTest, TheGuidedSlotAndTheMessageHeightFollowTheOnboardingProgress) {
  struct Case {
    int index, column;
    float msgY;
  } cases[] = {{0, 1, -1.f}, {1, 1, -1.f}, {2, 2, -2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PlaceOnboarding(c.index);
    ASSERT_TRUE(WaitForHand());
    EXPECT_LT(Dist(ob()->ToPosition, SlotPos(0, c.column)), 1e-4f);
    EXPECT_NEAR(ob()->msgObject->transform().position().y, c.msgY, 1e-4f);
    EXPECT_NEAR(ob()->msgObject->alpha, 1, 1e-3);
    ASSERT_TRUE(ob()->guidedItem());
    EXPECT_FALSE(ob()->guidedItem()->isLocked);
    EXPECT_EQ(ob()->guidedItem()->item(), session.FrontItem(0, c.column));
    // The guided move is the one that matches.
    ASSERT_TRUE(session.Drag(0, c.column, 1, 1).moved);
    ASSERT_TRUE(session.AdvanceUntil([&] { return ob()->callLevel1Count == 1; }, 1));
    // Each turn begins its own session, so this one is ended here; `TearDown` then calls `End`
    // once more after the last turn.
    session.End();
  }
}

// The three onboarding levels teach three things, each with its own line: the drag, the layer
// behind, the clock.
TEST_F(OnBordingTest, EachOnboardingLevelShowsItsOwnLine) {
  const char* keys[] = {"tutorial_drag", "tutorial_layer", "tutorial_clock"};
  std::vector<std::string> shown;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    PlaceOnboarding(index);
    ASSERT_TRUE(WaitForHand());
    ASSERT_TRUE(ob()->msgText);
    Text* line = ob()->msgText->gameObject().GetComponent<Text>();
    ASSERT_TRUE(line);
    std::string expected = LocalizationManager::TextOr(keys[index], "");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(line->text, expected);
    shown.push_back(line->text);
    session.End();
  }
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_NE(shown[1], shown[2]);
  EXPECT_NE(shown[0], shown[2]);
}

TEST_F(OnBordingTest, MovingTheGuidedItemElsewhereStartsTheHandOverFromItsNewSlot) {
  PlaceOnboarding(0);
  ASSERT_TRUE(WaitForHand());
  ASSERT_TRUE(session.Drag(0, 1, 2, 0).moved) << "the guided item may go to another empty slot";
  session.Advance(0.2f);
  ASSERT_TRUE(ob()->handObject) << "no match yet: the guidance goes on";
  // The hand's start follows the item to its new slot, while the target (1, 1) stays the same.
  EXPECT_LT(Dist(ob()->ToPosition, SlotPos(2, 0)), 1e-4f);
  EXPECT_LT(Dist(ob()->handObject->transform().position(), SlotPos(2, 0)), 0.05f);
  EXPECT_LT(Dist(ob()->FromPosition, SlotPos(1, 1)), 1e-4f) << "the target stays";
  // The drag goes to slot (0, 1), which the guided item has just left, so only the lock can refuse
  // it. The last line repeats the same drag after the match and expects it to work.
  EXPECT_FALSE(session.Drag(0, 0, 0, 1).pickedUp) << "the others are still locked";
  ASSERT_TRUE(session.Drag(2, 0, 1, 1).moved);
  ASSERT_TRUE(session.AdvanceUntil([&] { return ob()->callLevel1Count == 1; }, 1));
  session.Advance(0.8f);
  EXPECT_FALSE(ob()->handObject);
  EXPECT_TRUE(session.Drag(0, 0, 0, 1).moved);
}

// `Begin` marks the timer tutorial as seen for the bare board, overwriting the player's own value.
// `BeginGame` must bring that value back, including the case where there was none, so that a new
// player gets the tutorial.
TEST_F(OnBordingTest, TheGameShowsTheTimerTutorialToAPlayerWhoHasNotSeenItWhateverTheBoardSessionSkipped) {
  struct Case {
    int stored;  // -1: a new player
    bool present;
    int after;
  } cases[] = {{-1, false, 0}, {0, true, 0}, {1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Removes what the previous case left, so that -1 really means a player with nothing stored.
    Prefs::DeleteKey("gamePlayTimer");
    if (c.stored >= 0) Prefs::SetInt("gamePlayTimer", c.stored);
    session.Begin();
    EXPECT_EQ(Prefs::GetInt("gamePlayTimer"), 1) << "the bare board skips it";
    GamePlayRuntime::Options o;
    session.BeginGame(o, 1);
    // A missing key and a stored 0 both read as 0, so only this check tells a new player from one
    // with a stored 0.
    EXPECT_EQ(Prefs::HasKey("gamePlayTimer"), c.present);
    EXPECT_EQ(Prefs::GetInt("gamePlayTimer"), c.after);
    session.End();
  }
}

// A press on the dimmed screen, away from the goods, shows the move again from its start; a press
// on the guided item is a pick-up as before.
TEST_F(OnBordingTest, APressOnTheDimmedScreenShowsTheMoveAgain) {
  PlaceOnboarding(0);
  ASSERT_TRUE(WaitForHand());
  // Let the hand set off towards the target slot.
  ASSERT_TRUE(session.AdvanceUntil(
      [&] { return Dist(ob()->handObject->transform().position(), SlotPos(0, 1)) > 0.5f; }, 2.5f));
  Vector3 empty = SlotPos(1, 1);
  empty.y -= 3.0f;  // below the shelves: only the overlay is there
  EXPECT_EQ(Input::HitTest(session.WorldToScreen(empty.xy())), ob()->blackOverlay.get());
  session.PointerDown(empty.xy());
  session.Step(1);
  session.PointerUp(empty.xy());
  session.Step(1);
  EXPECT_LT(Dist(ob()->handObject->transform().position(), SlotPos(0, 1)), 0.05f)
      << "the hand is back on the item, pressing";
  // The goods are above the overlay: the guided move still works.
  ASSERT_TRUE(session.Drag(0, 1, 1, 1).moved);
}
