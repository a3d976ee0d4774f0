// How a busy shelf reads, in every kind of shelf: the waiting layer is clearly darker and smaller than
// the front row, and no two goods' pictures overlap or spill past their slot's pitch. The gameplay
// scene is drawn with the software renderer of the headless mode; with SHELFWISE_LOOKS_DIR set, each
// picture is also saved there to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "board/BoardTheme.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/ItemBucket.h"
#include "board/ItemReferance.h"
#include "platform/Render.h"
#include "scenes/GamePlayScene.h"
#include "support/LooksFixture.h"

using namespace sw;

namespace {

struct ShelfCase {
  const char* name;
  const char* level;  // frame 0 is the shelf of this kind; its layers 0 and 1 hold the same goods
  float settle;       // seconds before the look is taken (falling shelves land)
  bool veiled;        // a cover over the whole shelf (the chain lock) dims both rows alike
  int coveredColumn;  // a column whose front item is mostly under a badge (-1: none)
};
void PrintTo(const ShelfCase& c, std::ostream* os) { *os << c.name; }

// Every slot full in front and behind, the same goods in both rows; the rows behind differ so that
// no row matches.
#define BUSY R"([["apple","pear","kiwi"],["apple","pear","kiwi"],["lemon","apple","pear"]])"
#define HEAD R"({"format":"shelfwise-level","version":1,"LevelData":{"Level_Complete_Time_Second":600},)"
#define NEIGHBOURS                                                                               \
  R"({"position":[1.4,2.2],"layers":[["banana","grapes","lemon"],["kiwi","banana","grapes"]]},)" \
  R"({"position":[-1.4,0.6],"layers":[["grapes","lemon","banana"],["lemon","kiwi","banana"]]},)" \
  R"({"position":[1.4,0.6],"layers":[["cherries","banana","grapes"],["grapes","cherries","lemon"]]})"

const ShelfCase kCases[] = {
    {"Plain", HEAD R"("frames":[{"position":[-1.4,2.2],"layers":)" BUSY "}," NEIGHBOURS "]}", 1.0f, false,
     -1},
    {"ChainLocked",
     HEAD R"("frames":[{"position":[-1.4,2.2],"isFrameBlocked":true,"lockedCount":2,"layers":)" BUSY
          "}," NEIGHBOURS "]}",
     1.0f, true, 1},  // the counter badge covers the middle column
    {"CurtainOpen",
     HEAD R"("frames":[{"position":[-1.4,2.2],"isFrameCurtain":true,"layers":)" BUSY "}," NEIGHBOURS "]}",
     1.0f, false, -1},
    {"MovingHorizontally",
     HEAD R"("frames":[{"position":[0,3.6],"isMoveHorizontal":true,"moveSpeed":0.3,"startPositionX":-1.2,)"
          R"("endPositionX":1.2,"layers":)" BUSY "}," NEIGHBOURS "]}",
     2.5f, false, -1},
    {"MovingVertically",
     HEAD R"("frames":[{"position":[-1.4,2.2],"isMoveVertical":true,"moveSpeed":0.3,"startPositionX":2.2,)"
          R"("endPositionX":3.4,"layers":)" BUSY "}," NEIGHBOURS "]}",
     2.5f, false, -1},
    // Two falling shelves land on one another: the lower one's waiting row meets the upper one's floor.
    {"FallingStacked",
     HEAD R"("floor":{"y":-2.4},"frames":[{"position":[-1.4,0.6],"isFrameDistroy":true,"layers":)" BUSY
          R"(},{"position":[-1.4,2.2],"isFrameDistroy":true,"layers":)" BUSY
          R"(},{"position":[1.4,2.2],"layers":[["banana","grapes","lemon"],["kiwi","banana","grapes"]]}]})",
     3.0f, false, -1},
    {"Hidden",
     HEAD R"("frames":[{"position":[-1.4,2.2],"layers":[[{"isHiddenItem":true,"mask":"apple"},)"
          R"({"isHiddenItem":true,"mask":"pear"},"kiwi"],[{"isHiddenItem":true,"mask":"apple"},)"
          R"({"isHiddenItem":true,"mask":"pear"},"kiwi"],["lemon","apple","pear"]]},)" NEIGHBOURS "]}",
     1.0f, false, -1},
    {"RopeLocked",
     HEAD
     R"("frames":[{"position":[-1.4,2.2],"layers":[[{"sprite":"apple","isRopeLock":true},"pear","kiwi"],)"
     R"([{"sprite":"apple","isRopeLock":true},"pear","kiwi"],["lemon","apple","pear"]]},)" NEIGHBOURS "]}",
     1.0f, false, -1},
    // A bucket shows its top item only, as a front item, beside and under busy shelves.
    {"Bucket",
     HEAD R"("frames":[{"position":[-1.4,-1.0],"layers":)" BUSY "}," NEIGHBOURS
          R"(],"buckets":[{"position":[1.4,-1.4],"items":["apple","pear","kiwi","lemon"]}]})",
     1.0f, false, -1},
};
#undef BUSY
#undef HEAD
#undef NEIGHBOURS

}  // namespace

class ShelfLooksTest : public LooksFixtureOf<::testing::TestWithParam<ShelfCase>> {
 protected:
  // The item's pixels: the picture with it against the picture without it (its rope included).
  Look LookOf(ItemReferance* ir) {
    return LooksFixtureOf::LookOf(ir->gameObject().GetComponentsInChildren<SpriteRenderer>(false));
  }

  // Every item picture now on screen: in the frames' stacks and on the buckets.
  std::vector<ItemReferance*> ShownItems() {
    std::vector<ItemReferance*> out;
    for (auto* ir : session.levelRoot()->GetComponentsInChildren<ItemReferance>(false)) {
      auto* r = ir->GetComponent<SpriteRenderer>();
      if (r && r->enabled() && r->sprite && ir->gameObject().activeInHierarchy()) out.push_back(ir);
    }
    return out;
  }

  void Save(const std::string& shot) { SaveShot("shelf-" + shot + ".png"); }
};

TEST_P(ShelfLooksTest, NoTwoGoodsOverlapAndEachFitsItsSlotPitch) {
  const ShelfCase& k = GetParam();
  std::string error;
  ASSERT_TRUE(session.PlaceText(k.level, std::string(k.name) + ".json", &error)) << error;
  // Several moments, so that a moving shelf is seen at several places.
  for (int moment = 0; moment < 3; ++moment) {
    session.Advance(moment == 0 ? k.settle : 0.7f);
    auto items = ShownItems();
    ASSERT_GE(items.size(), 12u);
    for (size_t a = 0; a < items.size(); ++a) {
      Box ba = BoxOf(items[a]);
      EXPECT_LE(ba.Width(), BoardTheme::kSlotSpacing)
          << items[a]->gameObject().name << " is wider than a slot";
      for (size_t b = a + 1; b < items.size(); ++b)
        EXPECT_FALSE(ba.Overlaps(BoxOf(items[b]), 1e-3f))
            << k.name << " at moment " << moment << ": " << items[a]->gameObject().name << " ("
            << items[a]->TouchOn() << ") over " << items[b]->gameObject().name << " (" << items[b]->TouchOn()
            << ")";
    }
  }
  Save(k.name);
}

TEST_P(ShelfLooksTest, TheWaitingRowIsClearlyDarkerAndSmallerThanTheFrontRow) {
  const ShelfCase& k = GetParam();
  std::string error;
  ASSERT_TRUE(session.PlaceText(k.level, std::string(k.name) + ".json", &error)) << error;
  session.Advance(k.settle);
  FrameMatch3* f = session.frame(0);
  ASSERT_NE(f, nullptr);
  auto& stack = f->frameItemList->itemStack;
  ASSERT_GE(stack.size(), 2u);
  for (int c = 0; c < kFrameSlots; ++c) {
    if (c == k.coveredColumn) continue;
    ItemReferance* front = stack[0].item[c].get();
    ItemReferance* back = stack[1].item[c].get();
    ASSERT_TRUE(front && back);
    SCOPED_TRACE(std::string(k.name) + " column " + std::to_string(c) + " " + back->gameObject().name);
    ASSERT_TRUE(front->TouchOn());
    ASSERT_FALSE(back->TouchOn());
    Look lf = LookOf(front), lb = LookOf(back);
    if (std::getenv("SHELFWISE_LOOKS_DIR"))
      std::printf("%s column %d: front %dx%d px, lightness %.1f; waiting %dx%d px, lightness %.1f\n", k.name,
                  c, lf.width, lf.height, lf.lightness, lb.width, lb.height, lb.lightness);
    ASSERT_GT(lf.pixels, 200);
    ASSERT_GT(lb.pixels, 40) << "the waiting item is drawn";
    // Smaller at a glance: about half the front row's size each way.
    EXPECT_LE(lb.width, 0.62 * lf.width);
    EXPECT_LE(lb.height, 0.62 * lf.height);
    // Darker at a glance: about half the front row's lightness (at 60 % it reads as a little darker
    // only). A cover over the whole shelf makes the difference smaller, not the order.
    EXPECT_LE(lb.lightness, (k.veiled ? 0.78 : 0.55) * lf.lightness)
        << "front " << lf.lightness << ", waiting " << lb.lightness;
    // Set back: the waiting item sits above the front row, never where a front item stands.
    EXPECT_GE(BoxOf(back).y0, BoxOf(front).y1 - 1e-3f);
  }
  // A bucket's pile shows only its top item, at the front row's size.
  for (auto* bucket : session.levelRoot()->GetComponentsInChildren<ItemBucket>(false)) {
    auto& pile = bucket->bucketItemsList->bucketItems;
    ASSERT_GE(pile.size(), 2u);
    EXPECT_TRUE(pile[0]->gameObject().activeInHierarchy());
    EXPECT_NEAR(BoxOf(pile[0].get()).Width(), BoxOf(stack[0].item[0].get()).Width(), 1e-3f);
    for (size_t i = 1; i < pile.size(); ++i) EXPECT_FALSE(pile[i]->gameObject().activeInHierarchy());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShelfLooksTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShelfCase>& i) {
                           return std::string(i.param.name);
                         });
