// `shelfwise-levelgen verify`: every level file's own winning line replayed on the model (and with
// --board on the gameplay scene); a line that does not win, a missing line or an unfair timer fails
// the run with the file and the reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/levels/LevelGenerator.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "platform/testing/ServicesTestSupport.h"

#ifdef SHELFWISE_LEVELGEN_BIN
namespace sw {
namespace {

using testing::RunProgram;
using testing::TempDir;
namespace fs = std::filesystem;

// Writes levels 1, 2 and the first mover's level as level_<n>.json; the document of `broken` is
// changed by `change` first.
void WriteLevels(const fs::path& dir, int broken = 0, void (*change)(Json&) = nullptr) {
  fs::create_directories(dir);
  for (int n : {1, 2, LevelGenerator::kMoverLevel}) {
    auto level = LevelGenerator::Make(n);
    // A failed ASSERT ends only WriteLevels, not the test that called it, which goes on with the
    // files written so far.
    ASSERT_TRUE(level) << n;
    Json doc = level->document;
    // The change is made to this copy after generation, so a broken level differs from a good one
    // in just that one edit. With the defaults, change is null and the documents are written as
    // generated.
    if (n == broken && change) change(doc);
    ASSERT_TRUE(Files::WriteAtomic(dir / ("level_" + std::to_string(n) + ".json"), doc.dump(2)));
  }
}

TEST(LevelVerify, PassesTheGeneratorsLevelsOnTheModelAndTheBoard) {
  TempDir dir;
  WriteLevels(dir.path());
  auto model = RunProgram({SHELFWISE_LEVELGEN_BIN, "verify", dir.path().string()});
  EXPECT_EQ(model.exitCode, 0) << model.output;
  // The count of 3 needs three different file names, so kMoverLevel must be neither 1 nor 2: an
  // equal number would overwrite a file and leave two.
  EXPECT_NE(model.output.find("3 levels: every winning line wins on the model"), std::string::npos)
      << model.output;
  auto board = RunProgram({SHELFWISE_LEVELGEN_BIN, "verify", dir.path().string(), "--board"});
  EXPECT_EQ(board.exitCode, 0) << board.output;
  EXPECT_NE(board.output.find("on the model and on the board"), std::string::npos) << board.output;
}

TEST(LevelVerify, FailsOnALevelWhoseLineDoesNotWin) {
  struct Case {
    const char* name;
    void (*change)(Json&);
    const char* reason;
  };
  // Each edit breaks one thing, and the reason must match the verifier's wording. In the last case
  // the third element of the first move becomes 40, which the verifier reports by its JSON path,
  // /proof/0/2.
  const Case cases[] = {
      {"line cut short", [](Json& d) { d["proof"].erase(d["proof"].size() - 1); }, "does not win"},
      {"no line", [](Json& d) { d.erase("proof"); }, "carries no winning line"},
      {"moves swapped",
       [](Json& d) {
         // Swapping the first and last moves keeps the line's length and its set of moves, so only
         // the order can make it fail.
         auto& p = d["proof"];
         std::swap(p[0], p[p.size() - 1]);
       },
       "does not win"},
      {"timer too short", [](Json& d) { d["LevelData"]["Level_Complete_Time_Second"] = 5; }, "under the"},
      {"line naming a missing frame", [](Json& d) { d["proof"][0][2] = 40; }, "/proof/0/2: out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Only level 2 is changed; the other two stay good, which gives "1 of 3" below.
    WriteLevels(dir.path(), 2, c.change);
    auto r = RunProgram({SHELFWISE_LEVELGEN_BIN, "verify", dir.path().string()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("level_2.json: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 of 3 levels fail"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("level_1.json"), std::string::npos) << "only the broken level is named";
  }
}

TEST(LevelVerify, RefusesAFolderWithoutLevelsAndWrongUse) {
  TempDir dir;
  auto empty = RunProgram({SHELFWISE_LEVELGEN_BIN, "verify", dir.path().string()});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.output.find("no level_<n>.json files"), std::string::npos) << empty.output;
  EXPECT_EQ(RunProgram({SHELFWISE_LEVELGEN_BIN, "verify"}).exitCode, 2);
  // The folder is still empty, so an ignored option would end in 1 as above; 2 shows the command
  // line itself was refused.
  EXPECT_EQ(RunProgram({SHELFWISE_LEVELGEN_BIN, "verify", dir.path().string(), "--fast"}).exitCode, 2);
}

}  // namespace
}  // namespace sw
#endif
