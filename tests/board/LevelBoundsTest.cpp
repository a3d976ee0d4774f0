// Numbers and sizes in level files: a value the board cannot hold is refused with the file, the JSON
// path and the reason, never narrowed into something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/LevelLoader.h"
#include "platform/Log.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

namespace {
// The body must hold at least one member and no outer braces: it is pasted after the version and a
// comma, so an empty one would leave that comma dangling. Format and version are valid here, so a
// refusal comes from the body.
std::string Level(const std::string& body) {
  return R"({"format":"shelfwise-level","version":1,)" + body + "}";
}
// One frame with the given members before its position and stack.
std::string FrameLevel(const std::string& members, const std::string& rest = "") {
  // Callers put the position inside members; only the stack of one full layer is added here. The
  // rest string lands after the frames array, so it has to start with its own comma, as in
  // `,"floor":{"y":-4}`.
  return Level(R"("frames":[{)" + members + R"(,"layers":[["apple","apple","apple"]]}])" + rest);
}
// The item lands in the first slot of the first layer of the first frame, which is why the cases
// built on it expect paths beginning with /frames/0/layers/0/0.
std::string ItemLevel(const std::string& item) {
  return Level(R"("frames":[{"position":[0,0],"layers":[[)" + item + R"(,null,null]]}])");
}
// Joins n copies with commas, the comma going before every copy but the first: two copies of
// [0,0,1,0] give [0,0,1,0],[0,0,1,0]. With n of 0 the result is empty, which still makes a valid
// empty array.
std::string Repeat(const std::string& piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + piece;
  return s;
}
// The frames carry no layers, so however many there are, they add nothing to the item total and
// only the frame cap can refuse them.
std::string Frames(size_t n) {
  return Level(R"("frames":[)" + Repeat(R"({"position":[0,0],"layers":[]})", n) + "]");
}
// Three items a layer: 51 layers make 153 items, far below the board's 1000, so the layer cap is
// what gets tested.
std::string Layers(size_t n) {
  return Level(R"("frames":[{"position":[0,0],"layers":[)" + Repeat(R"(["apple","apple","apple"])", n) +
               "]}]");
}
// 301 items break the bucket's own cap of 300 but stay below the 1000 allowed on the board, so the
// refusal names the bucket's list.
std::string BucketItems(size_t n) {
  return Level(R"("frames":[{"position":[0,0],"layers":[]}],"buckets":[{"position":[0,-3],"items":[)" +
               Repeat(R"("apple")", n) + "]}]");
}
// One item per bucket keeps the item caps out of play; the frame is there so that the bucket list
// is the only thing out of bounds.
std::string Buckets(size_t n) {
  return Level(R"("frames":[{"position":[0,0],"layers":[]}],"buckets":[)" +
               Repeat(R"({"position":[0,-3],"items":["apple"]})", n) + "]");
}
// 40 frames of 9 layers: 1,080 items, each frame and layer count within its own cap.
std::string ManyItems() {
  return Level(
      R"("frames":[)" +
      Repeat(R"({"position":[0,0],"layers":[)" + Repeat(R"(["apple","apple","apple"])", 9) + "]}", 40) + "]");
}

// One refused level. The name becomes part of the test's name, so it must be unique within its
// suite and hold only letters and digits. The path has to match in full, while the reason need
// only appear somewhere in the error.
struct RangeCase {
  std::string name;
  std::string text;
  std::string path;
  std::string reason;
};
// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as RangeCase.
// It prints the name alone, which matters for cases whose text runs to a megabyte.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; it ties the one test body below to the Numbers, Sizes and Proof lists of cases.
// A new refusal needs only a new RangeCase in one of them.
class LevelBoundsTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(LevelBoundsTest, RefusedWithFileAndPathAndReason) {
  const RangeCase& c = GetParam();
  // Capturing starts before the parse, since the last check looks for the error that ParseText
  // logs along the way.
  LogCapture log;
  Debug::SetEcho(false);
  auto r = LevelLoader::ParseText(c.text, "levels/huge.json");
  // If a level does load, the message shows the lockedCount it ended up with, which exposes a
  // wrapped number. The test for an empty frame list keeps the message itself from indexing past
  // the end.
  EXPECT_FALSE(r.level) << "loaded; frame 0 lockedCount "
                        << (r.level && !r.level->frames.empty() ? r.level->frames[0].lockedCount : 0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // colon after the path makes it exact: an error at /frames/0/position/1 does not pass for
  // /frames/0/position.
  EXPECT_EQ(r.error.rfind("levels/huge.json: " + c.path + ": ", 0), 0u) << r.error;
  // Looked for anywhere in the message, so a case may quote the whole reason with its limits or
  // just a part such as "out of range".
  EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  EXPECT_TRUE(log.ContainsError("levels/huge.json: " + c.path));
}

// Two kinds of value appear: those too big for the target type and those just past a cap, like
// 1001 against 1000. The version 4294967297 is 2^32 + 1, so cut to 32 bits it would read as the
// valid version 1; 4294967296 would read as 0. 1e39 is a finite double but lies above the largest
// float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LevelBoundsTest,
    ::testing::Values(
        // Whole numbers beyond an int used to wrap (99999999999 became 1215752191).
        RangeCase{"LockedCountBeyondInt",
                  FrameLevel(R"("position":[0,0],"isFrameBlocked":true,"lockedCount":99999999999)"),
                  "/frames/0/lockedCount", "out of range: 99999999999 (allowed 0 to 1000)"},
        RangeCase{"LockedCountOverCap",
                  FrameLevel(R"("position":[0,0],"isFrameBlocked":true,"lockedCount":1001)"),
                  "/frames/0/lockedCount", "allowed 0 to 1000"},
        RangeCase{"NegativeBeyondInt", FrameLevel(R"("position":[0,0],"lockedCount":-99999999999)"),
                  "/frames/0/lockedCount", "out of range: -99999999999"},
        RangeCase{"VersionThatWrapsToOne", R"({"format":"shelfwise-level","version":4294967297,"frames":[]})",
                  "/version", "unsupported version 4294967297"},
        RangeCase{"LevelTypeBeyondInt",
                  Level(R"("LevelData":{"Level_Type":4294967296},"frames":[{"position":[0,0],"layers":[]}])"),
                  "/LevelData/Level_Type", "out of range"},
        RangeCase{"PackIdZero", ItemLevel(R"({"sprite":"apple","PackID":0})"), "/frames/0/layers/0/0/PackID",
                  "allowed 1 to 1000"},
        RangeCase{"ItemIndexBeyondInt", ItemLevel(R"({"sprite":"apple","PackID":2,"ItemIndex":99999999999})"),
                  "/frames/0/layers/0/0/ItemIndex", "out of range"},
        // Doubles beyond a float used to become infinite (and abort Box2D for a falling frame).
        RangeCase{"PositionBeyondFloat", FrameLevel(R"("position":[1e39,0])"), "/frames/0/position/0",
                  "out of range: 1e+39 (allowed -1000 to 1000)"},
        RangeCase{"FallingFramePositionBeyondFloat",
                  FrameLevel(R"("position":[0,-1e39],"isFrameDistroy":true)", R"(,"floor":{"y":-4})"),
                  "/frames/0/position/1", "out of range: -1e+39"},
        RangeCase{"PositionOverCap", FrameLevel(R"("position":[0,1000.5])"), "/frames/0/position/1",
                  "out of range"},
        RangeCase{
            "TimerBeyondAnything",
            Level(
                R"("LevelData":{"Level_Complete_Time_Second":1e300},"frames":[{"position":[0,0],"layers":[]}])"),
            "/LevelData/Level_Complete_Time_Second", "out of range: 1e+300 (allowed 0 to 86400)"},
        RangeCase{
            "TimerOverADay",
            Level(
                R"("LevelData":{"Level_Complete_Time_Second":86401},"frames":[{"position":[0,0],"layers":[]}])"),
            "/LevelData/Level_Complete_Time_Second", "allowed 0 to 86400"},
        RangeCase{"FloorBeyondFloat", FrameLevel(R"("position":[0,0])", R"(,"floor":{"y":1e39})"), "/floor/y",
                  "out of range"},
        RangeCase{"MoveSpeedOverCap",
                  FrameLevel(R"("position":[0,0],"isMoveHorizontal":true,"moveSpeed":1e10)"),
                  "/frames/0/moveSpeed", "allowed 0 to 100"},
        RangeCase{"MoverEndBeyondFloat",
                  FrameLevel(R"("position":[0,0],"isMoveVertical":true,"endPositionX":-1e39)"),
                  "/frames/0/endPositionX", "out of range"},
        RangeCase{"ItemOffsetOverCap", FrameLevel(R"("position":[0,0],"itemPositionOffset":11)"),
                  "/frames/0/itemPositionOffset", "allowed -10 to 10"},
        RangeCase{
            "BucketPositionBeyondFloat",
            Level(
                R"("frames":[{"position":[0,0],"layers":[]}],"buckets":[{"position":[0,3e38],"items":["apple"]}])"),
            "/buckets/0/position/1", "out of range"},
        RangeCase{
            "BucketSpeedOverCap",
            Level(
                R"("frames":[{"position":[0,0],"layers":[]}],"buckets":[{"position":[0,0],"moveSpeed":-101,"items":["apple"]}])"),
            "/buckets/0/moveSpeed", "allowed -100 to 100"},
        RangeCase{"DropScaleBeyondFloat",
                  Level(R"("drag":{"DropScale":[1,1e39,1]},"frames":[{"position":[0,0],"layers":[]}])"),
                  "/drag/DropScale/1", "allowed -100 to 100"},
        RangeCase{"DropRotationOverCap", ItemLevel(R"({"sprite":"apple","drag":{"DropRotation":[0,0,720]}})"),
                  "/frames/0/layers/0/0/drag/DropRotation/2", "allowed -360 to 360"},
        RangeCase{"SpeedBeyondFloat",
                  Level(R"("drag":{"speed":1e39},"frames":[{"position":[0,0],"layers":[]}])"), "/drag/speed",
                  "out of range"},
        RangeCase{"NegativeDropRadius",
                  Level(R"("drag":{"DropRadius":-1},"frames":[{"position":[0,0],"layers":[]}])"),
                  "/drag/DropRadius", "allowed 0 to 10000"},
        RangeCase{
            "ClampRangeBeyondFloat",
            Level(
                R"("drag":{"objectClamp":{"center":[0,0],"xRange":1e39}},"frames":[{"position":[0,0],"layers":[]}])"),
            "/drag/objectClamp/xRange", "out of range"},
        RangeCase{"StartOffsetOverCap",
                  Level(R"("drag":{"startPoxY":-5000},"frames":[{"position":[0,0],"layers":[]}])"),
                  "/drag/startPoxY", "allowed -1000 to 1000"}),
    [](const auto& info) { return info.param.name; });

// The counts are one past their caps and written out as numbers, like the limits in the messages,
// so changing a cap means changing these cases too. Faults that belong to the whole file or board,
// not to one list, are reported at "/". In TooLarge the name alone is kMaxFileBytes long, so the
// JSON around it tips the text over.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LevelBoundsTest,
    ::testing::Values(
        RangeCase{"TooManyFrames", Frames(51), "/frames", "too many frames: 51 (allowed up to 50)"},
        RangeCase{"TooManyLayers", Layers(51), "/frames/0/layers", "too many layers: 51 (allowed up to 50)"},
        RangeCase{"TooManyBuckets", Buckets(21), "/buckets", "too many buckets: 21 (allowed up to 20)"},
        RangeCase{"TooManyBucketItems", BucketItems(301), "/buckets/0/items",
                  "too many items: 301 (allowed up to 300)"},
        RangeCase{"TooManyItemsOnTheBoard", ManyItems(), "/", "too many items: 1080 (allowed up to 1000)"},
        RangeCase{"TooDeep",
                  Level(R"("frames":[{"position":)" + std::string(100000, '[') + std::string(100000, ']') +
                        R"(,"layers":[]}])"),
                  "/", "nested deeper than 64 levels"},
        RangeCase{"TooLarge",
                  Level(R"("name":")" + std::string(LevelBounds::kMaxFileBytes, 'x') +
                        R"(","frames":[{"position":[0,0],"layers":[]}])"),
                  "/", "over the limit of 1048576"}),
    [](const auto& info) { return info.param.name; });

// Two frames and one bucket, and a winning line as given.
std::string ProofLevel(const std::string& proof) {
  // The proof text goes in raw, so it can be something other than an array. This board sets the
  // index limits that the Proof cases quote: frames 0 to 1, columns 0 to 2 and bucket 0 only.
  return Level(
      R"("frames":[{"position":[0,0],"layers":[["apple","apple",null]]},{"position":[2,0],"layers":[]}],)"
      R"("buckets":[{"position":[0,-3],"items":["apple"]}],"proof":)" +
      proof);
}

// A move of four numbers goes from frame and column to frame and column; one of three starts with
// a bucket. The path points at the offending number: in [0,0,2,0] the target frame 2 is the third
// entry, hence /proof/0/2. In WrongShape the first move is good, so the error has to name
// /proof/1.
INSTANTIATE_TEST_SUITE_P(
    Proof, LevelBoundsTest,
    ::testing::Values(
        RangeCase{"NotAList", ProofLevel(R"({"moves":[]})"), "/proof", "must be an array of moves"},
        RangeCase{"TooManyMoves",
                  ProofLevel("[" + Repeat("[0,0,1,0]", LevelBounds::kMaxProofMoves + 1) + "]"), "/proof",
                  "too many moves: 4001 (allowed up to 4000)"},
        RangeCase{"WrongShape", ProofLevel("[[0,0,1,0],[0,1]]"), "/proof/1",
                  "must be [fromFrame, fromColumn"},
        RangeCase{"FrameNotInTheLevel", ProofLevel("[[0,0,2,0]]"), "/proof/0/2", "allowed 0 to 1"},
        RangeCase{"ColumnNotInAFrame", ProofLevel("[[0,3,1,0]]"), "/proof/0/1", "allowed 0 to 2"},
        RangeCase{"BucketNotInTheLevel", ProofLevel("[[1,0,2]]"), "/proof/0/0", "allowed 0 to 0"},
        RangeCase{"NotWholeNumbers", ProofLevel("[[0,0.5,1,0]]"), "/proof/0/1", "must be a whole number"},
        RangeCase{"IndexBeyondInt", ProofLevel("[[4294967296,0,1,0]]"), "/proof/0/0", "out of range"}),
    [](const auto& info) { return info.param.name; });

TEST(LevelBounds, ProofLineIsReadMoveByMove) {
  Debug::SetEcho(false);
  auto r = LevelLoader::ParseText(ProofLevel("[[0,1,1,2],[0,0,2]]"), "proof.json");
  // Must be an ASSERT: the lines after it dereference the level.
  ASSERT_TRUE(r.level) << r.error;
  ASSERT_EQ(r.level->proof.size(), 2u);
  // The fields run source frame, source column, source bucket, target frame, target column. A
  // frame move has no bucket, so [0,1,1,2] reads as 0, 1, -1, 1, 2.
  EXPECT_EQ(r.level->proof[0], (ProofMove{0, 1, -1, 1, 2}));
  // A bucket move is the reverse: source frame and column are -1, and [0,0,2] means bucket 0 to
  // frame 0, column 2.
  EXPECT_EQ(r.level->proof[1], (ProofMove{-1, -1, 0, 0, 2}));
  // The proof is optional; leaving it out loads the level with an empty list and is no error.
  auto none = LevelLoader::ParseText(Level(R"("frames":[{"position":[0,0],"layers":[]}])"), "plain.json");
  ASSERT_TRUE(none.level) << none.error;
  EXPECT_TRUE(none.level->proof.empty());
}

// The other side of the refusals: the limits are inclusive, so a value or count exactly at its cap
// has to load. Together the two pin each tested cap from both sides.
TEST(LevelBounds, LevelsAtEveryCapStillLoad) {
  Debug::SetEcho(false);
  struct Ok {
    const char* name;
    std::string text;
  };
  for (const Ok& c :
       {Ok{"frames", Frames(LevelBounds::kMaxFrames)}, Ok{"layers", Layers(LevelBounds::kMaxLayers)},
        Ok{"bucket items", BucketItems(LevelBounds::kMaxBucketItems)},
        Ok{"buckets", Buckets(LevelBounds::kMaxBuckets)},
        Ok{"numbers",
           FrameLevel(R"("position":[-1000,1000],"isFrameBlocked":true,"lockedCount":1000,)"
                      R"("isMoveHorizontal":true,"moveSpeed":100,"startPositionX":-1000,)"
                      R"("endPositionX":1000,"itemPositionOffset":-10)",
                      R"(,"LevelData":{"Level_Complete_Time_Second":86400,"Level_Type":1000})")}}) {
    // EXPECT, not ASSERT, so that one refused case does not hide the results of those after it.
    auto r = LevelLoader::ParseText(c.text, "edge.json");
    EXPECT_TRUE(r.level) << c.name << ": " << r.error;
  }
  // Loading is not enough: this reads values back to show that a number at its limit arrives as
  // written, 1000 as 1000.
  auto r = LevelLoader::ParseText(FrameLevel(R"("position":[-1000,1000],"lockedCount":1000)"), "edge.json");
  ASSERT_TRUE(r.level) << r.error;
  EXPECT_EQ(r.level->frames[0].lockedCount, 1000);
  EXPECT_FLOAT_EQ(r.level->frames[0].position.y, 1000);
}

TEST(LevelBounds, FilesOverTheCapAreNotReadInFull) {
  sw::testing::TempDir dir;
  LogCapture log;
  Debug::SetEcho(false);
  auto file = dir / "big.json";
  {
    // The inner block closes the stream, and so flushes it, before LoadFile opens the same file.
    std::ofstream out(file, std::ios::binary);
    out << Level(R"("name":")" + std::string(LevelBounds::kMaxFileBytes + 10, 'x') + R"(","frames":[])");
  }
  auto r = LevelLoader::LoadFile(file.string());
  EXPECT_FALSE(r.level);
  // Compared in full, unlike the parameterised cases: the file's path, then "/" for the file as a
  // whole, then the limit.
  EXPECT_EQ(r.error, file.string() + ": /: the file is over the limit of 1048576 bytes");
}
}  // namespace
