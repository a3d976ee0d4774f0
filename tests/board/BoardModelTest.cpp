// The board model's rules as the events each move reports: what lands, clears, comes forward,
// opens and leaves, in the order the board shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"

namespace sw {
namespace {

using K = BoardEvent::Kind;
using O = LevelModel::Outcome;

// Wraps the frames in a complete level text and parses it. The extra text goes in just before
// "frames", so when it isn't empty it must end with its own comma, as in "floor":{"y":-3},. A
// parse error fails the test with the loader's message but doesn't stop it: the caller then gets
// an empty level and goes on.
LevelTemplate Fixture(const std::string& frames, const std::string& extra = "") {
  std::string text = R"({"format":"shelfwise-level","version":1,)" + extra + R"("frames":)" + frames + "}";
  auto r = LevelLoader::ParseText(text, "fixture.json");
  EXPECT_TRUE(r.level) << r.error;
  return r.level ? *r.level : LevelTemplate{};
}

// Flattens the events into one line of text, so a mismatch prints both sequences in full. The
// column is written for Landed and the count for LockCounted and Advanced; a difference in those
// fields on another kind of event doesn't show and doesn't fail a case.
std::string Describe(const std::vector<BoardEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    out += std::string(BoardEventName(e.kind)) + "(" + std::to_string(e.frame);
    if (e.kind == K::Landed) out += "," + std::to_string(e.column);
    if (e.kind == K::LockCounted || e.kind == K::Advanced) out += ",#" + std::to_string(e.count);
    out += ") ";
  }
  return out;
}

// One level, one move on it, and the outcome and events that move must give.
struct EventCase {
  const char* name;
  std::string frames, extra;
  // Source frame, source column, bucket, target frame, target column. {1, 0, -1, 0, 2} takes
  // column 0 of frame 1 to column 2 of frame 0. A move out of a bucket has -1 for both source
  // fields and the bucket's index third.
  SolverMove move;
  O outcome;
  // Each is written as kind, frame, column, count, with -1 as the column where it has no meaning.
  // Won and Stuck concern the whole board and carry frame -1.
  std::vector<BoardEvent> events;
};

TEST(BoardModel, EachMoveReportsWhatItDidInOrder) {
  // The order depends on what empties a row. In the first case the match clears frame 0, so
  // Advanced follows Matched. In the third, moving the kiwi empties frame 0 at once: its pears
  // come forward, then frame 1 clears three kiwis, frame 0 clears three pears, and with nothing
  // left the board is won.
  const EventCase cases[] = {
      {"a third of a kind lands, matches, and the row behind comes forward",
       R"([{"position":[0,0],"layers":[["apple","apple",null],["pear","kiwi",null]]},
          {"position":[2,0],"layers":[["apple","pear","kiwi"],["pear","kiwi",null]]}])",
       "",
       {1, 0, -1, 0, 2},
       O::Ok,
       {{K::Landed, 0, 2}, {K::Matched, 0}, {K::Advanced, 0, -1, 1}}},
      {"the last front item leaves: its frame's next row comes forward before the landing",
       R"([{"position":[0,0],"layers":[["kiwi",null,null],["apple","pear",null]]},
          {"position":[2,0],"layers":[["apple","pear",null]]},
          {"position":[4,0],"layers":[["apple","pear","kiwi"],["kiwi",null,null]]}])",
       "",
       {0, 0, -1, 1, 2},
       O::Ok,
       {{K::Landed, 1, 2}, {K::Advanced, 0, -1, 1}}},
      {"a row that comes forward as three of a kind clears in the same move",
       R"([{"position":[0,0],"layers":[["kiwi",null,null],["pear","pear","pear"]]},
          {"position":[2,0],"layers":[["kiwi","kiwi",null]]}])",
       "",
       {0, 0, -1, 1, 2},
       O::Won,
       {{K::Landed, 1, 2}, {K::Advanced, 0, -1, 1}, {K::Matched, 1}, {K::Matched, 0}, {K::Won, -1}}},
      {"a match counts the first chain lock down; the second waits",
       R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":2,"layers":[["pear",null,null]]},
          {"position":[2,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["pear",null,null]]},
          {"position":[4,0],"layers":[["apple","apple",null]]},
          {"position":[6,0],"layers":[["apple","pear",null]]}])",
       "",
       {3, 0, -1, 2, 2},
       O::Ok,
       {{K::Landed, 2, 2}, {K::Matched, 2}, {K::LockCounted, 0, -1, 1}}},
      {"the last count opens the lock",
       R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["pear",null,null]]},
          {"position":[4,0],"layers":[["apple","apple",null]]},
          {"position":[6,0],"layers":[["apple","pear","pear"]]}])",
       "",
       {2, 0, -1, 1, 2},
       O::Ok,
       {{K::Landed, 1, 2}, {K::Matched, 1}, {K::Unlocked, 0}}},
      {"every landing toggles the curtains",
       R"([{"position":[0,0],"isFrameCurtain":true,"isDefaultCurtainClose":true,"layers":[["pear","pear",null]]},
          {"position":[2,0],"isFrameCurtain":true,"layers":[["kiwi","kiwi",null]]},
          {"position":[4,0],"layers":[["apple","apple",null]]},
          {"position":[6,0],"layers":[["apple","pear","kiwi"]]}])",
       "",
       {3, 2, -1, 2, 2},
       O::Ok,
       {{K::Landed, 2, 2}, {K::CurtainOpened, 0}, {K::CurtainClosed, 1}}},
      {"an emptied falling frame leaves",
       R"([{"position":[0,3],"isFrameDistroy":true,"layers":[["apple",null,null]]},
          {"position":[2,0],"layers":[["apple","apple",null]]},
          {"position":[4,0],"layers":[["pear","pear","pear"]]}])",
       R"("floor":{"y":-3},)",
       {0, 0, -1, 1, 2},
       O::Ok,
       {{K::Landed, 1, 2}, {K::FrameLeft, 0}, {K::Matched, 1}}},
      {"a bucket's top lands",
       R"([{"position":[0,0],"layers":[["apple","apple",null]]},
          {"position":[2,0],"layers":[["pear","pear","pear"]]}])",
       R"("buckets":[{"position":[0,-3],"items":["apple"]}],)",
       {-1, -1, 0, 0, 2},
       O::Ok,
       {{K::Landed, 0, 2}, {K::Matched, 0}}},
      {"the last free slot filled without a match is stuck",
       R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]},
          {"position":[2,0],"layers":[["kiwi","apple",null]]},
          {"position":[4,0],"layers":[["pear","kiwi","apple"]]}])",
       R"("buckets":[{"position":[0,-3],"items":["pear"]}],)",
       {-1, -1, 0, 1, 2},
       O::Dead,
       {{K::Landed, 1, 2}, {K::Stuck, -1}}},
      {"a move onto a full slot changes nothing",
       R"([{"position":[0,0],"layers":[["apple","pear",null]]},
          {"position":[2,0],"layers":[["apple","pear","apple"],["pear",null,null]]}])",
       "",
       {0, 0, -1, 1, 1},
       O::Illegal,
       {}},
  };
  for (const auto& c : cases) {
    // A new model for each case, so no position carries over from the one before.
    LevelModel model(Fixture(c.frames, c.extra));
    // The stale entry matters most for the illegal move: its expected list is empty, so Apply has
    // to clear the vector even when it refuses.
    std::vector<BoardEvent> events{{K::Won, 99}};  // emptied by Apply
    EXPECT_EQ(model.Apply(c.move, events), c.outcome) << c.name;
    EXPECT_EQ(Describe(events), Describe(c.events)) << c.name;
  }
}

// Reporting events changes no rule: a line played with and without them goes through the same
// positions, and Undo puts back what the reported move changed.
TEST(BoardModel, EventsChangeNoRuleAndUndoTakesTheMoveBack) {
  // The first move takes the kiwi from frame 2 to frame 3 and the second brings an apple after it.
  // Neither makes three of a kind, so the lock on frame 1 stays, while each landing toggles the
  // curtain on frame 0.
  auto level = Fixture(
      R"([{"position":[0,0],"isFrameCurtain":true,"layers":[["kiwi",null,null],["pear","pear","pear"]]},
      {"position":[2,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["kiwi","apple",null]]},
      {"position":[4,0],"layers":[["apple","apple","kiwi"]]},
      {"position":[6,0],"layers":[[null,null,null]]}])");
  const SolverMove line[] = {{2, 2, -1, 3, 0}, {2, 0, -1, 3, 1}};
  // Both models start from the same level; one is played without events and the other with them.
  LevelModel plain(level), reported(level);
  std::vector<BoardEvent> events;
  for (const auto& m : line) {
    uint64_t before = reported.Hash();
    auto a = plain.Apply(m);
    auto b = reported.Apply(m, events);
    EXPECT_EQ(a, b);
    EXPECT_EQ(plain.Hash(), reported.Hash());
    EXPECT_FALSE(events.empty());
    // Undo is checked by hash, so anything the hash covers and the move changed has to be back.
    reported.Undo();
    EXPECT_EQ(reported.Hash(), before);
    // Plays the move again after the undo. Without this the reporting model would be one move
    // behind, and the next comparison of hashes would fail.
    reported.Apply(m, events);
  }
}

// What the board reads of the model: front kinds, the shown layer, locks, curtains, frames gone.
TEST(BoardModel, ShowsThePositionAsTheBoardDoes) {
  LevelModel model(
      Fixture(R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["kiwi",null,null]]},
      {"position":[2,0],"isFrameDistroy":true,"layers":[["apple",null,null]]},
      {"position":[4,0],"layers":[["apple","apple",null],[null,null,null],["kiwi","kiwi",null]]}])",
              R"("floor":{"y":-3},)"));
  EXPECT_FALSE(model.Open(0));
  EXPECT_EQ(model.LockLeft(0), 1);
  // Kinds are compared with each other, since their numbers are the model's own business; 0 alone
  // has a fixed meaning here, an empty slot.
  EXPECT_EQ(model.KindAt(2, 0), model.KindAt(1, 0));
  EXPECT_EQ(model.KindAt(2, 2), 0);
  EXPECT_EQ(model.Layer(2), 0);
  // The apple from frame 1 completes three in frame 2. That one move empties the falling frame,
  // counts the lock on frame 0 from 1 to 0, and clears layer 0 of frame 2. The checks below
  // describe the position after it, so a refusal has to stop the test.
  ASSERT_EQ(model.Apply({1, 0, -1, 2, 2}), O::Ok);
  EXPECT_TRUE(model.Gone(1));
  EXPECT_TRUE(model.Open(0));    // the match opened the lock
  EXPECT_EQ(model.Layer(2), 2);  // the empty layer is stepped over
  // Layer 2 is now in front, so its first kiwi equals the one in the opened frame.
  EXPECT_EQ(model.KindAt(2, 0), model.KindAt(0, 0));
}

}  // namespace
}  // namespace sw
