// The solver against hand-made fixtures, the generated sequence proven and replayed on the real board,
// and the built-in onboarding and fallback levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "board/DefaultItemPack.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/ItemReferance.h"
#include "board/LevelLoader.h"
#include "content/levels/BuiltInLevels.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelProof.h"
#include "content/levels/LevelSolver.h"
#include "levelgen/StandardSequence.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/GameManager.h"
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

// The first levels of the standard sequence (the whole sequence is made, proven and verified by the
// content build and the bench; in a debug or sanitizer build here the first 60 keep the test short).
TEST(LevelGenerator, ProvesEveryLevelOfTheSequenceStart) {
  for (int n = 1; n <= 60; ++n) {
    std::string error;
    auto level = LevelGenerator::Make(n, LevelGenerator::Options{}, &error);
    ASSERT_TRUE(level) << error;
    auto reloaded = LevelLoader::ParseText(level->document.dump(), "level.json");
    ASSERT_TRUE(reloaded.level) << reloaded.error;
    // The file's own line wins on the model, and its timer allows a steady player that line.
    std::string why;
    EXPECT_TRUE(LevelProof::Check(*reloaded.level, &why)) << "level " << n << ": " << why;
    EXPECT_EQ(LevelProof::Moves(reloaded.level->proof), level->proof.moves) << "level " << n;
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

int KindsOf(const LevelTemplate& l, bool frontOnly = false) {
  std::set<std::string> kinds;
  for (const auto& fr : l.frames)
    for (size_t layer = 0; layer < fr.layers.size() && (!frontOnly || layer == 0); ++layer)
      for (const auto& e : fr.layers[layer])
        if (e) kinds.insert(e->Kind());
  if (!frontOnly)
    for (const auto& b : l.buckets)
      for (const auto& e : b.items) kinds.insert(e.Kind());
  return static_cast<int>(kinds.size());
}

int LayersOf(const LevelTemplate& l) {
  size_t layers = 0;
  for (const auto& fr : l.frames) layers = std::max(layers, fr.layers.size());
  return static_cast<int>(layers);
}

// A new player's first twenty levels: the boards grow from the first levels on, a second layer
// comes by level 3, and the fifth and the tenth levels are peaks over the levels around them.
TEST(LevelGenerator, FirstSessionRamps) {
  std::vector<GeneratedLevel> levels;
  for (int n = 1; n <= 20; ++n) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level) << n;
    levels.push_back(std::move(*level));
  }
  auto at = [&](int n) -> const GeneratedLevel& { return levels[static_cast<size_t>(n - 1)]; };
  EXPECT_GE(LayersOf(at(3).level), 2) << "a second layer by level 3";
  // Items and kinds, five levels at a time, grow.
  double items[4] = {}, kinds[4] = {};
  for (int n = 1; n <= 20; ++n) {
    items[(n - 1) / 5] += at(n).level.ItemCount();
    kinds[(n - 1) / 5] += KindsOf(at(n).level);
  }
  for (int q = 1; q < 4; ++q) {
    EXPECT_GT(items[q], items[q - 1]) << "levels " << q * 5 + 1 << " to " << q * 5 + 5;
    EXPECT_GT(kinds[q], kinds[q - 1]) << "levels " << q * 5 + 1 << " to " << q * 5 + 5;
  }
  EXPECT_GT(at(3).level.ItemCount(), at(1).level.ItemCount());
  // The peaks play harder than the two levels before them and the breather after them.
  for (int peak : {5, 10}) {
    double score = at(peak).difficulty.score;
    for (int other : {peak - 2, peak - 1, peak + 1})
      EXPECT_GT(score, at(other).difficulty.score + 4) << "peak " << peak << " against level " << other;
    EXPECT_GT(at(peak).level.ItemCount(), at(peak - 1).level.ItemCount()) << peak;
  }
}

// Each booster is taught on a level where it has work to do.
TEST(LevelGenerator, BoosterLevelsGiveTheBoosterWork) {
  auto make = [](BoosterKind kind) {
    auto level = LevelGenerator::Make(BoosterUnlockLevel(kind));
    EXPECT_TRUE(level);
    return level;
  };
  // The magnet pulls a kind together from wherever it lies: some goods wait behind the front row.
  if (auto l = make(BoosterKind::Magnet)) {
    int behind = 0;
    for (const auto& fr : l->level.frames)
      for (size_t layer = 1; layer < fr.layers.size(); ++layer)
        for (const auto& e : fr.layers[layer]) behind += e ? 1 : 0;
    EXPECT_GE(behind, 3);
  }
  // The shuffle frees a board that has jammed: a careless player jams it in some runs.
  if (auto l = make(BoosterKind::Shuffle)) {
    EXPECT_LT(l->difficulty.careless.WinRate(), 1.0);
    EXPECT_GE(LayersOf(l->level), 2);
  }
  // The time boosters matter when the clock does: the timer is close to what a steady player needs.
  for (BoosterKind kind : {BoosterKind::TimeFreeze, BoosterKind::AddTime})
    if (auto l = make(kind)) {
      double fair = LevelProof::FairSeconds(l->level, l->proof.moves);
      EXPECT_GE(l->level.Level_Complete_Time_Second, fair);
      EXPECT_LE(l->level.Level_Complete_Time_Second, fair + 15) << BoosterUnlockLevel(kind);
      EXPECT_GE(l->proof.moves.size(), 10u) << BoosterUnlockLevel(kind);
    }
  // The magic wand paints goods into one kind: many kinds show at once.
  if (auto l = make(BoosterKind::Magic)) EXPECT_GE(KindsOf(l->level, true), 6);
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
  // Plays the solver's line with real drags, each move starting `pace` seconds after the one before
  // (or as soon as the last one has landed, when that takes longer); the board must end won.
  void Play(const LevelTemplate& level, const std::vector<SolverMove>& moves, const std::string& what,
            float pace = kPlayerPace) {
    session.Place(level);
    session.Advance(0.5f);
    LevelModel model(level);
    PlayMoves(moves, what, pace, &model);
    if (::testing::Test::HasFatalFailure()) return;
    session.Advance(1.5f);
    EXPECT_TRUE(session.Won()) << what << ": " << session.LiveItemCount() << " items left";
  }
  // Moves in the runtime's frame and bucket numbers. With a model of the level, each landing must
  // leave the board as the model's rules leave it.
  void PlayMoves(const std::vector<SolverMove>& moves, const std::string& what, float pace = kPlayerPace,
                 LevelModel* model = nullptr) {
    std::map<int, std::string> names;  // the model's kind numbers as the board names them
    for (size_t i = 0; i < moves.size(); ++i) {
      const auto& m = moves[i];
      double start = Time::time;
      auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                   : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
      ASSERT_TRUE(out.moved) << what << " move " << i + 1 << " at " << pace << " s a move " << out.error;
      if (model) {
        ASSERT_NE(model->Apply(m), LevelModel::Outcome::Illegal) << what << " move " << i + 1;
        ExpectBoardIsModel(*model, names, what + " move " + std::to_string(i + 1));
        if (::testing::Test::HasFailure()) return;
      }
      float left = static_cast<float>(start + pace - Time::time);
      if (left > 0) session.Advance(left);
    }
  }
  // Frame by frame: gone or not, each front slot's kind and rope, the chain count, the curtain.
  void ExpectBoardIsModel(const LevelModel& model, std::map<int, std::string>& names,
                          const std::string& what) {
    DragAndDropObject* reg = DragAndDropObject::Current();
    ASSERT_TRUE(reg);
    // The board's own model took every landing as the same move.
    const LevelModel* live = session.LiveModel();
    ASSERT_TRUE(live) << what << ": the board's model fell out of step";
    EXPECT_EQ(live->Hash(), model.Hash()) << what;
    EXPECT_EQ(live->Live(), model.Live()) << what;
    for (int f = 0; f < model.FrameCount(); ++f) {
      FrameMatch3* fr = session.frame(f);
      bool listed = false;
      for (auto& r : reg->FrameList) listed = listed || (fr && r.get() == fr);
      bool hasSlots = fr && fr->frameItemList;
      EXPECT_EQ(!listed || !hasSlots, model.Gone(f)) << what << ": frame " << f << " gone";
      if (!listed || !hasSlots || model.Gone(f)) continue;
      for (int c = 0; c < 3; ++c) {
        ItemReferance* ir = session.FrontItem(f, c);
        if (ir && ir->matched) ir = nullptr;
        int kind = model.KindAt(f, c);
        EXPECT_EQ(ir != nullptr, kind != 0) << what << ": frame " << f << " column " << c;
        if (!ir || !kind) continue;
        auto [it, fresh] = names.emplace(kind, ir->IdentityName());
        EXPECT_TRUE(ItemReferance::NamesEqualIgnoreCase(it->second, ir->IdentityName()))
            << what << ": frame " << f << " column " << c << " holds " << ir->IdentityName() << ", not "
            << it->second;
        EXPECT_EQ(ir->isRopeLock, model.RopeAt(f, c)) << what << ": frame " << f << " column " << c;
      }
      EXPECT_EQ(fr->isFrameBlocked ? std::max(0, fr->lockedCount) : 0, model.LockLeft(f))
          << what << ": frame " << f << " chain";
      if (fr->isFrameCurtain) EXPECT_EQ(fr->isCurtainOpen, model.CurtainOpen(f)) << what << ": frame " << f;
      EXPECT_EQ(fr->frameItemList->itemStackLayerIndex, model.Layer(f))
          << what << ": frame " << f << " layer";
    }
  }
  // A quick player: a drag takes about 0.2 s, so the next item is grabbed right after a landing,
  // while the match and the rows coming forward are still being shown.
  static constexpr float kPlayerPace = 0.3f;
  BoardSession session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(RealBoard, SolverLinesWinOnTheBoard) {
  for (int n : {1, 8, LevelGenerator::kChainLevel, LevelGenerator::kCurtainLevel,
                LevelGenerator::kBucketLevel, LevelGenerator::kHiddenLevel, LevelGenerator::kRopeLevel}) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level);
    Prefs::SetInt("CurrentLevel", n);  // each win advances the stored level; play n as n
    for (float pace : {1.f, kPlayerPace}) {
      session.End();
      session.Begin();
      Prefs::SetInt("CurrentLevel", n);
      Play(level->level, level->proof.moves, "level " + std::to_string(n), pace);
    }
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
  PlaySequence(
      *this, {2, LevelGenerator::kMoverLevel, LevelGenerator::kFallingLevel, 45, 79, 92, 110, 150, 184, 200});
}

// Every level of the sequence: run with --gtest_also_run_disabled_tests (about 20 s in a debug build,
// a minute under the address sanitizer; docs/levels.md).
TEST_F(RealBoard, DISABLED_SolverLinesOfTheWholeSequenceWinOnTheBoard) {
  std::vector<int> all;
  for (int n = 1; n <= LevelGenerator::kStandardCount; ++n) all.push_back(n);
  PlaySequence(*this, all);
}

// A player who makes one move a second plays a level's own line to the end (waiting whenever a mover
// has the next slot off the screen). Its timer must leave at least half a second a move to spare:
// the 1.5 s a move a fair timer allows, the movers' and falling shelves' time on top.
void PlaySteadily(RealBoard& test, const LevelTemplate& level, int number, const std::string& what) {
  test.session.End();
  test.session.Begin();
  Prefs::SetInt("CurrentLevel", number);
  for (const auto& b : kBoosters)
    if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
  auto& session = test.session;
  session.Place(level);
  auto* gm = GameManager::Current();
  ASSERT_TRUE(gm);
  ASSERT_FALSE(level.proof.empty()) << what;
  const auto moves = LevelProof::Moves(level.proof);
  double moveStart = Time::time;
  for (size_t i = 0; i < moves.size(); ++i) {
    const auto& m = moves[i];
    double due = moveStart + LevelProof::kPlayerPace;
    if (Time::time < due) session.Advance(static_cast<float>(due - Time::time));
    // The next row may still be sliding forward: the player waits for the item to be there.
    if (m.fromFrame >= 0)
      session.AdvanceUntil([&] { return session.FrontItem(m.fromFrame, m.fromColumn) != nullptr; }, 3.f);
    moveStart = Time::time;
    auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    ASSERT_TRUE(out.moved) << what << " move " << i + 1 << " " << out.error;
  }
  session.Advance(1.5f);
  EXPECT_TRUE(session.Won()) << what << ": " << session.LiveItemCount() << " items left";
  EXPECT_GE(gm->clock->currentTime, 0.5 * static_cast<double>(moves.size()))
      << what << ": " << level.Level_Complete_Time_Second << " s allowed, " << gm->clock->levelPlayTime
      << " s used by " << moves.size() << " moves at one a second";
}

// Every level the build ships (a few in the test builds; the content build verifies the timers of
// all of them on the model), and levels with movers and falling shelves from further on.
TEST_F(RealBoard, TimersLeaveASteadyPlayerTimeToSpare) {
  int shipped = 0;
#ifdef SHELFWISE_LEVELS_DIR
  for (const auto& entry : std::filesystem::directory_iterator(SHELFWISE_LEVELS_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("level_", 0) != 0) continue;
    auto loaded = LevelLoader::LoadFile(entry.path().string());
    ASSERT_TRUE(loaded.level) << loaded.error;
    int number = std::stoi(name.substr(6));
    PlaySteadily(*this, *loaded.level, number, name);
    ++shipped;
    if (HasFailure()) return;
  }
  EXPECT_GT(shipped, 0) << "no level files in " << SHELFWISE_LEVELS_DIR;
#endif
  std::vector<GeneratedLevel> samples;
  for (int n : {LevelGenerator::kMoverLevel, LevelGenerator::kFallingLevel})
    samples.push_back(*LevelGenerator::Make(n));
  // The first later level with a mover and falling shelves together.
  for (int n = LevelGenerator::kFallingLevel + 1; n < LevelGenerator::kStandardCount; ++n) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level);
    auto f = FeaturesOf(level->level);
    if (f.mover && f.falling) {
      samples.push_back(std::move(*level));
      break;
    }
  }
  ASSERT_EQ(samples.size(), 3u);
  for (const auto& level : samples) {
    PlaySteadily(*this, level.level, level.number, "level " + std::to_string(level.number));
    if (HasFailure()) return;
  }
}

// The solver on the board as it stands: at the start it searches exactly as on the level file
// (the same positions), and part way through, with chain locks needing fewer matches, curtains
// toggled, buckets emptied, frames gone, the position still won by the rest of the level's line is
// never judged unwinnable; a line it finds, in the runtime's own frame and bucket numbers, wins there.
TEST_F(RealBoard, TheSolverOnTheBoardAsItStandsAnswersAsOnTheLevelAndItsLineWins) {
  const auto& levels = StandardSequence();
  auto solveHere = [&](const std::string& what) {
    auto board = session.Snapshot();
    EXPECT_TRUE(board.level) << what << ": " << board.error;
    SolveResult line;
    if (!board.level) return std::make_pair(line, board);
    line = LevelSolver::Solve(*board.level);
    for (auto& m : line.moves) {
      m.toFrame = board.frameIndex[static_cast<size_t>(m.toFrame)];
      if (m.fromBucket >= 0)
        m.fromBucket = board.bucketIndex[static_cast<size_t>(m.fromBucket)];
      else
        m.fromFrame = board.frameIndex[static_cast<size_t>(m.fromFrame)];
    }
    return std::make_pair(line, board);
  };
  for (int n :
       {LevelGenerator::kChainLevel, LevelGenerator::kCurtainLevel, LevelGenerator::kBucketLevel,
        LevelGenerator::kHiddenLevel, LevelGenerator::kRopeLevel, LevelGenerator::kFallingLevel, 160, 184}) {
    SCOPED_TRACE("level " + std::to_string(n));
    const auto& level = levels[static_cast<size_t>(n - 1)];
    session.End();
    session.Begin();
    Prefs::SetInt("CurrentLevel", n);
    for (const auto& b : kBoosters)
      if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    session.Place(level.level);
    session.Advance(0.5f);
    auto onFile = LevelSolver::Solve(level.level);
    auto [atStart, startBoard] = solveHere("at the start");
    EXPECT_EQ(LevelSolver::StatusName(atStart.status), std::string(LevelSolver::StatusName(onFile.status)));
    EXPECT_EQ(atStart.nodes, onFile.nodes);
    ASSERT_TRUE(session.LiveModel());
    auto onModel = LevelSolver::SolveFrom(*session.LiveModel(), {});
    EXPECT_EQ(onModel.nodes, onFile.nodes);
    EXPECT_EQ(onModel.moves, onFile.moves);
    const auto& proof = level.proof.moves;
    std::vector<SolverMove> half(proof.begin(), proof.begin() + static_cast<long>(proof.size() / 2));
    PlayMoves(half, "the first half");
    if (HasFatalFailure()) return;
    session.Advance(1.f);
    auto [rest, board] = solveHere("half way");
    ASSERT_NE(rest.status, SolveResult::Status::Unwinnable) << rest.reason;
    // The board's own model answers from the same position (its numbers are the runtime's).
    ASSERT_TRUE(session.LiveModel());
    auto restOnModel = LevelSolver::SolveFrom(*session.LiveModel(), {});
    EXPECT_EQ(restOnModel.status, rest.status) << restOnModel.reason;
    if (!rest.won()) continue;  // the search budget ran out: nothing to play
    PlayMoves(rest.moves, "the solver's rest");
    if (HasFatalFailure()) return;
    session.Advance(1.5f);
    EXPECT_TRUE(session.Won()) << session.LiveItemCount() << " items left";
  }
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
    // Each carries its winning line, as the served copy does; the peaks are won by a greedy run the
    // bounded search need not find again.
    std::string why;
    EXPECT_TRUE(LevelProof::Check(list[k], &why)) << k + 1 << ": " << why;
  }
  // Exact copies of what the generator serves: a change to the generator shows here until the copies
  // are written again (`shelfwise-levelgen builtin --out src/content/levels/BuiltInLevelTexts.inc`).
  const auto& texts = BuiltInLevels::DefaultLevelTexts();
  ASSERT_EQ(texts.size(), list.size());
  for (int n = 1; n <= static_cast<int>(texts.size()); ++n) {
    auto made = LevelGenerator::Make(n);
    ASSERT_TRUE(made);
    EXPECT_EQ(texts[static_cast<size_t>(n - 1)], made->document.dump())
        << "built-in level " << n << " is not the generator's; write the copies again";
  }
}

}  // namespace
}  // namespace sw
