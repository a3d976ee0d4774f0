// Level generation costs, on one core: the whole 1,000-level sequence made and proven (each level
// dealt, solved, played by the scripted players and aimed at the curve; at most 30 s), `verify` of
// those 1,000 level files on the model (read, checked and their lines replayed; at most 5 s), the
// solver's cost per position on late levels, and the scripted players' cost per move.
//
//   build/release/bench/bench_levelgen_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelProof.h"
#include "content/levels/LevelSolver.h"
#include "platform/formats/Files.h"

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

// The 1,000 level files, written once to a scratch folder (removed at exit).
struct LevelFiles {
  std::filesystem::path dir;
  std::vector<std::filesystem::path> files;
  LevelFiles() {
    dir = std::filesystem::temp_directory_path() / ("shelfwise-verify-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int n = 1; n <= 1000; ++n)
      if (auto level = LevelGenerator::Make(n)) {
        files.push_back(dir / ("level_" + std::to_string(n) + ".json"));
        Files::WriteAtomic(files.back(), level->document.dump(2));
      }
  }
  ~LevelFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// What `shelfwise-levelgen verify DIR` does for each file: read it, replay its own line on the model
// and check its timer.
void BM_Verify1000Levels(benchmark::State& state) {
  static const LevelFiles levels;
  if (levels.files.size() != 1000) {
    state.SkipWithError("a level could not be made");
    return;
  }
  for (auto _ : state) {
    long moves = 0;
    for (const auto& file : levels.files) {
      auto loaded = LevelLoader::LoadFile(file.string());
      std::string error;
      if (!loaded.level || !LevelProof::Check(*loaded.level, &error)) {
        state.SkipWithError((file.string() + ": " + (loaded.level ? error : loaded.error)).c_str());
        return;
      }
      moves += static_cast<long>(loaded.level->proof.size());
    }
    state.counters["moves"] = static_cast<double>(moves);
  }
}
BENCHMARK(BM_Verify1000Levels)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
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
