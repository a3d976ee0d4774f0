// Level documents through shelfwise-pack into bundles, and from bundles through the board's loader
// onto the board with the bundle's pictures; broken levels are refused with the file and JSON path.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/DefaultItemPack.h"
#include "board/ItemReferance.h"
#include "content/FileManager.h"
#include "content/GameResourcesManager.h"
#include "content/LevelAsset.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"
#include "support/BoardSession.h"

#ifdef SHELFWISE_PACK_BIN
namespace sw {
namespace {

using testing::RunProgram;
using testing::TempDir;
namespace fs = std::filesystem;

// Gives each test its own temporary folder and points the process-wide data folder and prefs
// there, then opens a board session. The tests run the packer as a separate program and read what
// it wrote through the same loaders the game code offers, so the two sides meet only in the files
// on disk.
class LevelBundle : public ::testing::Test {
 protected:
  // Declared before the session, so it is destroyed after it and the folder outlives whatever the
  // session holds.
  TempDir dir;
  BoardSession session;
  // The data folder and prefs are redirected before the session begins, so nothing it does at its
  // start can reach a real player's files.
  void SetUp() override {
    DataFolder::Set(dir.path() / "data");
    Prefs::Open(dir.path() / "prefs.db");
    Debug::SetEcho(false);
    session.Begin();
  }
  // Undoes SetUp in reverse: the session ends while prefs are still open, and the static data
  // folder is reset so that the next test doesn't inherit this one's path.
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
  // The bundle's name follows from the number in the source file's name: level_61.json becomes
  // "Level 61.bundle".
  auto asset = LevelAsset::LoadBundle((dir.path() / "Level 61.bundle").string(), &error);
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->level.ItemCount(), level->level.ItemCount());
  EXPECT_EQ(asset->level.frames.size(), level->level.frames.size());
  // Only what no item pack gives travels: the hidden items' cover, none of pack 1's goods.
  EXPECT_TRUE(asset->pictures.count("gift"));
  // IndexOf answers -1 for a name the default pack doesn't hold, so one ordinary item picture in
  // the bundle fails here.
  for (const auto& [name, picture] : asset->pictures) EXPECT_EQ(DefaultItemPack::IndexOf(name), -1) << name;

  session.Place(asset->level);
  // Needs the level placed first, since it works on the item objects under the level root.
  asset->DressItems(session.levelRoot());
  int covers = 0, items = 0;
  for (auto* item : session.levelRoot()->GetComponentsInChildren<ItemReferance>(true)) {
    ++items;
    auto* r = item->gameObject().GetComponent<SpriteRenderer>();
    ASSERT_TRUE(r && r->sprite);
    // Covering an item changes its sprite only; its identity must still match the object's name,
    // or the solver's moves below would no longer fit the board.
    EXPECT_EQ(item->IdentityName(), item->gameObject().name) << "kinds are unchanged";
    if (item->isHiddenItem) {
      EXPECT_EQ(r->sprite->texture, asset->pictures.at("gift")->texture) << "the cover is the bundle's";
      ++covers;
    }
  }
  EXPECT_EQ(items, level->level.ItemCount());
  // Without at least one hidden item, the cover check in the loop would pass without having tested
  // anything.
  EXPECT_GT(covers, 0);
  // The kinds are unchanged, so the solver's line still wins on the board.
  session.Advance(0.5f);
  // Moves are replayed in the proof's order, as each relies on the board left by the one before. A
  // fromBucket of 0 or more takes the item from that bucket; a negative one means a frame-to-frame
  // drag. The second after each move lets the board settle before the next.
  for (const auto& m : level->proof.moves) {
    auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    ASSERT_TRUE(out.moved) << out.error;
    session.Advance(1.0f);
  }
  session.Advance(1.5f);
  EXPECT_TRUE(session.Won());
}

TEST_F(LevelBundle, LevelBundleIsReadFromTheArchiveInMemory) {
  auto level = LevelGenerator::Make(LevelGenerator::kHiddenLevel);
  ASSERT_TRUE(level);
  fs::create_directories(dir.path() / "levels");
  ASSERT_TRUE(Files::WriteAtomic(dir.path() / "levels" / "level_61.json", level->document.dump()));
  auto r = RunProgram({SHELFWISE_PACK_BIN, "build", "--levels", (dir.path() / "levels").string(), "--out",
                       (dir.path() / "out").string(), "--password", "pw"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The archive's full name isn't known beforehand, so it is read from the output folder; one
  // level was packed, and the name is checked next.
  std::string archive;
  for (const auto& e : fs::directory_iterator(dir.path() / "out" / "files"))
    archive = e.path().filename().string();
  ASSERT_NE(archive.find("_Level 61.archive"), std::string::npos);
  fs::copy_file(dir.path() / "out" / "files" / archive, DataFolder::Path() / archive);  // as downloaded
  FileManager files;
  files.passwordSource = [] { return std::string("pw"); };
  // The last segment equals the kept file's name, which ties the request to the copy already in
  // the data folder.
  std::string url = "http://127.0.0.1:9/files/" + archive;

  struct Answer {
    std::optional<std::vector<uint8_t>> bundle;
    std::string reason;
  };
  // Returns as soon as CheckBundle does, so it relies on the callbacks having run by then. They
  // capture the local answer by reference and must not be called later.
  auto ask = [&](const std::string& bundleFile, int versionCode = 1) {
    Answer a;
    files.CheckBundle(
        url, "LEVEL", versionCode, bundleFile, [&](std::vector<uint8_t> b) { a.bundle = std::move(b); },
        [&](const std::string& why) { a.reason = why; });
    return a;
  };
  auto found = ask("Level 61.bundle");
  ASSERT_TRUE(found.bundle) << found.reason;
  for (const auto& e : fs::directory_iterator(DataFolder::Path()))
    EXPECT_EQ(e.path().filename().string(), archive) << "nothing but the kept archive is on disk";

  // The bytes are the level bundle: the routine reads it and hands over the level.
  struct Owner : Component {};
  auto* owner = GameObject::Create("Loader")->AddComponent<Owner>();
  // Stays empty until the success callback runs, which tells "not called" apart from a level with
  // no items.
  std::optional<int> itemCount;
  bool failed = false;
  owner->StartCoroutine(GameResourcesManager::LoadLevelBundle(
      "Level 61", *found.bundle, [&](const LevelAsset& asset) { itemCount = asset.level.ItemCount(); },
      [&] { failed = true; }));
  // The coroutine advances with engine frames; three are allowed, and the loop stops early on
  // either callback.
  for (int i = 0; i < 3 && !itemCount && !failed; ++i) Engine::Step(1.f / 60);
  ASSERT_TRUE(itemCount);
  EXPECT_EQ(*itemCount, level->level.ItemCount());

  // Absent entries, and a damaged archive, are answered as failures; the damaged one is deleted.
  EXPECT_NE(ask("Level 62.bundle").reason.find("IOException: Level 61/v1/Level 62.bundle"),
            std::string::npos);
  // The version code is part of the entry's path: the archive holds v1, so asking for 2 looks
  // under v2 and finds nothing.
  EXPECT_NE(ask("Level 61.bundle", 2).reason.find("Level 61/v2/Level 61.bundle"), std::string::npos);
  auto bytes = *Files::ReadBytes(DataFolder::Path() / archive);
  // Flips a single bit in the middle, leaving the file's length as it was.
  bytes[bytes.size() / 2] ^= 1;
  ASSERT_TRUE(Files::WriteAtomic(DataFolder::Path() / archive, bytes));
  // Created just before the damaged request, after the absent-entry failures.
  LogCapture log;
  auto damaged = ask("Level 61.bundle");
  EXPECT_FALSE(damaged.bundle);
  EXPECT_EQ(damaged.reason, "DECRYPT FAILED");
  bool warned = false;  // an operator sees it without --verbose: a wrong password shows the same way
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (const auto& line : log.Lines())
    warned = warned || (line.level == LogLevel::Warning && line.text.rfind("Error in Decrypt.... ", 0) == 0);
  EXPECT_TRUE(warned);
  EXPECT_FALSE(fs::exists(DataFolder::Path() / archive));
}

TEST_F(LevelBundle, BrokenLevelsAreRefused) {
  // The packer checks the document with the board's loader.
  fs::path src = dir.path() / "level_3.json";
  // The second slot is misspelled, hence the path /frames/0/layers/0/1: first frame, first layer,
  // index 1.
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
    // Raw JSON text, spliced in below as the value of "components".
    std::string components;
    // The part of the error that follows the bundle and entry names, starting with its colon.
    std::string expected;
  };
  // The numeric cases are valid JSON but don't fit their types: 99999999999 is above the 32-bit
  // int limit of 2147483647, and 1e39 is above the float limit of about 3.4e38. The bad layer has
  // two known pictures, so the error names the layer and not a slot.
  const Case cases[] = {
      {"bad version", R"({"LevelData":{"format":"shelfwise-level","version":7,"frames":[]}})",
       ": /version: "},
      {"bad layer", R"({"LevelData":{"format":"shelfwise-level","version":1,
          "frames":[{"position":[0,0],"layers":[["apple","apple"]]}]}})",
       ": /frames/0/layers/0"},
      {"no level", R"({"ObjectPackResources":{}})", ": /components: "},
      // Numbers get the same checks as in a level file.
      {"count beyond int", R"({"LevelData":{"format":"shelfwise-level","version":1,
          "frames":[{"position":[0,0],"isFrameBlocked":true,"lockedCount":99999999999,"layers":[]}]}})",
       ": /frames/0/lockedCount: out of range: 99999999999"},
      {"position beyond float", R"({"LevelData":{"format":"shelfwise-level","version":1,
          "frames":[{"position":[0,1e39],"layers":[]}]}})",
       ": /frames/0/position/1: out of range"},
  };
  for (const auto& c : cases) {
    fs::path bundle = dir.path() / "Level 9.bundle";
    ZipWriter zip(bundle);
    ASSERT_TRUE(zip.AddText("Level 9.json", R"({"name":"Level 9","components":)" + c.components + "}"));
    // Closing writes the zip's directory, without which the loader couldn't find the entry. Each
    // case reuses the same path.
    ASSERT_TRUE(zip.Close());
    std::string error;
    EXPECT_FALSE(LevelAsset::LoadBundle(bundle.string(), &error)) << c.name;
    EXPECT_NE(error.find("Level 9.bundle/Level 9.json" + c.expected), std::string::npos)
        << c.name << ": " << error;
  }
  // A template nested too deep is refused before it is built.
  fs::path bundle = dir.path() / "Level 9.bundle";
  ZipWriter zip(bundle);
  // The brackets balance, so the text is well formed and only the depth limit of 64 can refuse it;
  // 100000 levels could exhaust the stack of a parser that recursed without one.
  ASSERT_TRUE(zip.AddText("Level 9.json", R"({"name":"Level 9","components":{"LevelData":)" +
                                              std::string(100000, '[') + std::string(100000, ']') + "}}"));
  ASSERT_TRUE(zip.Close());
  std::string error;
  EXPECT_FALSE(LevelAsset::LoadBundle(bundle.string(), &error));
  EXPECT_NE(error.find("template Level 9 is not JSON: nested deeper than 64 levels"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace sw
#endif
