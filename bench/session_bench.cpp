// A new player's first session, played by the game program itself (--play-session 3, then a restart
// with --play-session 0 on the same data folder) against the local server, with its frame statistics
// (--stats, docs/stats.md): the onboarding, levels 1-3 from home, a level with the pause panel, lost
// and retried, and a restart. Headless, and in a window under Xvfb at 540x960 and 1080x1920 with SDL's
// software renderer.
//
// Counters: frame work time p50/p95/p99/worst (ms, over both runs), frames over 16.7 and 33.3 ms, the
// peak memory of the larger run (MiB, VmHWM), and CPU seconds per 60 s of play (CPU time of both
// processes over their frames at 60 a second). Targets: headless at most 60 MiB and 5 CPU seconds per
// 60 s of play (as the program runs headless, drawing only for screenshots).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/levels/LevelGenerator.h"
#include "platform/formats/JsonRecord.h"
#include "support/Programs.h"
#include "support/ServedContent.h"
#include "support/ServerProcess.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;
using sw::testing::RunProgram;
using sw::testing::ServerProcess;

// The content (levels 1-8 and pack 1) and its server, made once for the program.
struct Backend {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-session-bench-" + std::to_string(::getpid()));
  fs::path password = dir / "archive-password";
  std::unique_ptr<ServerProcess> server;
  std::string error;
  Backend() {
    fs::remove_all(dir);
    error = sw::testing::WriteContentSources(dir, {1, 2, 3, 4, 5, 6, 7, 8});
    if (!error.empty()) return;
    std::ofstream(password) << "session-bench-password\n";
    auto r = sw::testing::PackContent(SHELFWISE_PACK_BIN, dir, {"--password-file", password.string()});
    if (r.exitCode != 0) {
      error = "the packer failed: " + r.output;
      return;
    }
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"--content", (dir / "out").string()});
    if (server->port() <= 0) error = "the server did not start";
  }
  ~Backend() {
    server.reset();
    fs::remove_all(dir);
  }
};

Backend& TheBackend() {
  static Backend b;
  return b;
}

// An X server of its own (Xvfb), on the first free display from :90; stopped at the end.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int n = 90; n < 110 && pid_ <= 0; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      std::string display = ":" + std::to_string(n);
      std::vector<std::string> args = {"Xvfb", display, "-screen", "0", "1200x2000x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = -1;
      int rc = posix_spawnp(&pid, "Xvfb", &files, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&files);
      if (rc != 0) return;  // not installed
      for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid || !fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
        ::kill(pid, SIGTERM);
        continue;  // taken meanwhile, or failed: the next one
      }
      pid_ = pid, display_ = display;
    }
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Stats {
  std::vector<double> frameMs;
  double peakMiB = 0, cpuSeconds = 0;
  std::string worstWhere;
  double worst = 0;
};

// One run of the game playing its session; false with the reason in `error`.
bool Play(const std::vector<std::string>& extra, const fs::path& data, int levels, Stats& into,
          std::string& error) {
  Backend& b = TheBackend();
  fs::path statsFile = data.string() + "-" + std::to_string(levels) + ".json";
  std::vector<std::string> argv = {
      SHELFWISE_BIN,          "--data",  data.string(),      "--play-session",
      std::to_string(levels), "--stats", statsFile.string(), "--server",
      b.server->Url(),        "--mode",  "testing",          "--archive-password-file",
      b.password.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto r = RunProgram(argv);
  std::ifstream in(statsFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto j = ParseJson(text);
  if (r.exitCode != 0 || !j) {
    error = "the session failed (exit " + std::to_string(r.exitCode) +
            "): " + r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    return false;
  }
  for (const auto& ms : (*j)["frameMs"]) into.frameMs.push_back(ms.get<double>());
  into.peakMiB = std::max(into.peakMiB, (*j).value("peakMemoryMiB", 0.0));
  into.cpuSeconds += (*j).value("cpuSeconds", 0.0);
  const Json& w = (*j)["worst"];
  if (w.value("ms", 0.0) > into.worst) {
    into.worst = w.value("ms", 0.0);
    into.worstWhere = w.value("scene", "") + ", " + w.value("event", "");
  }
  return true;
}

void Report(benchmark::State& state, Stats& s) {
  std::vector<double> ms = s.frameMs;
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    if (ms.empty()) return 0.0;
    size_t i = static_cast<size_t>(std::ceil(p * ms.size())) - 1;
    return ms[std::min(i, ms.size() - 1)];
  };
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["p50_ms"] = pct(0.5);
  state.counters["p95_ms"] = pct(0.95);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["worst_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["over16_7ms"] =
      static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1000.0 / 60; }));
  state.counters["over33_3ms"] =
      static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1000.0 / 30; }));
  state.counters["peak_MiB"] = s.peakMiB;
  state.counters["cpu_s_per_60s_play"] = ms.empty() ? 0 : s.cpuSeconds / (ms.size() / 60.0) * 60;
  state.SetLabel("worst frame in " + s.worstWhere);
}

// The first session on a fresh data folder, then the game started again on it.
void RunSession(benchmark::State& state, const std::vector<std::string>& extra) {
  Backend& b = TheBackend();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : state) {
    Stats s;
    fs::path data = b.dir / ("data-" + std::to_string(state.range(0)) + "-" + std::to_string(::getpid()));
    fs::remove_all(data);
    std::string error;
    bool ok = Play(extra, data, 3, s, error) && Play(extra, data, 0, s, error);
    fs::remove_all(data);
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
    Report(state, s);
  }
}

// Headless as a player's program runs it (frames are drawn only for a screenshot), and with every
// frame drawn into the offscreen surface (Arg 1), for what drawing costs.
void BM_NewPlayerSessionHeadless(benchmark::State& state) {
  std::vector<std::string> args = {"--headless"};
  if (state.range(0)) args.push_back("--draw-every-frame");
  RunSession(state, args);
}
BENCHMARK(BM_NewPlayerSessionHeadless)
    ->ArgName("draw_every_frame")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// In a window of that height (9:16) under Xvfb with SDL's software renderer.
void BM_NewPlayerSessionWindow(benchmark::State& state) {
  VirtualDisplay x;
  if (x.display().empty()) {
    state.SkipWithError("no Xvfb (apt-get install xvfb)");
    return;
  }
  int h = static_cast<int>(state.range(0)), w = h * 9 / 16;
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  unsetenv("SDL_VIDEODRIVER");
  RunSession(state, {"--size", std::to_string(w) + "x" + std::to_string(h)});
  unsetenv("DISPLAY");
  unsetenv("SDL_RENDER_DRIVER");
}
BENCHMARK(BM_NewPlayerSessionWindow)
    ->Arg(960)
    ->Arg(1920)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
