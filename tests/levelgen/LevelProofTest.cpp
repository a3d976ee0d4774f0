// The winning line a level file carries: read back as written, checked to win on the model, and the
// time a steady player needs for it (movers and falling shelves included).
#include <gtest/gtest.h>

#include "board/LevelLoader.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelProof.h"
#include "platform/Log.h"

namespace sw {
namespace {

// Three frames: apple, apple, - | apple, pear, pear | pear, -, -. The apple of frame 1 joins the
// apples of frame 0, then the pear of frame 2 joins the pears: won in two moves. frame0 gives frame
// 0 members of its own.
std::string TwoFrames(const std::string& proof, double seconds = 40, const std::string& frame0 = "") {
  return R"({"format":"shelfwise-level","version":1,"LevelData":{"Level_Complete_Time_Second":)" +
         std::to_string(seconds) + R"(},"frames":[{"position":[-1.4,1],)" + frame0 +
         R"("layers":[["apple","apple",null]]},{"position":[1.4,1],"layers":[["apple","pear","pear"]]},)"
         R"({"position":[0,-1],"layers":[["pear",null,null]]}])" +
         (proof.empty() ? "" : R"(,"proof":)" + proof) + "}";
}

LevelTemplate Parse(const std::string& text) {
  Debug::SetEcho(false);
  auto r = LevelLoader::ParseText(text, "proof.json");
  EXPECT_TRUE(r.level) << r.error;
  return r.level ? *r.level : LevelTemplate{};
}

TEST(LevelProof, ChecksTheLineAndTheTimer) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: passes
  };
  const Case cases[] = {
      {"wins", TwoFrames("[[1,0,0,2],[2,0,1,0]]"), nullptr},
      {"no line", TwoFrames(""), "carries no winning line"},
      {"stops short", TwoFrames("[[1,0,0,2]]"), "does not win: 3 items are left"},
      {"illegal move", TwoFrames("[[1,0,0,1],[2,0,1,0]]"), "does not win: move 1 is not allowed"},
      {"goes on after the win", TwoFrames("[[1,0,0,2],[2,0,1,0],[0,0,1,0]]"), "moves go on after the win"},
      // Two moves need 3 s; 2.4 s is not fair.
      {"timer too short", TwoFrames("[[1,0,0,2],[2,0,1,0]]", 2.4), "allows 2 s, under the 3.0 s"},
      {"timer just fair", TwoFrames("[[1,0,0,2],[2,0,1,0]]", 3), nullptr},
  };
  for (const auto& c : cases) {
    auto level = Parse(c.text);
    std::string error;
    bool ok = LevelProof::Check(level, &error);
    if (!c.error) {
      EXPECT_TRUE(ok) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(LevelProof, WritesWhatTheLoaderReadsBack) {
  const std::vector<SolverMove> line = {{1, 0, -1, 0, 2}, {-1, -1, 0, 2, 1}, {2, 0, -1, 1, 0}};
  Json doc = Json::parse(TwoFrames(""));
  doc["buckets"] = Json::array({Json{{"position", {0, -3}}, {"items", Json::array({"apple"})}}});
  doc["proof"] = LevelProof::ToJson(line);
  auto level = Parse(doc.dump());
  EXPECT_EQ(LevelProof::Moves(level.proof), line);
  EXPECT_EQ(LevelProof::FromMoves(line), level.proof);
}

TEST(LevelProof, MoversAndFallingShelvesAddTheirTime) {
  const std::string line = "[[1,0,0,2],[2,0,1,0]]";
  // Frame 0 moves from -4.4 to 4.4 at 1 unit a second, starting at its far left: off the screen
  // (6.4 units wide) until its third slot comes within reach.
  const std::string mover =
      R"("isMoveHorizontal":true,"moveSpeed":1,"startPositionX":-4.4,"endPositionX":4.4,)";
  auto moving = Parse(TwoFrames(line, 40, mover));
  moving.frames[0].position.x = -4.4f;
  double wait = LevelProof::MoverWait(moving, LevelProof::Moves(moving.proof));
  // Column 2 sits 0.68 right of the centre; an item is within reach while its centre is at most 2.85
  // from the middle. The first move comes after a second, when the centre is at -3.4: in reach.
  EXPECT_NEAR(wait, 0, 0.06);
  // Starting at 3.0, the centre is at 4.0 then: 0.4 s to the end, a wrap to -4.4 and 0.87 s more.
  moving.frames[0].position.x = 3.0f;
  wait = LevelProof::MoverWait(moving, LevelProof::Moves(moving.proof));
  EXPECT_NEAR(wait, 0.4 + 0.87, 0.06);
  EXPECT_NEAR(LevelProof::FairSeconds(moving, LevelProof::Moves(moving.proof)), 3 + wait, 1e-9);
  // A plain board needs no wait; a falling shelf adds its fall.
  auto plain = Parse(TwoFrames(line));
  EXPECT_EQ(LevelProof::MoverWait(plain, LevelProof::Moves(plain.proof)), 0);
  auto falling = Parse(TwoFrames(line, 40, R"("isFrameDistroy":true,)").insert(1, R"("floor":{"y":-3},)"));
  EXPECT_NEAR(LevelProof::FairSeconds(falling, LevelProof::Moves(falling.proof)),
              3 + LevelProof::kFallSeconds, 1e-9);
}

TEST(LevelProof, GeneratedLevelsCarryTheirLine) {
  for (int n : {1, 5, LevelGenerator::kMoverLevel, LevelGenerator::kBucketLevel}) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level);
    auto reloaded = Parse(level->document.dump());
    EXPECT_EQ(LevelProof::Moves(reloaded.proof), level->proof.moves) << n;
    std::string error;
    EXPECT_TRUE(LevelProof::Check(reloaded, &error)) << n << ": " << error;
  }
}

}  // namespace
}  // namespace sw
