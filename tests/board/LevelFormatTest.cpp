// The level format: what loads, and errors that name the file, the JSON path and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/LevelLoader.h"
#include "platform/Log.h"

using namespace sw;

namespace {
// The header already ends in a comma and the closing brace is added here, so the body must hold at
// least one member and no trailing comma. A case then spells out only the members it is about.
std::string Level(const std::string& body) {
  return R"({"format":"shelfwise-level","version":1,)" + body + "}";
}
// A frame that loads without error. Cases put it in front when the fault must lie elsewhere, so
// the reported path reads /frames/1 or /buckets/0 rather than /frames/0.
constexpr const char* kFrame = R"({"position":[0,0],"layers":[["apple","apple","apple"]]})";
}  // namespace

// The path counts from zero: "/frames/0/layers/0/1" is the second entry of the first row of the
// first frame. The reason is just a fragment that the message must contain.
struct BadCase {
  std::string text;
  std::string path;
  std::string reason;
};
class LevelErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(LevelErrorTest, ErrorNamesFileAndPathAndLoadsNothing) {
  const BadCase& k = GetParam();
  LogCapture log;
  Debug::SetEcho(false);
  auto r = LevelLoader::ParseText(k.text, "levels/bad.json");
  EXPECT_FALSE(r.level);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test. The closing ": " makes the path match in full: "/frames/0" would not pass for
  // "/frames/0/position".
  EXPECT_EQ(r.error.rfind("levels/bad.json: " + k.path + ": ", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(k.reason), std::string::npos) << r.error;
  EXPECT_TRUE(log.ContainsError("levels/bad.json"));
}

// The first three cases write out their whole text because they break the JSON or the header
// itself; the rest go through Level(). Where a required member is absent, the expected path names
// the place it would have had, as with mask, lockedCount and floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelErrorTest,
    ::testing::Values(
        BadCase{"{not json", "/", "not valid JSON"},
        BadCase{R"({"format":"shelfwise-level","version":2,"frames":[]})", "/version",
                "unsupported version 2"},
        BadCase{R"({"format":"other","version":1})", "/format", "shelfwise-level"},
        BadCase{Level(R"("frames":[])"), "/frames", "at least one frame"},
        BadCase{Level(R"("frames":[{"position":[0,0],"layers":[["apple","apple"]]}])"), "/frames/0/layers/0",
                "exactly three entries"},
        BadCase{Level(R"("frames":[{"position":[0,0],"layers":[["apple","appel",null]]}])"),
                "/frames/0/layers/0/1", "unknown picture 'appel'"},
        BadCase{
            Level(std::string(R"("frames":[)") + kFrame + R"(,{"position":[0,2],"colour":1,"layers":[]}])"),
            "/frames/1/colour", "unknown member"},
        BadCase{Level(R"("drag":{"speed":0},"frames":[{"position":[0,0],"layers":[]}])"), "/drag/speed",
                "above 0"},
        BadCase{
            Level(
                R"("frames":[{"position":[0,0],"layers":[[{"sprite":"apple","drag":{"whatOnRelease":"Fly"}},null,null]]}])"),
            "/frames/0/layers/0/0/drag/whatOnRelease", "unknown value 'Fly'"},
        BadCase{Level(R"("frames":[{"position":[0,0],"layers":[[{"isHiddenItem":true},null,null]]}])"),
                "/frames/0/layers/0/0/mask", "needs a picture name"},
        BadCase{Level(R"("frames":[{"position":[0,0],"isFrameBlocked":true,"layers":[]}])"),
                "/frames/0/lockedCount", "1 or more"},
        BadCase{Level(R"("frames":[{"position":[0,0],"isFrameDistroy":true,"layers":[]}])"), "/floor",
                "floor marker"},
        BadCase{
            Level(
                R"("frames":[{"position":[0,0],"isMoveHorizontal":true,"isMoveVertical":true,"layers":[]}])"),
            "/frames/0", "either"},
        BadCase{Level(R"("frames":[{"position":[0],"layers":[]}])"), "/frames/0/position", "2 numbers"},
        BadCase{Level(std::string(R"("frames":[)") + kFrame +
                      R"(],"buckets":[{"position":[0,0],"items":["apple",null]}])"),
                "/buckets/0/items/1", "no empty places"},
        BadCase{
            Level(
                R"("LevelData":{"Level_Complete_Time_Second":"soon"},"frames":[{"position":[0,0],"layers":[]}])"),
            "/LevelData/Level_Complete_Time_Second", "number"},
        BadCase{Level(R"("LevelData":{"viewWidth":1},"frames":[{"position":[0,0],"layers":[]}])"),
                "/LevelData/viewWidth", "from 3 to 20"},
        BadCase{Level(R"("LevelData":{"viewWidth":-6},"frames":[{"position":[0,0],"layers":[]}])"),
                "/LevelData/viewWidth", "out of range"}));

TEST(LevelFormat, ItemsTakeLevelDefaultsAndTheirOwnOverrides) {
  // The level's drag block sets both values and the pear replaces just one, so the merge must work
  // member by member: the pear ends with DropRadius 0.3 and keeps speed 0.4.
  auto r = LevelLoader::ParseText(Level(R"("drag":{"DropRadius":0.5,"speed":0.4},"frames":[{"position":[1,2],
      "layers":[["apple",{"sprite":"pear","drag":{"DropRadius":0.3}},{"isHiddenItem":true,"mask":"kiwi","isRopeLock":true}]]}])"),
                                  "ok.json");
  ASSERT_TRUE(r.level) << r.error;
  auto& row = r.level->frames[0].layers[0];
  EXPECT_FLOAT_EQ(row[0]->drag.DropRadius, 0.5f);
  EXPECT_FLOAT_EQ(row[1]->drag.DropRadius, 0.3f);
  EXPECT_FLOAT_EQ(row[1]->drag.speed, 0.4f);
  // A hidden item goes by the name in its mask, while its own sprite becomes "gift" although the
  // text never gives one.
  EXPECT_EQ(row[2]->Kind(), "kiwi");
  EXPECT_EQ(row[2]->sprite, "gift");
  EXPECT_TRUE(row[2]->isRopeLock);
  EXPECT_EQ(row[0]->PackID, 1);
  EXPECT_EQ(row[1]->ItemIndex, 8);  // "pear" in the built-in pack
}

// The folder comes from a compile-time path, so the working directory does not matter. A level
// that fails is reported with its own error and the loop goes on to the next.
TEST(LevelFormat, EverySampleLevelLoads) {
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(SHELFWISE_SOURCE_DIR "/assets/levels")) {
    if (e.path().extension() != ".json") continue;
    auto r = LevelLoader::LoadFile(e.path().string());
    EXPECT_TRUE(r.level) << r.error;
    ++count;
  }
  // Without this check an empty folder would pass, since the loop would never run.
  EXPECT_GT(count, 0);
}
