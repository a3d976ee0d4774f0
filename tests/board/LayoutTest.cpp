// Frame start and layout: first view, waiting layer, offsets, slot availability, blocking.
#include "support/BoardHarness.h"

using namespace sw;

namespace {
float Y(ItemReferance* ir) { return ir->transform().position().y; }
// Reads the stack directly, so it also reaches rows that are waiting or hidden behind the front
// one. An empty position gives null.
ItemReferance* Entry(FrameMatch3* f, int layer, int column) {
  return f->frameItemList->itemStack[layer].item[column].get();
}
}  // namespace

// Of the four layers, 0 is empty, 1 sits in the slots, 2 waits visibly behind it and 3 is hidden.
TEST_F(BoardTest, EmptyFrontLayerLetsTheFirstFilledLayerSitInTheSlots) {
  PlaceFrames(
      R"([{"position":[0,0],"layers":[[null,null,null],["apple","pear","kiwi"],["apple","pear","kiwi"],
                                                 ["apple","pear","kiwi"]]}])");
  FrameMatch3* f = F(0);
  // The slots of a frame share one height, so column 0 serves for all three.
  float slotY = S(0, 0)->transform().position().y;
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(session.FrontItem(0, c), Entry(f, 1, c));
    EXPECT_NEAR(Y(Entry(f, 1, c)), slotY, 1e-4);
    // Every layer behind sits at the same single offset, not a growing one.
    for (int l : {2, 3}) EXPECT_NEAR(Y(Entry(f, l, c)), slotY + BoardTheme::kBackRowRise, 1e-4);
  }
  // The index stands just before the waiting layer: layer 2 waits, so it reads 1.
  EXPECT_EQ(f->frameItemList->itemStackLayerIndex, 1);
  EXPECT_TRUE(Entry(f, 2, 0)->gameObject().activeSelf());   // waiting layer shown
  EXPECT_FALSE(Entry(f, 3, 0)->gameObject().activeSelf());  // deeper layer hidden
  // Once the items have popped in, the front row is at full size and the waiting row small.
  session.Advance(0.8f);
  for (int c = 0; c < 3; ++c) {
    // The two rows differ in size as well as in height, and the size is reached when the pop-in
    // ends, hence the wait before this loop.
    EXPECT_NEAR(Entry(f, 1, c)->transform().localScale().x, 1, 1e-4);
    EXPECT_NEAR(Entry(f, 2, c)->transform().localScale().x, BoardTheme::kBackScale, 1e-4);
    EXPECT_NEAR(Entry(f, 2, c)->transform().localScale().y, BoardTheme::kBackScale, 1e-4);
  }
}

TEST_F(BoardTest, EmptyLayersBehindTheFrontRowAreSteppedOver) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"],[null,null,null],[null,null,null],
                                                 ["apple","pear","kiwi"]]}])");
  FrameMatch3* f = F(0);
  // Layers 1 and 2 are empty and layer 3 waits, so the index goes to 2, the last layer stepped
  // over, although layer 0 is still in front.
  EXPECT_EQ(f->frameItemList->itemStackLayerIndex, 2);
  ItemReferance* waiting = Entry(f, 3, 1);
  // The waiting row is visible but takes no touch, so a press on it can't lift an item out of
  // turn.
  EXPECT_TRUE(waiting->gameObject().activeSelf());
  EXPECT_FALSE(waiting->TouchOn());
  EXPECT_FALSE(waiting->dragAndDrop->isShowOnFrame);
  auto* r = waiting->GetComponent<SpriteRenderer>();
  // One below the front row's 12, so the waiting row is drawn behind it.
  EXPECT_EQ(r->sortingOrder, 11);
  EXPECT_EQ(r->color, GameManager::Current()->stackItemColor);
  // If the stack colour were white, the check above would pass without any tint; this rules that
  // out.
  EXPECT_NE(r->color, Color::white());
  ItemReferance* front = session.FrontItem(0, 1);
  EXPECT_TRUE(front->TouchOn());
  EXPECT_EQ(front->GetComponent<SpriteRenderer>()->sortingOrder, 12);
  EXPECT_EQ(front->GetComponent<SpriteRenderer>()->color, Color::white());
}

TEST_F(BoardTest, SlotsOfEmptyColumnsStayAvailableAndRegistryIndexesFollowFrameOrder) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple",null,"pear"]]},
                  {"position":[1.6,0],"layers":[[null,"apple",null]]}])");
  EXPECT_FALSE(S(0, 0)->isSlotEmpty);
  EXPECT_TRUE(S(0, 1)->isSlotEmpty);
  EXPECT_FALSE(S(0, 2)->isSlotEmpty);
  EXPECT_TRUE(S(1, 0)->isSlotEmpty);
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      // Three slots to a frame, numbered in frame order: frame 1, column 1 is 1 * 3 + 1 = 4, the
      // index its apple must carry below.
      EXPECT_EQ(S(f, c)->slotIndex, f * 3 + c);
      EXPECT_EQ(S(f, c)->parentSlotIndex, c);
    }
  EXPECT_EQ(session.FrontItem(1, 1)->dragAndDrop->currentSlotIndex, 4);
  EXPECT_EQ(DragAndDropObject::Current()->DropTarget.size(), 6u);
}

TEST_F(BoardTest, FrameWithoutStackRegistersNoSlotsAndStackWithoutLayersRegistersSlots) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":null},{"position":[1.6,0],"layers":[]},
                  {"position":[0,2],"layers":[["apple","apple","apple"]]}])");
  auto& targets = DragAndDropObject::Current()->DropTarget;
  // The frame with null layers adds nothing, while the one with an empty list adds its three
  // slots. Asserted because the indexes below need the entries to exist.
  ASSERT_EQ(targets.size(), 6u);
  // Frame 0 leaves no gap: frame 1 starts at 0 and frame 2 at 3.
  EXPECT_EQ(targets[0].get(), S(1, 0));
  EXPECT_EQ(targets[3].get(), S(2, 0));
}

TEST_F(BoardTest, BlockedFrameLocksItsItemsAndEverySlot) {
  PlaceFrames(
      R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":2,"layers":[["apple",null,"pear"]]}])");
  // Column 1 holds no item and still reads as taken. That is how a blocked frame keeps its free
  // columns out of use.
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(S(0, c)->isSlotEmpty);
  EXPECT_TRUE(session.FrontItem(0, 0)->dragAndDrop->isLocked);
  // Called directly, without the two matches the lock would need in play.
  F(0)->FrameUnBlocked();
  EXPECT_FALSE(session.FrontItem(0, 0)->dragAndDrop->isLocked);
  // Opening the frame frees the column without an item; the apple's column stays taken.
  EXPECT_TRUE(S(0, 1)->isSlotEmpty);
  EXPECT_FALSE(S(0, 0)->isSlotEmpty);
}

// Identity: by identity sprite name, ordinal and ignoring case; hidden items by their mask.
struct KindCase {
  // Both are pieces of JSON, put into the layer as they are: a plain item brings its own quotes
  // and a hidden item is a whole object.
  const char* a;
  const char* b;
  bool same;
};
class KindTest : public BoardTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, ItemsAreOfOneKindByIdentityName) {
  KindCase k = GetParam();
  // The two items go into columns 0 and 1, and the null in column 2 keeps the row from ever being
  // three of a kind.
  PlaceFrames(std::string(R"([{"position":[0,0],"layers":[[)") + k.a + "," + k.b + ",null]]}]");
  EXPECT_EQ(ItemReferance::SameKind(session.FrontItem(0, 0), session.FrontItem(0, 1)), k.same);
}

// In the gift case both items show a gift, but the hidden one counts as an apple, so they differ.
// The last case shows that a hidden item and a plain one can be of one kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindTest,
    ::testing::Values(KindCase{R"("apple")", R"("APPLE")", true}, KindCase{R"("apple")", R"("pear")", false},
                      KindCase{R"({"isHiddenItem":true,"mask":"apple"})",
                               R"({"isHiddenItem":true,"sprite":"box","mask":"Apple"})", true},
                      KindCase{R"({"isHiddenItem":true,"mask":"apple"})",
                               R"({"isHiddenItem":true,"mask":"pear"})", false},
                      // A hidden item's own picture does not count, only its mask.
                      KindCase{R"({"isHiddenItem":true,"sprite":"gift","mask":"apple"})", R"("gift")", false},
                      KindCase{R"({"isHiddenItem":true,"mask":"apple"})", R"("apple")", true}));

TEST_F(BoardTest, DestroyedItemReadsAsAnEmptyPosition) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  ItemReferance* it = session.FrontItem(0, 0);
  // Destroyed at once and not at the end of the frame, so the checks below already see it gone.
  // Neither the slot nor the stack is cleared by hand: their references have to read as empty by
  // themselves.
  DestroyImmediate(&it->gameObject());
  EXPECT_EQ(S(0, 0)->item.get(), nullptr);
  EXPECT_FALSE(F(0)->frameItemList->itemStack[0].item[0]);
  F(0)->CheckForMatch();  // must not match or crash with a gap
  EXPECT_EQ(GameManager::Current()->combo->comboCount, 0);
}

TEST_F(BoardTest, ShuffleRelayoutTakesAnItemFromAnotherStackIntoThisOne) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple","pear",null]]},{"position":[1.6,0],"layers":[["kiwi",null,null]]}])");
  ItemReferance* pear = session.FrontItem(0, 1);
  // The shuffle empties the registry and the live-item list, then hands frame 1 the pear.
  DragAndDropObject::Current()->DropTarget.clear();
  GameManager::Current()->GoodsItemsObject.clear();
  // For the moment the pear is listed in both stacks. The layout of frame 1 has to take it out of
  // frame 0, or two frames would claim one item.
  F(1)->frameItemList->itemStack[0].item[1] = pear;
  F(1)->SetObjectPosition(true);
  EXPECT_FALSE(F(0)->frameItemList->itemStack[0].item[1]);  // gone from every layer of the other stack
  EXPECT_EQ(pear->transform().parent(), &F(1)->frameItemList->transform());
  EXPECT_EQ(session.FrontItem(1, 1), pear);
  // With the registry emptied, column 1 of frame 1 gets index 1, where the first layout had given
  // it 4.
  EXPECT_EQ(pear->dragAndDrop->currentSlotIndex, 1);  // frame 1 registered first this time
  session.Advance(0.5f);
  EXPECT_NEAR(Vector2::Distance(pear->transform().position().xy(), S(1, 1)->transform().position().xy()), 0,
              1e-3);
}

TEST_F(BoardTest, ShuffleRelayoutPutsEachItemAtItsRowsSize) {
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"],["lemon","banana","grapes"]]}])");
  session.Advance(0.8f);
  FrameMatch3* f = F(0);
  ItemReferance* apple = Entry(f, 0, 0);
  ItemReferance* lemon = Entry(f, 1, 0);
  // The shuffle deals the lemon forward and the apple behind, then lays the stack out again.
  DragAndDropObject::Current()->DropTarget.clear();
  GameManager::Current()->GoodsItemsObject.clear();
  // Only column 0 is exchanged. The lemon has to grow from the waiting size to full size and the
  // apple to shrink, while the other two columns keep their rows.
  std::swap(f->frameItemList->itemStack[0].item[0], f->frameItemList->itemStack[1].item[0]);
  f->SetObjectPosition(true);
  session.Advance(0.8f);
  float slotY = S(0, 0)->transform().position().y;
  EXPECT_NEAR(Y(lemon), slotY, 1e-3);
  EXPECT_NEAR(lemon->transform().localScale().x, 1, 1e-3);
  EXPECT_NEAR(Y(apple), slotY + BoardTheme::kBackRowRise, 1e-3);
  EXPECT_NEAR(apple->transform().localScale().x, BoardTheme::kBackScale, 1e-3);
  EXPECT_NEAR(apple->transform().localScale().y, BoardTheme::kBackScale, 1e-3);
  // Touch follows the new rows as well: the apple gives it up and the lemon gains it.
  EXPECT_FALSE(apple->TouchOn());
  EXPECT_TRUE(lemon->TouchOn());
}

TEST_F(BoardTest, HorizontalMoverReachesItsEndAndWrapsToItsStart) {
  PlaceFrames(
      R"([{"position":[0,0],"isMoveHorizontal":true,"moveSpeed":0.3,"startPositionX":0,"endPositionX":5,
                   "layers":[["apple",null,null]]}])");
  session.Advance(16.0f);
  float x = F(0)->transform().position().x;
  // 0.3 a second for 16 s gives 4.8, just short of the end at 5.
  EXPECT_NEAR(x, 4.8f, 0.05f);
  // The item keeps to its slot while the frame moves.
  EXPECT_NEAR(session.FrontItem(0, 0)->transform().position().x, S(0, 0)->transform().position().x, 1e-3);
  session.Advance(1.0f);
  // Without the jump the frame would be at 5.1 after 17 s. Having wrapped, it has moved about 0.1
  // from its start, well below 0.5.
  EXPECT_LT(F(0)->transform().position().x, 0.5f);  // jumped back to 0 after about 16.7 s
}
