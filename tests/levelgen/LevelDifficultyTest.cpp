// The board model's apply and undo, the scripted players on small boards, the difficulty measure and
// the curve, types and time allowances of the standard sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"
#include "board/SeededRandom.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelProof.h"
#include "levelgen/StandardSequence.h"
#include "support/LevelText.h"

namespace sw {
namespace {

LevelTemplate Board(const std::string& frames, const std::string& extra = "") {
  return ParsedLevel(frames, extra);
}

auto Key(const SolverMove& m) {
  return std::tuple(m.fromFrame, m.fromColumn, m.fromBucket, m.toFrame, m.toColumn);
}

// Levels that between them use every board feature.
std::vector<LevelTemplate> FeatureLevels() {
  std::vector<LevelTemplate> out;
  for (int n : {LevelGenerator::kChainLevel, LevelGenerator::kCurtainLevel, LevelGenerator::kFallingLevel,
                LevelGenerator::kBucketLevel, LevelGenerator::kRopeLevel, 95, 140}) {
    auto level = LevelGenerator::Make(n);
    EXPECT_TRUE(level) << n;
    if (level) out.push_back(level->level);
  }
  return out;
}

TEST(LevelModel, UndoPutsEveryPositionBack) {
  for (const auto& level : FeatureLevels()) {
    LevelModel model(level);
    SeededRandom rng(7);
    for (int walk = 0; walk < 20; ++walk) {
      model.Reset();
      std::vector<uint64_t> hashes{model.Hash()};
      std::vector<int> lives{model.Live()};
      std::vector<LevelModel::Candidate> moves;
      for (int step = 0; step < 40; ++step) {
        model.Moves(moves);
        if (moves.empty()) break;
        auto outcome =
            model.Apply(moves[static_cast<size_t>(rng.Below(static_cast<int>(moves.size())))].move);
        ASSERT_NE(outcome, LevelModel::Outcome::Illegal) << "a listed move is legal";
        hashes.push_back(model.Hash());
        lives.push_back(model.Live());
        if (outcome != LevelModel::Outcome::Ok) break;
      }
      // Back step by step: each undo gives the position (and its moves) before that move.
      while (hashes.size() > 1) {
        model.Undo();
        hashes.pop_back();
        lives.pop_back();
        ASSERT_EQ(model.Hash(), hashes.back());
        ASSERT_EQ(model.Live(), lives.back());
      }
      std::vector<LevelModel::Candidate> again;
      model.Moves(again);
      LevelModel fresh(level);
      std::vector<LevelModel::Candidate> first;
      fresh.Moves(first);
      ASSERT_EQ(again.size(), first.size());
      for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].move, first[i].move);
    }
  }
}

TEST(LevelModel, IllegalMovesChangeNothing) {
  auto level = Board(R"([{"position":[0,0],"layers":[[{"sprite":"kiwi","isRopeLock":true},"pear",null]]},
      {"position":[2,0],"layers":[["kiwi","kiwi","pear"]]}])");
  LevelModel model(level);
  uint64_t start = model.Hash();
  EXPECT_EQ(model.Apply({0, 0, -1, 0, 2}), LevelModel::Outcome::Illegal);   // the rope holds the kiwi
  EXPECT_EQ(model.Apply({1, 0, -1, 1, 0}), LevelModel::Outcome::Illegal);   // onto an occupied slot
  EXPECT_EQ(model.Apply({-1, -1, 0, 0, 2}), LevelModel::Outcome::Illegal);  // no bucket
  EXPECT_EQ(model.Hash(), start);
  EXPECT_EQ(model.Apply({1, 2, -1, 0, 2}), LevelModel::Outcome::Ok);
  EXPECT_NE(model.Hash(), start);
  model.Undo();
  EXPECT_EQ(model.Hash(), start);
}

// The players draw from exactly the model's moves: the random player from all of them, the greedy one
// from those of the best effect, and over many draws each such move comes up.
TEST(ScriptedPlayers, DrawFromTheModelsMoves) {
  for (const auto& level : FeatureLevels()) {
    LevelModel model(level);
    SeededRandom walkRng(3), pickRng(11);
    std::vector<LevelModel::Candidate> moves;
    for (int step = 0; step < 30; ++step) {
      model.Moves(moves, false);
      if (moves.empty()) break;
      auto best = LevelModel::Effect::Other;
      for (const auto& c : moves) best = std::max(best, c.effect);
      std::set<std::tuple<int, int, int, int, int>> all, top, drawnAny, drawnGreedy;
      for (const auto& c : moves) {
        all.insert(Key(c.move));
        if (c.effect == best) top.insert(Key(c.move));
      }
      for (int draw = 0; draw < 60 * static_cast<int>(all.size()); ++draw) {
        SolverMove m;
        ASSERT_TRUE(model.Pick(false, pickRng, m));
        drawnAny.insert(Key(m));
        ASSERT_TRUE(model.Pick(true, pickRng, m));
        drawnGreedy.insert(Key(m));
      }
      EXPECT_EQ(drawnAny, all) << "step " << step;
      EXPECT_EQ(drawnGreedy, top) << "step " << step;
      auto outcome =
          model.Apply(moves[static_cast<size_t>(walkRng.Below(static_cast<int>(moves.size())))].move);
      if (outcome != LevelModel::Outcome::Ok) break;
    }
  }
}

struct PlayerCase {
  const char* name;
  std::string frames, extra;
  double randomLow, randomHigh, greedyLow, greedyHigh, carelessLow, carelessHigh;
};

TEST(ScriptedPlayers, WinAndLoseWhereExpected) {
  const PlayerCase cases[] = {
      // The lone apple completes three at once; nothing can fill the six slots, so every run ends won.
      {"one move", R"([{"position":[0,0],"layers":[["apple","apple",null]]},
                       {"position":[2,0],"layers":[["apple",null,null]]}])",
       "", 1, 1, 1, 1, 1, 1},
      // Moving the last apple out of the first shelf brings its full back row forward and fills all but
      // the empty shelf; from there a careless move fills the rest without a match. Both players lose
      // some runs and win others.
      {"back row", R"([{"position":[0,0],"layers":[["apple",null,null],["pear","kiwi","apple"]]},
                       {"position":[2,0],"layers":[["pear","pear",null]]},
                       {"position":[4,0],"layers":[["kiwi","kiwi","apple"]]},
                       {"position":[6,0],"layers":[[null,null,null]]}])",
       "", 0.05, 0.95, 0.05, 0.95, 0.05, 0.95},
      // Kinds that do not come in threes: nobody clears the board.
      {"no threes", R"([{"position":[0,0],"layers":[["apple","apple",null]]},
                        {"position":[2,0],"layers":[["pear",null,null]]}])",
       "", 0, 0, 0, 0, 0, 0},
      // Every slot is taken from the start and no move is possible.
      {"full board", R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]},
                         {"position":[2,0],"layers":[["kiwi","apple","pear"]]},
                         {"position":[4,0],"layers":[["pear","kiwi","apple"]]}])",
       "", 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto level = Board(c.frames, c.extra);
    LevelModel model(level);
    auto random = LevelDifficulty::Measure(model, ScriptedPlayer::Random, 200, 5);
    auto greedy = LevelDifficulty::Measure(model, ScriptedPlayer::Greedy, 200, 5);
    auto careless = LevelDifficulty::Measure(model, ScriptedPlayer::Careless, 200, 5);
    SCOPED_TRACE(std::string(c.name) + ": random " + std::to_string(random.WinRate()) + ", greedy " +
                 std::to_string(greedy.WinRate()) + ", careless " + std::to_string(careless.WinRate()));
    // A board some player wins is winnable, and the solver finds it so.
    if (c.randomHigh > 0 || c.greedyHigh > 0) EXPECT_TRUE(LevelSolver::Solve(level).won());
    EXPECT_GE(random.WinRate(), c.randomLow) << c.name;
    EXPECT_LE(random.WinRate(), c.randomHigh) << c.name;
    EXPECT_GE(greedy.WinRate(), c.greedyLow) << c.name;
    EXPECT_LE(greedy.WinRate(), c.greedyHigh) << c.name;
    EXPECT_GE(careless.WinRate(), c.carelessLow) << c.name;
    EXPECT_LE(careless.WinRate(), c.carelessHigh) << c.name;
  }
  // The one-move board: the greedy player needs exactly that move.
  LevelModel oneMove(Board(cases[0].frames));
  EXPECT_DOUBLE_EQ(LevelDifficulty::Measure(oneMove, ScriptedPlayer::Greedy, 10, 1).meanWinMoves, 1);
}

// A greedy player's win is a line the model accepts, move for move.
TEST(ScriptedPlayers, AWinningRunIsAReplayableLine) {
  for (int n : {LevelGenerator::kCurtainLevel, LevelGenerator::kBucketLevel, 120}) {
    auto level = LevelGenerator::Make(n);
    ASSERT_TRUE(level);
    LevelModel model(level->level);
    std::vector<SolverMove> line;
    auto record = LevelDifficulty::Measure(model, ScriptedPlayer::Greedy, 24, 9, &line);
    if (record.wins == 0) continue;
    std::string error;
    EXPECT_TRUE(LevelSolver::Replay(level->level, line, &error)) << n << ": " << error;
  }
}

TEST(LevelDifficulty, ScoreTypeAndTime) {
  // Harder for each player; the greedy player's losses weigh more than the careless one's.
  EXPECT_LT(LevelDifficulty::Score(1, 1), LevelDifficulty::Score(0.5, 1));
  EXPECT_LT(LevelDifficulty::Score(0.5, 1), LevelDifficulty::Score(0.5, 0.5));
  EXPECT_LT(LevelDifficulty::Score(0.5, 1), LevelDifficulty::Score(1, 0.5));
  EXPECT_DOUBLE_EQ(LevelDifficulty::Score(1, 1), 0);
  EXPECT_DOUBLE_EQ(LevelDifficulty::Score(0, 0), 100);
  struct TypeCase {
    double score;
    int type;
  };
  for (auto [score, type] :
       {TypeCase{0, 0}, TypeCase{LevelDifficulty::kHardScore - 0.1, 0},
        TypeCase{LevelDifficulty::kHardScore, 1}, TypeCase{LevelDifficulty::kSuperHardScore - 0.1, 1},
        TypeCase{LevelDifficulty::kSuperHardScore, 2}, TypeCase{100, 2}})
    EXPECT_EQ(LevelDifficulty::TypeFor(score), type) << score;
  // Time: more moves, more time; the same moves get less time on a harder level.
  for (double moves : {10.0, 60.0, 150.0}) {
    EXPECT_LT(LevelDifficulty::TimeAllowance(moves, 50), LevelDifficulty::TimeAllowance(moves * 1.5, 50));
    EXPECT_GT(LevelDifficulty::TimeAllowance(moves, 10), LevelDifficulty::TimeAllowance(moves, 90));
    EXPECT_EQ(LevelDifficulty::TimeAllowance(moves, 40) % 5, 0);
  }
  EXPECT_EQ(LevelDifficulty::TimeAllowance(1, 0), 40);
  EXPECT_EQ(LevelDifficulty::TimeAllowance(100000, 100), 900);
}

TEST(LevelGenerator, TargetCurveRisesWithABreatherAfterEveryPeak) {
  for (int n = 5; n + 1 <= 1000; n += 5)
    EXPECT_LT(LevelGenerator::TargetDifficulty(n + 1), LevelGenerator::TargetDifficulty(n) - 5) << n;
  for (int n = 1; n + 50 <= 1000; n += 50) {
    double a = 0, b = 0;
    for (int k = 0; k < 50; ++k)
      a += LevelGenerator::TargetDifficulty(n + k), b += LevelGenerator::TargetDifficulty(n + 50 + k);
    EXPECT_LT(a, b) << n;
  }
}

// ---- The standard sequence.

TEST(StandardSequence, MeasuredCurveRisesOverEveryFiftyLevels) {
  const auto& levels = StandardSequence();
  ASSERT_EQ(levels.size(), static_cast<size_t>(LevelGenerator::kStandardCount));
  double previous = -1;
  for (size_t from = 0; from + 50 <= levels.size(); from += 50) {
    double sum = 0;
    for (size_t i = from; i < from + 50; ++i) sum += levels[i].difficulty.score;
    EXPECT_GT(sum / 50, previous) << "levels " << from + 1 << " to " << from + 50;
    previous = sum / 50;
  }
  // Peaks are followed by breathers: most levels after a fifth level play easier than it.
  int eased = 0, peaks = 0;
  for (size_t i = 4; i + 1 < levels.size(); i += 5, ++peaks)
    eased += levels[i + 1].difficulty.score < levels[i].difficulty.score;
  EXPECT_GE(eased * 10, peaks * 7) << eased << " of " << peaks;
}

// The measured curve keeps to its target: each 50 levels' mean within 5 points of the target's,
// no breather more than 5 above its target, no more than a quarter of the levels hard or super hard
// (the whole 1,000 levels are measured by bench/levelgen_bench.cpp and `shelfwise-levelgen report`).
TEST(StandardSequence, MeasuredCurveHoldsItsTargets) {
  const auto& levels = StandardSequence();
  ASSERT_EQ(levels.size(), static_cast<size_t>(LevelGenerator::kStandardCount));
  int hard = 0;
  for (size_t from = 0; from + 50 <= levels.size(); from += 50) {
    double score = 0, target = 0;
    for (size_t i = from; i < from + 50; ++i) {
      const auto& level = levels[i];
      score += level.difficulty.score;
      target += level.target;
      EXPECT_DOUBLE_EQ(level.target, LevelGenerator::TargetDifficulty(level.number));
      if (LevelGenerator::IsBreather(level.number))
        EXPECT_LE(level.difficulty.score, level.target + 5) << "breather " << level.number;
      hard += level.level.Level_Type >= 1;
    }
    EXPECT_NEAR(score / 50, target / 50, 5) << "levels " << from + 1 << " to " << from + 50;
  }
  EXPECT_LE(hard * 4, static_cast<int>(levels.size())) << hard << " hard or super hard";
}

TEST(StandardSequence, TypeAndTimeFollowTheMeasuredDifficulty) {
  const auto& levels = StandardSequence();
  int superHard = 0, hard = 0;
  for (const auto& level : levels) {
    const auto& d = level.difficulty;
    SCOPED_TRACE("level " + std::to_string(level.number));
    EXPECT_EQ(level.document["LevelData"]["Level_Type"].get<int>(), LevelDifficulty::TypeFor(d.score));
    EXPECT_EQ(level.level.Level_Type, LevelDifficulty::TypeFor(d.score));
    double greedyMoves = d.greedy.wins ? d.greedy.meanWinMoves : d.solverMoves;
    int seconds = level.document["LevelData"]["Level_Complete_Time_Second"].get<int>();
    double fair = LevelProof::FairSeconds(level.level, level.proof.moves);
    EXPECT_GE(seconds, fair);
    EXPECT_EQ(seconds % 5, 0);
    if (LevelGenerator::IsTimed(level.number))
      EXPECT_LE(seconds, fair + LevelGenerator::kTimedMargin + 5);
    else
      EXPECT_GE(seconds, LevelDifficulty::TimeAllowance(greedyMoves, d.score));
    superHard += level.level.Level_Type == 2;
    hard += level.level.Level_Type == 1;
    // A super-hard level defeats the greedy player most of the time.
    if (level.level.Level_Type == 2) EXPECT_LT(d.greedy.WinRate(), 0.5);
  }
  EXPECT_GT(superHard, 0);
  EXPECT_GT(hard, superHard);
  // The written file measures the same again (what `shelfwise-levelgen report` prints).
  for (size_t i = 9; i < levels.size(); i += 20) {
    const auto& level = levels[i];
    auto reloaded = LevelLoader::ParseText(level.document.dump(2), "level.json");
    ASSERT_TRUE(reloaded.level) << reloaded.error;
    auto again = LevelDifficulty::Measure(*reloaded.level, LevelGenerator::MeasureOptions(level.number));
    EXPECT_DOUBLE_EQ(again.score, level.difficulty.score) << level.number;
    EXPECT_EQ(LevelDifficulty::TypeFor(again.score), reloaded.level->Level_Type) << level.number;
  }
}

}  // namespace
}  // namespace sw
