// The solver against hand-made fixtures, the generated sequence proven and replayed on the real board,
// and the built-in onboarding and fallback levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "board/DefaultItemPack.h"
#include "board/FrameMatch3.h"
#include "board/ItemReferance.h"
#include "board/LevelLoader.h"
#include "content/levels/BuiltInLevels.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelSolver.h"
#include "levelgen/StandardSequence.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"
#include "support/LevelText.h"

namespace sw {
namespace {

LevelTemplate Fixture(const std::string& frames, const std::string& extra = "") {
  return ParsedLevel(frames, extra);
}

struct Case {
  const char* name;
  std::string frames;
  std::string extra;
  SolveResult::Status expected;
};

TEST(LevelSolver, DecidesFixtures) {
  using S = SolveResult::Status;
  const Case cases[] = {
      {"plain", R"([{"position":[0,0],"layers":[["apple","pear",null]]},
                    {"position":[2,0],"layers":[["apple","pear","apple"],["pear",null,null]]}])",
       "", S::Won},
      {"no free slot", R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]},
                           {"position":[2,0],"layers":[["kiwi","apple","pear"]]},
                           {"position":[4,0],"layers":[["pear","kiwi","apple"]]}])",
       "", S::Unwinnable},
      {"kinds not in threes", R"([{"position":[0,0],"layers":[["apple","apple",null]]}])", "", S::Unwinnable},
      // One match outside opens only one of the two counts; the pear behind the chain stays.
      {"chain needs more matches",
       R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":2,"layers":[["pear",null,null]]},
          {"position":[2,0],"layers":[["apple","apple",null]]},
          {"position":[4,0],"layers":[["apple","pear","pear"]]}])",
       "", S::Unwinnable},
      {"chain opens",
       R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":1,"layers":[["pear",null,null]]},
          {"position":[2,0],"layers":[["apple","apple",null]]},
          {"position":[4,0],"layers":[["apple","pear","pear"]]}])",
       "", S::Won},
      {"rope-locked all round",
       R"([{"position":[0,0],"layers":[[{"sprite":"kiwi","isRopeLock":true},null,null]]},
          {"position":[2,0],"layers":[[{"sprite":"kiwi","isRopeLock":true},{"sprite":"kiwi","isRopeLock":true},null]]}])",
       "", S::Unwinnable},
      {"rope matched in place",
       R"([{"position":[0,0],"layers":[[{"sprite":"kiwi","isRopeLock":true},null,null]]},
          {"position":[2,0],"layers":[["kiwi","kiwi",null]]}])",
       "", S::Won},
      // Kinds of hidden items come from their masks, and letter case does not count.
      {"hidden by mask", R"([{"position":[0,0],"layers":[[{"isHiddenItem":true,"mask":"Kiwi"},null,"pear"]]},
          {"position":[2,0],"layers":[[{"isHiddenItem":true,"mask":"kiwi"},"KIWI",null],["pear","pear",null]]}])",
       "", S::Won},
      {"bucket feeds a frame", R"([{"position":[0,0],"layers":[["corn",null,null]]}])",
       R"("buckets":[{"position":[0,-3],"items":["corn","corn"]}],)", S::Won},
      // A falling frame leaves once empty, so its slots cannot hold the third pear.
      {"falling frame leaves", R"([{"position":[0,0],"isFrameDistroy":true,"layers":[["apple",null,null]]},
          {"position":[2,0],"layers":[["apple","apple","pear"]]},
          {"position":[4,0],"layers":[["pear","pear",null]]}])",
       R"("floor":{"y":-2},)", S::Won},
      // The closed curtain opens after the first landing anywhere and closes after the second.
      {"curtain",
       R"([{"position":[0,0],"isFrameCurtain":true,"isDefaultCurtainClose":true,"layers":[["egg","egg","milk"]]},
          {"position":[2,0],"layers":[["egg","milk",null]]},
          {"position":[4,0],"layers":[["milk",null,null]]}])",
       "", S::Won},
  };
  for (const auto& c : cases) {
    auto level = Fixture(c.frames, c.extra);
    auto result = LevelSolver::Solve(level);
    EXPECT_EQ(result.status, c.expected) << c.name << ": " << result.reason;
    if (result.won()) {
      std::string error;
      EXPECT_TRUE(LevelSolver::Replay(level, result.moves, &error)) << c.name << ": " << error;
    }
  }
}

TEST(LevelSolver, ReportsUnsolvedWhenTheBudgetEnds) {
  auto level = Fixture(R"([{"position":[0,0],"layers":[["apple","pear",null],["kiwi","kiwi","pear"]]},
      {"position":[2,0],"layers":[["pear","apple","apple"],["kiwi",null,null]]},{"position":[4,0],"layers":[[null,null,null]]}])");
  LevelSolver::Options tiny;
  tiny.maxNodes = 1;
  EXPECT_EQ(LevelSolver::Solve(level, tiny).status, SolveResult::Status::Unsolved);
  EXPECT_TRUE(LevelSolver::Solve(level).won());
}

TEST(LevelSolver, ReplayRefusesIllegalLines) {
  auto level = Fixture(R"([{"position":[0,0],"layers":[[{"sprite":"kiwi","isRopeLock":true},"pear",null]]},
      {"position":[2,0],"layers":[["kiwi","kiwi",null]]}])");
  std::string error;
  EXPECT_FALSE(LevelSolver::Replay(level, {{0, 0, -1, 1, 2}}, &error));  // the rope holds the kiwi
  EXPECT_FALSE(LevelSolver::Replay(level, {{1, 0, -1, 0, 2}}, &error));  // one kiwi is not a win
}

// The first levels of the standard sequence (the whole sequence is made and proven by the bench and
// by ./play; in a debug or sanitizer build here the first 60 keep the test short).
TEST(LevelGenerator, ProvesEveryLevelOfTheSequenceStart) {
  for (int n = 1; n <= 60; ++n) {
    std::string error;
    auto level = LevelGenerator::Make(n, LevelGenerator::Options{}, &error);
    ASSERT_TRUE(level) << error;
    auto reloaded = LevelLoader::ParseText(level->document.dump(), "level.json");
    ASSERT_TRUE(reloaded.level) << reloaded.error;
    auto proof = LevelSolver::Solve(*reloaded.level);
    EXPECT_TRUE(proof.won()) << "level " << n << ": " << proof.reason;
    const auto& d = level->difficulty;
    EXPECT_EQ(level->document["LevelData"]["Level_Complete_Time_Second"].get<int>(),
              LevelDifficulty::TimeAllowance(d.greedy.wins ? d.greedy.meanWinMoves : d.solverMoves, d.score));
  }
}

TEST(LevelGenerator, IsDeterministicForASeed) {
  LevelGenerator::Options a, b;
  b.seed = a.seed + 1;
  for (int n : {3, 27}) {
    auto first = LevelGenerator::Make(n, a), again = LevelGenerator::Make(n, a),
         other = LevelGenerator::Make(n, b);
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->document.dump(), again->document.dump());
    EXPECT_NE(first->document.dump(), other->document.dump());
  }
}

struct Features {
  bool chain = false, curtain = false, mover = false, falling = false, bucket = false, hidden = false,
       rope = false;
  int count() const { return chain + curtain + mover + falling + bucket + hidden + rope; }
};

Features FeaturesOf(const LevelTemplate& l) {
  Features f;
  for (const auto& fr : l.frames) {
    f.chain |= fr.isFrameBlocked;
    f.curtain |= fr.isFrameCurtain;
    f.mover |= fr.isMoveHorizontal || fr.isMoveVertical;
    f.falling |= fr.isFrameDistroy;
    for (const auto& layer : fr.layers)
      for (const auto& e : layer)
        if (e) f.hidden |= e->isHiddenItem, f.rope |= e->isRopeLock;
  }
  f.bucket = !l.buckets.empty();
  return f;
}

TEST(LevelGenerator, IntroducesFeaturesOneAtATime) {
  struct Intro {
    int level;
    bool Features::*flag;
  };
  const Intro intros[] = {
      {LevelGenerator::kChainLevel, &Features::chain},   {LevelGenerator::kCurtainLevel, &Features::curtain},
      {LevelGenerator::kMoverLevel, &Features::mover},   {LevelGenerator::kFallingLevel, &Features::falling},
      {LevelGenerator::kBucketLevel, &Features::bucket}, {LevelGenerator::kHiddenLevel, &Features::hidden},
      {LevelGenerator::kRopeLevel, &Features::rope}};
  for (const auto& intro : intros) {
    auto level = LevelGenerator::Make(intro.level);
    ASSERT_TRUE(level);
    auto f = FeaturesOf(level->level);
    EXPECT_TRUE(f.*intro.flag) << "level " << intro.level;
    EXPECT_EQ(f.count(), 1) << "level " << intro.level << " shows only its new feature";
    auto before = LevelGenerator::Make(intro.level - 1);
    ASSERT_TRUE(before);
    for (const auto& later : intros)
      if (later.level >= intro.level) EXPECT_FALSE(FeaturesOf(before->level).*later.flag) << intro.level - 1;
  }
}

TEST(LevelGenerator, DifficultyRises) {
  auto measure = [](int from, int to) {
    double items = 0, frames = 0, kinds = 0;
    for (int n = from; n <= to; ++n) {
      auto level = LevelGenerator::Make(n);
      EXPECT_TRUE(level);
      if (!level) continue;
      items += level->level.ItemCount();
      frames += level->level.frames.size();
      std::set<std::string> k;
      for (const auto& fr : level->level.frames)
        for (const auto& layer : fr.layers)
          for (const auto& e : layer)
            if (e) k.insert(e->Kind());
      kinds += k.size();
    }
    return std::array<double, 3>{items, frames, kinds};
  };
  auto early = measure(1, 3), middle = measure(61, 63), late = measure(121, 123);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(early[i], middle[i]) << i;
    EXPECT_LT(middle[i], late[i]) << i;
  }
}

class RealBoard : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("levelgen");
    Debug::SetEcho(false);
    session.Begin();
  }
  void TearDown() override {
    session.End();
    store_.reset();
  }
  // Plays the solver's line with real drags; the board must end won.
  void Play(const LevelTemplate& level, const std::vector<SolverMove>& moves, const std::string& what) {
    session.Place(level);
    session.Advance(0.5f);
    for (size_t i = 0; i < moves.size(); ++i) {
      const auto& m = moves[i];
      auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                   : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
      ASSERT_TRUE(out.moved) << what << " move " << i + 1 << " " << out.error;
      session.Advance(1.0f);  // matches, layer advance and the next row's own check
    }
    session.Advance(1.5f);
    EXPECT_TRUE(session.Won()) << what << ": " << session.LiveItemCount() << " items left";
  }
  BoardSession session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(RealBoard, SolverLinesWinOnTheBoard) {
  for (int n : {1, 8, LevelGenerator::kChainLevel, LevelGenerator::kCurtainLevel,
                LevelGenerator::kBucketLevel, LevelGenerator::kHiddenLevel, LevelGenerator::kRopeLevel}) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level);
    Prefs::SetInt("CurrentLevel", n);  // each win advances the stored level; play n as n
    Play(level->level, level->proof.moves, "level " + std::to_string(n));
  }
}

// Every level of the standard sequence in the long run (docs/levels.md), a sample of it here: the
// first levels of each board feature, the first mover and falling shelves, and later levels.
void PlaySequence(RealBoard& test, const std::vector<int>& numbers) {
  const auto& levels = StandardSequence();
  for (int n : numbers) {
    ASSERT_GE(n, 1);
    ASSERT_LE(n, static_cast<int>(levels.size()));
    const auto& level = levels[static_cast<size_t>(n - 1)];
    // A fresh board per level, with the boosters' teaching done: it holds the board at its level.
    test.session.End();
    test.session.Begin();
    Prefs::SetInt("CurrentLevel", n);
    for (const auto& b : kBoosters)
      if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    test.Play(level.level, level.proof.moves, "level " + std::to_string(n));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(RealBoard, SolverLinesOfASampleOfTheSequenceWinOnTheBoard) {
  PlaySequence(*this,
               {2, LevelGenerator::kMoverLevel, LevelGenerator::kFallingLevel, 45, 79, 110, 150, 184, 200});
}

// Run with --gtest_also_run_disabled_tests (a few minutes in a debug build).
TEST_F(RealBoard, DISABLED_SolverLinesOfTheWholeSequenceWinOnTheBoard) {
  std::vector<int> all;
  for (int n = 1; n <= LevelGenerator::kStandardCount; ++n) all.push_back(n);
  PlaySequence(*this, all);
}

// A shelf that is still falling when the drag starts: the finger follows its slot down, as a
// player's would, and the item lands there.
TEST_F(RealBoard, ADropOntoAFallingShelfLands) {
  auto level = Fixture(R"([{"position":[0,3],"isFrameDistroy":true,"layers":[["apple",null,null]]},
      {"position":[2,-1],"layers":[["apple","apple","pear"]]},
      {"position":[-2,-1],"layers":[["pear","pear",null]]}])",
                       R"("floor":{"y":-3},)");
  session.Place(level);
  session.Advance(0.3f);  // released at 0.1 s: falling fast now
  auto* falling = session.frame(0);
  ASSERT_TRUE(falling);
  float before = falling->transform().position().y;
  auto out = session.Drag(1, 0, 0, 1);
  EXPECT_TRUE(out.moved) << out.error;
  EXPECT_LT(falling->transform().position().y, before - 0.3f) << "the shelf fell during the drag";
  // The apples match there and the emptied shelf leaves; the pears finish the level.
  session.Advance(1.0f);
  ASSERT_TRUE(session.Drag(1, 1, 0, 2).moved);
  session.Advance(1.0f);
  ASSERT_TRUE(session.Drag(1, 2, 2, 2).moved);
  session.Advance(1.5f);
  EXPECT_TRUE(session.Won()) << session.LiveItemCount() << " items left";
}

TEST_F(RealBoard, PackOnePicturesKeepEveryKindAndHiddenCovers) {
  auto level = LevelGenerator::Make(LevelGenerator::kHiddenLevel);
  ASSERT_TRUE(level);
  // Pack 1 as the packer builds it: the built-in goods in their order, in pictures of its own.
  std::vector<SpritePtr> pack;
  for (const auto& name : DefaultItemPack::Names())
    pack.push_back(Sprite::Circle(name, 8, Color{0.2f, 0.6f, 0.9f, 1}));
  struct OnePack final : ItemPackPictures {
    std::vector<SpritePtr>* pack;
    int PackCount() const override { return 1; }
    SpritePtr Picture(int list, int index) const override {
      return list == 0 && index >= 0 && index < static_cast<int>(pack->size()) ? (*pack)[index] : nullptr;
    }
    ~OnePack() override { Service<ItemPackPictures>::Unregister(this); }
  } onePack;
  onePack.pack = &pack;
  Service<ItemPackPictures>::Register(&onePack);
  session.Place(level->level);
  int items = 0, hidden = 0;
  for (auto* item : session.levelRoot()->GetComponentsInChildren<ItemReferance>(true)) {
    ++items;
    std::string kind = item->gameObject().name;  // the loader names an item after its kind
    SCOPED_TRACE(kind);
    EXPECT_EQ(item->IdentityName(), kind) << "loading pack 1 must not change an item's kind";
    auto* r = item->gameObject().GetComponent<SpriteRenderer>();
    auto* m = item->gameObject().GetComponentInChildren<SpriteMask>(true);
    ASSERT_TRUE(r && r->sprite);
    ASSERT_GE(item->ItemIndex, 0);
    ASSERT_LT(item->ItemIndex, static_cast<int>(pack.size()));
    const SpritePtr& picture = pack[item->ItemIndex];
    // The pack's 8 px pictures take the item's world size, whatever their pixels.
    if (item->isHiddenItem) {
      ++hidden;
      ASSERT_TRUE(m && m->sprite);
      EXPECT_EQ(m->sprite->texture, picture->texture) << "a hidden item's pack picture goes to its mask";
      EXPECT_NEAR(m->sprite->size().x, r->sprite->size().x, 1e-3f) << "the mask covers the cover";
      EXPECT_EQ(r->sprite->name, "gift") << "a hidden item keeps its cover";
    } else {
      EXPECT_EQ(r->sprite->texture, picture->texture);
      EXPECT_NEAR(r->sprite->size().x, DefaultItemPack::kItemSize, 1e-3f);
    }
  }
  EXPECT_EQ(items, level->level.ItemCount());
  EXPECT_GT(hidden, 0);
  // With the pack's pictures the solver's line still wins.
  Play(level->level, level->proof.moves, "hidden level with pack 1");
}

TEST_F(RealBoard, OnboardingLevelsTeachTheFirstMove) {
  const auto& levels = BuiltInLevels::OnBordingLevel();
  ASSERT_EQ(levels.size(), 3u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto& l = levels[i];
    int from = i < 2 ? 1 : 2;  // the guided item: slot 1, or slot 2 in the third level
    ASSERT_GE(l.frames.size(), 2u);
    ASSERT_TRUE(l.frames[0].layers[0][from]);
    EXPECT_FALSE(l.frames[1].layers[0][1]) << "the target slot is free";
    // The guided move completes a match on the board itself.
    session.Place(l);
    session.Advance(0.5f);
    int before = session.LiveItemCount();
    ASSERT_TRUE(session.Drag(0, from, 1, 1).moved) << i;
    session.Advance(1.0f);
    EXPECT_EQ(session.LiveItemCount(), before - 3) << "onboarding " << i + 1;
    EXPECT_TRUE(LevelSolver::Solve(l).won()) << "onboarding " << i + 1;
  }
}

// Made on a worker while the caller goes on (started twice: one job), the list is the generator's.
TEST(BuiltInLevels, AListPreparedOnAWorkerIsTheGeneratorsFirstLevels) {
  BuiltInLevels::PrepareDefaultLevelList();
  BuiltInLevels::PrepareDefaultLevelList();
  const auto& list = BuiltInLevels::DefaultLevelList();
  ASSERT_EQ(list.size(), static_cast<size_t>(BuiltInLevels::kDefaultLevelCount));
  EXPECT_EQ(&list, &BuiltInLevels::DefaultLevelList());
  for (int n : {1, 9, BuiltInLevels::kDefaultLevelCount}) {
    auto made = LevelGenerator::Make(n);
    ASSERT_TRUE(made) << n;
    EXPECT_EQ(list[n - 1].name, made->level.name);
    EXPECT_EQ(list[n - 1].frames.size(), made->level.frames.size()) << n;
  }
}

TEST(BuiltInLevels, FallbackListHoldsTheFirstTwentyLevels) {
  const auto& list = BuiltInLevels::DefaultLevelList();
  ASSERT_EQ(list.size(), 20u);
  for (size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].name, "Level " + std::to_string(k + 1));
    EXPECT_TRUE(LevelSolver::Solve(list[k]).won()) << k + 1;
  }
}

}  // namespace
}  // namespace sw
