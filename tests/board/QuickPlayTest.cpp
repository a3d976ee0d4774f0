// A quick player's second move, made the moment the first has landed: the board takes it as its
// rules say, whatever the first move's match, rows coming forward or chains are still showing.
#include "support/BoardHarness.h"

#include <cmath>

#include "board/ItemBucket.h"
#include "platform/Input.h"

using namespace sw;

namespace {

struct Move {
  int fromFrame, fromColumn, fromBucket, toFrame, toColumn;
};

struct QuickCase {
  const char* name;
  std::string frames, extra;
  Move first, second;
  // What the second move's frame shows right after it landed (its front row, "-" for empty).
  std::array<const char*, 3> row;
  int rowFrame;
};

}  // namespace

TEST_F(BoardTest, TheNextMoveRightAfterALandingIsJudgedByTheRules) {
  const QuickCase cases[] = {
      {"the next front item is grabbed while the match shrinks",
       R"([{"position":[-1.6,0],"layers":[["apple","apple",null],["pear","kiwi",null]]},
           {"position":[1.6,0],"layers":[["apple",null,null]]},
           {"position":[0,2],"layers":[["pear","pear","kiwi"]]}])",
       "",
       {1, 0, -1, 0, 2},
       {0, 0, -1, 1, 0},
       {"pear", "-", "-"},
       1},
      {"a drop beside the row that came forward while the match shrinks",
       R"([{"position":[-1.6,0],"layers":[["apple","apple",null],["pear",null,null]]},
           {"position":[1.6,0],"layers":[["apple","kiwi",null]]},
           {"position":[0,2],"layers":[["pear","pear","kiwi"]]}])",
       "",
       {1, 0, -1, 0, 2},
       {1, 1, -1, 0, 1},
       {"pear", "kiwi", "-"},
       0},
      {"a drop onto a row that came forward as three of a kind",
       R"([{"position":[-1.6,0],"layers":[["kiwi",null,null],["egg","egg","egg"]]},
           {"position":[1.6,0],"layers":[[null,null,null]]},
           {"position":[0,2],"layers":[["pear","kiwi","pear"],["kiwi","pear",null]]}])",
       "",
       {0, 0, -1, 1, 0},
       {2, 0, -1, 0, 0},
       {"pear", "-", "-"},
       0},
      {"a drop onto a chain-locked frame whose count just ran out",
       R"([{"position":[0,2],"isFrameBlocked":true,"lockedCount":1,"layers":[["corn",null,null]]},
           {"position":[-1.6,0],"layers":[["apple","apple",null]]},
           {"position":[1.6,0],"layers":[["apple","corn","corn"]]}])",
       "",
       {2, 0, -1, 1, 2},
       {2, 1, -1, 0, 1},
       {"corn", "corn", "-"},
       0},
      {"a falling frame's last row came forward at a match and the next drop matches it",
       R"([{"position":[-1.6,-2.4],"isFrameDistroy":true,"layers":[["kiwi","kiwi",null],["egg","egg",null]]},
           {"position":[1.6,0],"layers":[["kiwi","egg","pear"]]},
           {"position":[0,2],"layers":[["pear","pear",null]]}])",
       R"("floor":{"y":-3},)",
       {1, 0, -1, 0, 2},
       {1, 1, -1, 0, 2},
       {"-", "-", "pear"},
       1},
      {"the bucket's next item is taken as it pops in",
       R"([{"position":[-1.6,0],"layers":[[null,null,null]]},{"position":[1.6,0],"layers":[[null,null,null]]}])",
       R"("buckets":[{"position":[0,-2.5],"items":["apple","pear","kiwi"]}],)",
       {-1, -1, 0, 0, 0},
       {-1, -1, 0, 1, 0},
       {"pear", "-", "-"},
       1},
  };
  for (const auto& c : cases) {
    session.End();
    session.Begin();
    PlaceFrames(c.frames, c.extra);
    session.Advance(0.6f);
    auto drag = [&](const Move& m) {
      return m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                               : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    };
    ASSERT_TRUE(drag(c.first).moved) << c.name;
    auto second = drag(c.second);
    EXPECT_TRUE(second.pickedUp) << c.name << " " << second.error;
    EXPECT_TRUE(second.moved) << c.name << " " << second.error;
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(Kind(c.rowFrame, col), c.row[col]) << c.name << " column " << col;
  }
}

// A bucket hands out its next item popping in from nothing; a finger on any part of where it will
// stand takes it from the first update.
TEST_F(BoardTest, ABucketsNextItemIsPressedAtItsFullSizeWhileItPopsIn) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[[null,null,null]]}])",
              R"("buckets":[{"position":[0,-2.5],"items":["apple","pear"]}],)");
  ItemBucket* b = session.bucket(0);
  ASSERT_NE(b, nullptr);
  session.Advance(0.6f);  // the apple's own pop-in is over
  // Where the apple's box reaches at rest is where the pear's will.
  ItemReferance* apple = b->bucketItemsList->bucketItems.front().get();
  ASSERT_NE(apple, nullptr);
  auto* box = apple->itemCollider.get();
  ASSERT_NE(box, nullptr);
  const Affine2& m = apple->transform().LocalToWorld();
  Vector2 half{box->size.x * std::hypot(m.a, m.b) / 2, box->size.y * std::hypot(m.c, m.d) / 2};
  ASSERT_TRUE(session.DragFromBucket(0, 0, 0).moved);
  session.Step(1);  // the pear has started its pop-in
  ItemReferance* pear = b->bucketItemsList->bucketItems.front().get();
  ASSERT_NE(pear, nullptr);
  ASSERT_LT(pear->transform().localScale().x, 0.5f);
  Vector2 centre = pear->transform().position().xy();
  EXPECT_EQ(Input::HitTest(session.WorldToScreen(centre + half * 0.9f)), &pear->gameObject());
  EXPECT_EQ(Input::HitTest(session.WorldToScreen(centre - half * 0.9f)), &pear->gameObject());
  EXPECT_NE(Input::HitTest(session.WorldToScreen(centre + Vector2{half.x * 1.2f, 0})), &pear->gameObject());
}
