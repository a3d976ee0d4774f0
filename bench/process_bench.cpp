// Whole programs as the player and the scripts start them, each beside its floor in the same run:
// - the headless game from its start to its first frame on the largest generated level, beside a
//   program that only opens SDL's dummy video and audio drivers;
// - the peak memory of the headless game playing that level for 30 s, beside `shelfwise-pack
//   --help` (the same libraries loaded, nothing done).
// Times are wall-clock times of the whole process (spawn to exit, so the first frame and shutdown are
// included); memory is the kernel's peak resident set of the process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "content/levels/LevelGenerator.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace sw;

constexpr int kLargestLevel = 184;  // the most items of the first 200 levels (129 in 9 frames, 2 buckets)

struct Run {
  double seconds = -1;
  double peakMiB = 0;
};

// Runs argv to its end with stdout and stderr closed.
Run Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  Run run;
  if (rc != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = usage.ru_maxrss / 1024.0;
  return run;
}

struct Content {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-process-bench-" + std::to_string(::getpid()));
  fs::path level = dir / "level.json";
  bool ready = false;
  Content() {
    fs::create_directories(dir);
    auto made = LevelGenerator::Make(kLargestLevel);
    if (!made) return;
    std::ofstream(level) << made->document.dump();
    ready = true;
  }
  ~Content() { fs::remove_all(dir); }
  // A fresh data folder per run: nothing kept from an earlier one.
  std::string Data(int n) const { return (dir / ("data" + std::to_string(n))).string(); }
};
const Content& TheContent() {
  static Content c;
  return c;
}

void Measure(benchmark::State& state, const std::function<std::vector<std::string>(int)>& command) {
  int n = 0;
  double peak = 0;
  for (auto _ : state) {
    Run r = Spawn(command(n++));
    if (r.seconds < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peakMiB);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
  auto& c = TheContent();
  Measure(state, [&](int n) {
    return std::vector<std::string>{SHELFWISE_BIN, "--headless",     "--data",       c.Data(n),
                                    "--level",     c.level.string(), "--quit-after", "0"};
  });
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FloorSdlDummyDrivers(benchmark::State& state) {
  Measure(state, [](int) { return std::vector<std::string>{SHELFWISE_FLOOR_BIN}; });
}
BENCHMARK(BM_FloorSdlDummyDrivers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HeadlessPlayThirtySeconds(benchmark::State& state) {
  auto& c = TheContent();
  Measure(state, [&](int n) {
    return std::vector<std::string>{SHELFWISE_BIN, "--headless",     "--data",       c.Data(100 + n),
                                    "--level",     c.level.string(), "--quit-after", "30"};
  });
}
BENCHMARK(BM_HeadlessPlayThirtySeconds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FloorPackHelp(benchmark::State& state) {
  Measure(state, [](int) { return std::vector<std::string>{SHELFWISE_PACK_BIN, "--help"}; });
}
BENCHMARK(BM_FloorPackHelp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
