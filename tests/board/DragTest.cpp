// Pick-up, release, drop-target search, glide and landing.
#include "support/BoardHarness.h"

using namespace sw;

namespace {
// Positions are compared in the plane; depth is dropped.
Vector2 P(ItemDropSlot* s) { return s->transform().position().xy(); }
Vector2 P(ItemReferance* i) { return i->transform().position().xy(); }
}  // namespace

// Two frames side by side; frame 1 has one free slot (column 2).
constexpr const char* kTwoFrames = R"([
  {"position":[-1.6,0],"layers":[["apple","pear",null],["kiwi","kiwi","kiwi"]]},
  {"position":[1.6,0],"layers":[["lemon","corn",null]]},
  {"position":[0,2],"layers":[["egg","egg","egg"]]}])";

// One release point and the slot the item must end in.
struct ReleaseCase {
  const char* name;
  // These two and the nudge give the point of release, which need not be the slot the item ends
  // in.
  int frame, column;        // where the item is released, as a slot
  Vector2 nudge;            // offset from that slot
  // With endFrame at -1 the item is expected in its home slot, frame 0 column 0, and endColumn
  // isn't read.
  int endFrame, endColumn;  // where the item belongs afterwards (-1: back where it was)
};
// BoardTest is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ReleaseTest : public BoardTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, ReleaseFindsTheSlotTheRulesName) {
  ReleaseCase k = GetParam();
  PlaceFrames(kTwoFrames);
  ItemReferance* apple = session.FrontItem(0, 0);
  // Runs the whole gesture, from the press on the apple to the end of its glide, so the checks
  // below see the board at rest.
  auto out = session.DragWorld(P(apple), P(S(k.frame, k.column)) + k.nudge);
  ASSERT_TRUE(out.pickedUp);
  ASSERT_TRUE(out.landed);
  ItemDropSlot* expected = k.endFrame < 0 ? S(0, 0) : S(k.endFrame, k.endColumn);
  // The item keeps the slot's game object and not the slot component, hence the address of
  // gameObject().
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &expected->gameObject()) << k.name;
  EXPECT_NEAR(Vector2::Distance(P(apple), P(expected)), 0, 0.08f) << k.name;
  // The link runs both ways: the item names its slot and the slot names its item. Checking one
  // side alone would miss a half-finished move.
  EXPECT_EQ(expected->item.get(), apple) << k.name;
  // The drag state is shared by the whole board, so it must be cleared whether the item landed in
  // a new slot or went home.
  EXPECT_FALSE(DragAndDropObject::Current()->isDragging);
  EXPECT_FALSE(DragAndDropObject::Current()->dropTargetSlot);
  EXPECT_EQ(apple->GetComponent<SpriteRenderer>()->sortingOrder, 12);
}

// Three cases end at home for different reasons: "own slot" is let go where it started, "full
// frame" is over three eggs with no free column, and "nothing near" is 1.2 above a free slot, out
// of reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"own slot", 0, 0, {0.05f, 0}, -1, 0}, ReleaseCase{"empty slot", 1, 2, {0.1f, 0.1f}, 1, 2},
        // Over an occupied slot of a frame with one free slot: that free slot, in another column.
        ReleaseCase{"occupied slot", 1, 0, {0, 0}, 1, 2}, ReleaseCase{"full frame", 2, 1, {0, 0}, -1, 0},
        ReleaseCase{"nothing near", 1, 2, {0, 1.2f}, -1, 0},
        ReleaseCase{"own frame, free column", 0, 2, {0, 0.2f}, 0, 2}),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in a parameter name, so each other
      // character becomes an underscore: "own frame, free column" turns into
      // own_frame__free_column. The names must still differ after that.
      std::string n = info.param.name;
      for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(BoardTest, WideRadiusIgnoresOwnFrameSlotsFromAfarButNotOtherFrames) {
  // Radius 0.6: 0.5 from a slot is within reach, but not for a slot of the item's own frame.
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple",null,null]]},
                  {"position":[1.6,0],"layers":[[null,null,null]]}])",
              R"("LevelData":{"Level_Complete_Time_Second":100},)");
  // The radius belongs to the item being dragged, so setting it on the apple is enough.
  for (auto* ir : {session.FrontItem(0, 0)}) ir->dragAndDrop->DropRadius = 0.6f;
  ItemReferance* apple = session.FrontItem(0, 0);
  // Released 0.5 above a free slot of its own frame. The drag still counts as landed, because a
  // glide home ends in a landing too; the slot checked below tells the two apart.
  auto own = session.DragWorld(P(apple), P(S(0, 2)) + Vector2{0, 0.5f});
  ASSERT_TRUE(own.landed);
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &S(0, 0)->gameObject());
  // The same 0.5 offset, now over another frame, is accepted. This drag starts from wherever the
  // first one left the apple.
  auto other = session.DragWorld(P(apple), P(S(1, 1)) + Vector2{0, 0.5f});
  ASSERT_TRUE(other.landed);
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &S(1, 1)->gameObject());
}

TEST_F(BoardTest, FirstSlotInRegistryOrderWinsNotTheNearest) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[[null,null,null]]},
                  {"position":[1.6,0],"layers":[["apple",null,null]]}])");
  ItemReferance* apple = session.FrontItem(1, 0);
  // The release point is 0.6 of a slot spacing from column 0 and 0.4 from column 1. The radius has
  // to cover the longer distance, so that both slots are in reach and the order in the registry
  // decides.
  apple->dragAndDrop->DropRadius = 0.5f;
  // Between columns 0 and 1 of frame 0, nearer column 1.
  Vector2 at = P(S(0, 0)) * 0.4f + P(S(0, 1)) * 0.6f;
  auto out = session.DragWorld(P(apple), at);
  ASSERT_TRUE(out.landed);
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &S(0, 0)->gameObject());
}

TEST_F(BoardTest, BlockedFrameTakesNothingAndItsItemsCannotBeLifted) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple",null,null]]},
                  {"position":[1.6,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["pear",null,null]]}])");
  ItemReferance* apple = session.FrontItem(0, 0);
  // Column 1 of the blocked frame holds no item, so it is the lock that turns the apple away and
  // not a lack of room.
  auto out = session.DragWorld(P(apple), P(S(1, 1)));
  ASSERT_TRUE(out.landed);
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &S(0, 0)->gameObject());
  EXPECT_FALSE(session.Drag(1, 0, 0, 1).pickedUp);
  EXPECT_FALSE(DragAndDropObject::Current()->isDragging);
}

// The apple is the whole front row. Its old column empties during the move, but the row doesn't
// count as used up, so the pears must stay behind.
TEST_F(BoardTest, MovingWithinOwnFrameMovesTheLayerEntryWithoutAdvancing) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple",null,null],["pear","pear","pear"]]}])");
  ItemReferance* apple = session.FrontItem(0, 0);
  ASSERT_TRUE(session.Drag(0, 0, 0, 2).moved);
  // A layer's entries are indexed by column, so the entry has to go from index 0 to index 2
  // together with the slot.
  auto& layer0 = F(0)->frameItemList->itemStack[0].item;
  EXPECT_FALSE(layer0[0]);
  EXPECT_EQ(layer0[2].get(), apple);
  EXPECT_EQ(F(0)->frameItemList->itemStackLayerIndex, 0);
  // The slot flags must follow the entry, or the drop search would refuse column 0 and offer the
  // occupied column 2.
  EXPECT_TRUE(S(0, 0)->isSlotEmpty);
  EXPECT_FALSE(S(0, 2)->isSlotEmpty);
}

TEST_F(BoardTest, PickUpRaisesTheItemStartsTheTimerAndGivesFeedback) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple",{"isHiddenItem":true,"mask":"pear"},null]]}])");
  EXPECT_FALSE(GameManager::Current()->startTimer);
  session.Advance(1.f);
  EXPECT_FLOAT_EQ(GameManager::Current()->clock->currentTime, 120);  // the clock waits for the first pick-up
  // A hidden item is drawn with a sprite and a mask, so it shows that both change order together.
  ItemReferance* hidden = session.FrontItem(0, 1);
  session.PointerDown(P(hidden));
  session.Step(2);
  EXPECT_TRUE(hidden->dragAndDrop->Held());
  EXPECT_TRUE(GameManager::Current()->startTimer);
  // 51 puts the held item above the resting front row, which is at 12.
  EXPECT_EQ(hidden->GetComponent<SpriteRenderer>()->sortingOrder, 51);
  EXPECT_EQ(hidden->spriteMask->frontSortingOrder, 51);
  // Comparing the whole list also fails if one pick-up gives its sound or vibration twice.
  EXPECT_EQ(session.sounds, std::vector<std::string>{"objectTap"});
  EXPECT_EQ(session.vibrations, std::vector<int>{35});
  // A second item cannot be lifted while one is held.
  EXPECT_FALSE(session.FrontItem(0, 0)->dragAndDrop->Held());
  session.PointerUp(P(hidden));
  session.Advance(1.f);
  EXPECT_EQ(hidden->GetComponent<SpriteRenderer>()->sortingOrder, 12);
  EXPECT_EQ(hidden->spriteMask->frontSortingOrder, 12);
  // The clock kept running after the release: putting the item down doesn't pause it.
  EXPECT_LT(GameManager::Current()->clock->currentTime, 120);
}

TEST_F(BoardTest, OnboardingLevelDrawsTheHeldItemAt103) {
  PlaceFrames(R"([{"position":[0,0],"layers":[[{"isHiddenItem":true,"mask":"pear"},null,null]]}])");
  // Set before the press, since the pick-up is what chooses the drawing order: 103 here and 51 on
  // other levels.
  GameManager::Current()->isLevelOnBording = true;
  ItemReferance* hidden = session.FrontItem(0, 0);
  session.PointerDown(P(hidden));
  session.Step(1);
  EXPECT_EQ(hidden->GetComponent<SpriteRenderer>()->sortingOrder, 103);
  session.PointerUp(P(hidden));
}

TEST_F(BoardTest, SecondFingerForcesTheRelease) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple",null,null]]},{"position":[1.6,0],"layers":[[null,null,null]]}])");
  ItemReferance* apple = session.FrontItem(0, 0);
  session.PointerDown(P(apple));
  session.Step(1);
  session.PointerMove(P(S(1, 1)));
  session.Step(3);
  // Pointer 7 goes down while the first finger is still on the apple. That alone must end the
  // hold, before either finger is lifted.
  session.PointerDown(P(S(1, 1)), 7);
  session.Step(1);
  EXPECT_FALSE(apple->dragAndDrop->Held());
  // Both fingers come up after the forced release. Neither may disturb the glide, and the apple
  // still lands in the slot it was over.
  session.PointerUp(P(S(1, 1)), 7);
  session.PointerUp(P(S(1, 1)));
  session.Advance(1.f);
  EXPECT_EQ(S(1, 1)->item.get(), apple);
}

TEST_F(BoardTest, InputLockRefusesPickUp) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple",null,null]]}])");
  InputLock::Take(InputHolder::kPause);
  // The same move on the same kind of row succeeds in other tests, so the refusal here comes from
  // the lock.
  EXPECT_FALSE(session.Drag(0, 0, 0, 2).pickedUp);
}

TEST_F(BoardTest, TimeRunningOutSendsTheHeldItemBackAndFails) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple",null,null]]},{"position":[1.6,0],"layers":[[null,null,null]]}])",
      R"("LevelData":{"Level_Complete_Time_Second":2},)");
  ItemReferance* apple = session.FrontItem(0, 0);
  session.PointerDown(P(apple));
  session.Step(1);
  session.PointerMove(P(S(1, 1)));
  // 1.2 s of the 2 s leaves about 0.8 s, inside that window. The finger is still down, so the
  // release is the board's doing.
  session.Advance(1.2f);  // between 1 s and 0.5 s left: held items are released
  EXPECT_FALSE(apple->dragAndDrop->Held());
  // About 1.7 s have now run. The level is lost with some 0.3 s still on the clock, so the result
  // doesn't wait for zero.
  session.Advance(0.5f);
  EXPECT_EQ(GameManager::Current()->result->Outcome(), "time");
  EXPECT_TRUE(InputLock::Held());
  // The finger was over a free slot when time ran short, yet the item goes home: this release
  // isn't a drop.
  EXPECT_EQ(apple->dragAndDrop->itemPlacedSlot.get(), &S(0, 0)->gameObject());
  EXPECT_NEAR(Vector2::Distance(P(apple), P(S(0, 0))), 0, 0.01f);
  // Exactly one event, so the failure isn't reported twice. The assert also guards the index on
  // the next line.
  ASSERT_EQ(session.events.size(), 1u);
  EXPECT_EQ(session.events[0].first, "Level_Failed");
  session.PointerUp(P(S(1, 1)));
}

TEST_F(BoardTest, PointerStatesRunFromPressToGlideAndBackToIdle) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple","pear",null]]},{"position":[1.6,0],"layers":[[null,null,null]]}])");
  // Lets the items finish popping in, so that each starts out Idle.
  session.Advance(1.f);
  struct Case {
    const char* name;
    bool overSlot;       // released over the empty slot of the other frame
    PointerState glide;  // the state right after the release
  };
  for (Case c : {Case{"into a slot", true, PointerState::Gliding},
                 Case{"back home", false, PointerState::Returning}}) {
    ItemReferance* apple = session.FrontItem(0, 0);
    ASSERT_NE(apple, nullptr) << c.name;
    DragAndDrop* d = apple->dragAndDrop.get();
    ASSERT_EQ(d->pointerState(), PointerState::Idle) << c.name;
    Vector2 from = P(apple);
    session.PointerDown(from);
    session.Step(1);
    EXPECT_EQ(d->pointerState(), PointerState::Pressed) << c.name << ": the finger has not moved yet";
    // The second case lets go 2.5 below home, where no slot is in reach.
    Vector2 to = c.overSlot ? P(S(1, 1)) : Vector2{from.x, from.y - 2.5f};
    session.PointerMove(to);
    session.Step(1);
    EXPECT_EQ(d->pointerState(), PointerState::Dragging) << c.name;
    session.PointerUp(to);  // let go while the item is still on its way to the finger
    session.Step(1);
    EXPECT_EQ(d->pointerState(), c.glide) << c.name;
    EXPECT_FALSE(d->Held()) << c.name;
    // Called directly, past the pointer handling, so the refusal has to come from the item's own
    // state.
    d->PickUp();  // a moving item takes no press
    EXPECT_EQ(d->pointerState(), c.glide) << c.name;
    // Waits for the end of the glide, with 2 as the limit. If the item doesn't come to rest, the
    // test stops here, since the next case needs it Idle.
    ASSERT_TRUE(session.AdvanceUntil([&] { return d->pointerState() == PointerState::Idle; }, 2)) << c.name;
    EXPECT_EQ(d->itemPlacedSlot.get(), &(c.overSlot ? S(1, 1) : S(0, 0))->gameObject()) << c.name;
    if (c.overSlot) {
      // Home again for the next case.
      ASSERT_TRUE(session.Drag(1, 1, 0, 0).moved);
    }
  }
}

TEST_F(BoardTest, ACancelledHoldReturnsAndThenTakesPressesAgain) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple",null,null]]}])");
  session.Advance(1.f);
  ItemReferance* apple = session.FrontItem(0, 0);
  DragAndDrop* d = apple->dragAndDrop.get();
  session.PointerDown(P(apple));
  session.PointerMove(P(apple) + Vector2{0, 1.5f});
  session.Step(2);
  ASSERT_EQ(d->pointerState(), PointerState::Dragging);
  // Ends the hold from the board's side while the pointer is still down, so the item has to start
  // home without a release.
  d->StopMoving();  // the clock ran out under the finger
  EXPECT_EQ(d->pointerState(), PointerState::Returning);
  session.PointerUp(P(apple));
  session.Step(1);
  EXPECT_EQ(d->pointerState(), PointerState::Returning) << "the release of a cancelled hold does nothing";
  ASSERT_TRUE(session.AdvanceUntil([&] { return d->pointerState() == PointerState::Idle; }, 2));
  EXPECT_NEAR(Vector2::Distance(P(apple), P(S(0, 0))), 0, 0.01f);
  // A leftover from the cancelled hold would make this pick-up fail.
  EXPECT_TRUE(session.Drag(0, 0, 0, 2).moved);
}
