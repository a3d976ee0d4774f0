// Level generation costs, on one core: the whole 1,000-level sequence made and proven (each level
// dealt, solved, played by the scripted players and aimed at the curve), the solver's cost per
// position on late levels, and the scripted players' cost per move.
//
//   build/release/bench/bench_levelgen_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "board/LevelModel.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelSolver.h"

namespace {
using namespace sw;

// Levels 1 to 1,000 of the standard seed, one after another; `deals` counts the boards dealt.
void BM_Generate1000Levels(benchmark::State& state) {
  for (auto _ : state) {
    long deals = 0;
    for (int n = 1; n <= 1000; ++n) {
      auto level = LevelGenerator::Make(n);
      if (!level) {
        state.SkipWithError("a level could not be made");
        return;
      }
      deals += level->attempts;
    }
    state.counters["deals"] = static_cast<double>(deals);
  }
}
BENCHMARK(BM_Generate1000Levels)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

const std::vector<LevelTemplate>& LateLevels() {
  static const std::vector<LevelTemplate> levels = [] {
    std::vector<LevelTemplate> out;
    for (int n = 900; n < 910; ++n)
      if (auto level = LevelGenerator::Make(n)) out.push_back(level->level);
    return out;
  }();
  return levels;
}

// A full-budget search on each late level; the time per position is the solver's node cost.
void BM_SolverPerPosition(benchmark::State& state) {
  const auto& levels = LateLevels();
  LevelSolver::Options options;
  options.maxNodes = 20000;
  long nodes = 0;
  for (auto _ : state)
    for (const auto& level : levels) nodes += LevelSolver::Solve(level, options).nodes;
  state.counters["positions"] = benchmark::Counter(static_cast<double>(nodes));
  state.counters["per_position"] = benchmark::Counter(
      static_cast<double>(nodes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolverPerPosition)->Unit(benchmark::kMillisecond);

// Runs of one scripted player on the late levels; the time per move is a playout's step cost.
void BM_PlayerPerMove(benchmark::State& state) {
  auto player = state.range(0) ? ScriptedPlayer::Greedy : ScriptedPlayer::Random;
  const auto& levels = LateLevels();
  std::vector<LevelModel> models(levels.begin(), levels.end());
  long moves = 0;
  uint64_t seed = 1;
  for (auto _ : state)
    for (auto& model : models) {
      int played = 0;
      LevelDifficulty::Play(model, player, seed++, &played);
      moves += played;
    }
  state.SetLabel(state.range(0) ? "greedy" : "random");
  state.counters["per_move"] = benchmark::Counter(static_cast<double>(moves),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerPerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
