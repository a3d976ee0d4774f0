// Level documents through shelfwise-pack into bundles, and from bundles through the board's loader
// onto the board with the bundle's pictures; broken levels are refused with the file and JSON path.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/BoardSession.h"
#include "board/ItemReferance.h"
#include "content/LevelAsset.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"

#ifdef SHELFWISE_PACK_BIN
namespace sw {
namespace {

using testing::RunProgram;
using testing::TempDir;
namespace fs = std::filesystem;

class LevelBundle : public ::testing::Test {
 protected:
  TempDir dir;
  BoardSession session;
  void SetUp() override {
    DataFolder::Set(dir.path() / "data");
    Prefs::Open(dir.path() / "prefs.db");
    Debug::SetEcho(false);
    session.Begin();
  }
  void TearDown() override {
    session.End();
    Prefs::Close();
    DataFolder::Reset();
  }
};

TEST_F(LevelBundle, PackedLevelLoadsOntoTheBoardWithItsPictures) {
  auto level = LevelGenerator::Make(LevelGenerator::kHiddenLevel);
  ASSERT_TRUE(level);
  fs::path src = dir.path() / "level_61.json";
  ASSERT_TRUE(Files::WriteAtomic(src, level->document.dump(2)));
  auto r = RunProgram({SHELFWISE_PACK_BIN, "bundle", "--level", src.string(), "--out", dir.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string error;
  auto asset = LevelAsset::LoadBundle((dir.path() / "Level 61.bundle").string(), &error);
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->level.ItemCount(), level->level.ItemCount());
  EXPECT_EQ(asset->level.frames.size(), level->level.frames.size());
  EXPECT_TRUE(asset->pictures.count("gift"));  // hidden items' cover picture travels too

  session.Place(asset->level);
  asset->DressItems(session.levelRoot());
  int dressed = 0, items = 0;
  for (auto* item : session.levelRoot()->GetComponentsInChildren<ItemReferance>(true)) {
    ++items;
    auto* r = item->gameObject().GetComponent<SpriteRenderer>();
    ASSERT_TRUE(r && r->sprite);
    auto pic = asset->pictures.find(r->sprite->name);
    if (pic != asset->pictures.end() && r->sprite->texture == pic->second->texture) ++dressed;
  }
  EXPECT_EQ(items, level->level.ItemCount());
  EXPECT_EQ(dressed, items) << "every item shows the bundle's picture";
  // The kinds are unchanged, so the solver's line still wins on the board.
  session.Advance(0.5f);
  for (const auto& m : level->proof.moves) {
    auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    ASSERT_TRUE(out.moved) << out.error;
    session.Advance(1.0f);
  }
  session.Advance(1.5f);
  EXPECT_TRUE(session.Won());
}

TEST_F(LevelBundle, BrokenLevelsAreRefused) {
  // The packer checks the document with the board's loader.
  fs::path src = dir.path() / "level_3.json";
  ASSERT_TRUE(Files::WriteAtomic(src, R"({"format":"shelfwise-level","version":1,
      "frames":[{"position":[0,0],"layers":[["apple","appel",null]]}]})"));
  auto r = RunProgram({SHELFWISE_PACK_BIN, "bundle", "--level", src.string(), "--out", dir.path().string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("level_3.json: /frames/0/layers/0/1: unknown picture 'appel'"), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "Level 3.bundle"));

  // A bundle made by other means is checked again when it is read.
  struct Case {
    const char* name;
    std::string components;
    std::string expected;
  };
  const Case cases[] = {
      {"bad version", R"({"LevelData":{"format":"shelfwise-level","version":7,"frames":[]}})",
       ": /version: "},
      {"bad layer", R"({"LevelData":{"format":"shelfwise-level","version":1,
          "frames":[{"position":[0,0],"layers":[["apple","apple"]]}]}})",
       ": /frames/0/layers/0"},
      {"no level", R"({"ObjectPackResources":{}})", ": /components: "},
  };
  for (const auto& c : cases) {
    fs::path bundle = dir.path() / "Level 9.bundle";
    ZipWriter zip(bundle);
    ASSERT_TRUE(zip.AddText("Level 9.json", R"({"name":"Level 9","components":)" + c.components + "}"));
    ASSERT_TRUE(zip.Close());
    std::string error;
    EXPECT_FALSE(LevelAsset::LoadBundle(bundle.string(), &error)) << c.name;
    EXPECT_NE(error.find("Level 9.bundle/Level 9.json" + c.expected), std::string::npos)
        << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace sw
#endif
