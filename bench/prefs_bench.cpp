// Stored settings under a game's load: 10,000 writes spread over 100 updates (100 per update). The
// figure is the time each update spends committing its changes at its end, per sync mode.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/store/Prefs.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;

void BM_PrefsCommitPerUpdate(benchmark::State& state) {
  auto sync = state.range(0) == 0 ? PrefsSync::Full : PrefsSync::Normal;
  auto dir = fs::temp_directory_path() / ("shelfwise-prefs-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    PrefsStore store(dir / "prefs.db", sync);
    int update = 0;
    for (auto _ : state) {
      for (int i = 0; i < 100; ++i) {
        int key = update * 100 + i;
        if (i % 2)
          store.SetInt("int_" + std::to_string(key), key);
        else
          store.SetString("text_" + std::to_string(key), "value of key " + std::to_string(key));
      }
      auto start = std::chrono::steady_clock::now();
      store.Save();  // what the end-of-update hook runs
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      ++update;
    }
    state.counters["writes_per_update"] = 100;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_PrefsCommitPerUpdate)
    ->ArgName("sync_normal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PrefsWriteInMemory(benchmark::State& state) {
  auto dir = fs::temp_directory_path() / ("shelfwise-prefs-bench-w-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    PrefsStore store(dir / "prefs.db");
    int i = 0;
    for (auto _ : state) {
      int n = i++;
      store.SetInt("key_" + std::to_string(n % 10000), n);
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_PrefsWriteInMemory);

}  // namespace
