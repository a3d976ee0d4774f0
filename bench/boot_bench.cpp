// The player's session: the boot from the loading scene to the first frame that takes input, with
// the local server and a warm data folder, with the server down (built-in fallback after the
// time-out), and on the game's own embedded backend (warm, and a first start in a fresh data folder),
// paced in real time as the window runs; and the switch from a won level to the next level's first
// frame, in CPU time, beside the level preparation alone.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "app/EmbeddedBackend.h"
#include "board/Global.h"
#include "content/ContentSettings.h"
#include "content/levels/LevelGenerator.h"
#include "home/HomeScreen.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MemoryUse.h"
#include "platform/RenderSystem.h"
#include "platform/Scene.h"
#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayRuntime.h"
#include "sdk/QuorvelSdk.h"
#include "support/NewPlayerSession.h"
#include "support/ServedContent.h"
#include "support/ServerProcess.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;

const char* kPassword = "bench-boot-password";
// The loading bar's own run from its start to its end width at 500 units a second (loading.json).
constexpr double kMinimumAnimationSeconds = (760.0 - 24.0) / 500.0;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Fixture {
  fs::path dir;
  std::unique_ptr<sw::testing::ServerProcess> server;
  std::string url;
  GamePlayRuntime session;
  bool ready = false;
  double homeShownSeconds = -1;  // of the last BootPaced: when the home scene became the active one

  Fixture() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Debug::SetEcho(false);
    Device::SetMode(DeviceMode::Recording);
    Connectivity::SetRecordedReachable(true);
    dir = fs::temp_directory_path() / ("shelfwise-boot-bench-" + std::to_string(::getpid()));
    if (!sw::testing::WriteContentSources(dir, {1, 2, 3, 4}).empty()) return;
    if (sw::testing::PackContent(SHELFWISE_PACK_BIN, dir, {"--password", kPassword}).exitCode != 0) return;
    StartServer();
    ready = !url.empty();
  }
  ~Fixture() {
    session.End();
    server.reset();
    Prefs::Close();
    Secrets::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void StartServer() {
    server = std::make_unique<sw::testing::ServerProcess>(
        std::vector<std::string>{"--content", (dir / "out").string()}, false);
    if (server->port() > 0) url = server->Url();
  }
  // A returning player past the onboarding at level 1 (or a new player), in a data folder of `name`;
  // an empty backend is the
  // game's own (the content settings as a game without options reads them).
  void UseFolder(const std::string& name, const std::string& backend, bool newPlayer = false) {
    session.End();
    Prefs::Close();
    Secrets::Close();
    fs::remove_all(dir / name);
    fs::create_directories(dir / name);
    DataFolder::Set(dir / name);
    Prefs::Open(dir / name / "prefs.db");
    Secrets::Open(dir / name / "secrets.json");
    if (!newPlayer) {
      Prefs::SetInt("isOnBordingLevel", 4);
      Prefs::SetInt("CurrentLevel", 1);
      Prefs::SetInt("gamePlayTimer", 1);  // the timer tutorial was seen
      Prefs::SetInt("homePlayInfo", 1);   // and the home screen's first-visit hint
    }
    if (backend.empty()) {
      ContentSettings::ApplyOptions({});
      return;
    }
    ContentSettings s;
    s.UseServer(backend);
    s.mode = "testing";
    s.encryptionKey_Test = kPassword;
    s.game_id_test = 1;
    ContentSettings::Set(s);
  }
  bool Interactive() {
    GameManager* gm = GameManager::Current();
    return SceneManager::GetActiveScene().name == "GamePlay" && gm && session.Sync() &&
           session.LiveItemCount() > 0 && !InputLock::Held();
  }
  // A new player's first screen: the first onboarding level's board takes input.
  bool OnboardingInteractive() {
    LevelManager* lm = LevelManager::instance.get();
    return SceneManager::GetActiveScene().name == "GamePlay" && lm && lm->currentOnBoerdingLevel &&
           session.Sync() && session.LiveItemCount() > 0;
  }
  // The home screen, where the boot lands, takes the play press.
  bool HomeInteractive() {
    HomeScreen* home = HomeScreen::Current();
    return SceneManager::GetActiveScene().name == "HomeScreen" && home && home->playBtn &&
           home->playBtn->IsInteractable();
  }
  // Boots and steps the engine at 60 updates a second of real time, as the window does; the wall
  // seconds until the first interactive frame (negative when it never came): the home screen's, or
  // with `toLevel` the level's, play pressed on the home screen and the start panel as a player does.
  double BootPaced(double limitSeconds, bool toLevel = false, bool newPlayer = false) {
    session.BeginGame(GamePlayRuntime::Options{});
    auto start = std::chrono::steady_clock::now();
    double virtualTime = 0;
    auto arrived = [&] {
      return newPlayer ? OnboardingInteractive() : toLevel ? Interactive() : HomeInteractive();
    };
    homeShownSeconds = -1;
    while (!arrived()) {
      if (homeShownSeconds < 0 && SceneManager::GetActiveScene().name == "HomeScreen")
        homeShownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (virtualTime > limitSeconds) return -1;
      if (toLevel && session.PressPlayOnHome()) continue;
      session.Step(1);
      virtualTime += 1.0 / 60;
      auto due = start + std::chrono::duration<double>(virtualTime);
      std::this_thread::sleep_until(due);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// Each benchmark joins the SDK's threads when it ends: none may outlive the stores it writes, and a
// thread still running at exit would abort the program.
struct SdkThreadsJoined {
  ~SdkThreadsJoined() { QuorvelSdk::Shutdown(); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_BootToFirstInteractiveFrame_LocalServerWarmData(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  if (!f.ready) return state.SkipWithError("no content or server");
  f.UseFolder("warm", f.url);
  if (f.BootPaced(20) < 0) return state.SkipWithError("the warm-up boot did not reach the home screen");
  double wall = 0;
  for (auto _ : state) {
    double s = f.BootPaced(20);
    if (s < 0) return state.SkipWithError("the boot did not reach the home screen");
    state.SetIterationTime(s);
    wall += s;
  }
  double mean = wall / state.iterations();
  state.counters["wall_s"] = mean;
  state.counters["beyond_animation_s"] = mean - kMinimumAnimationSeconds;
}
BENCHMARK(BM_BootToFirstInteractiveFrame_LocalServerWarmData)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_BootToFirstInteractiveFrame_ServerDown(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  if (!f.ready) return state.SkipWithError("no content");
  f.UseFolder("down", "http://127.0.0.1:9");
  double wall = 0;
  for (auto _ : state) {
    double s = f.BootPaced(60);
    if (s < 0) return state.SkipWithError("the boot did not reach the home screen");
    state.SetIterationTime(s);
    wall += s;
  }
  double mean = wall / state.iterations();
  state.counters["wall_s"] = mean;
  // Here the loading scene waits out its 30-second time-out before the built-in level.
  state.counters["beyond_timeout_s"] = mean - 30;
}
BENCHMARK(BM_BootToFirstInteractiveFrame_ServerDown)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef SHELFWISE_CONTENT_DIR
// The game's own backend for one benchmark (the others talk to the local server or none).
struct EmbeddedInstalled {
  EmbeddedInstalled() { EmbeddedBackend::Install(SHELFWISE_CONTENT_DIR); }
  ~EmbeddedInstalled() { EmbeddedBackend::Uninstall(); }
};

// The game's own backend, answering in-process from the content the build made: a returning player
// (warm data folder: registered, the level's archive and the packs already there) to the home screen.
void BM_BootToFirstInteractiveFrame_EmbeddedWarmData(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  EmbeddedInstalled embedded;
  f.UseFolder("embedded-warm", "");
  if (f.BootPaced(20) < 0) return state.SkipWithError("the warm-up boot did not reach the home screen");
  double wall = 0, shown = 0;
  for (auto _ : state) {
    double s = f.BootPaced(20);
    if (s < 0) return state.SkipWithError("the boot did not reach the home screen");
    state.SetIterationTime(s);
    wall += s;
    shown += f.homeShownSeconds;
  }
  double mean = wall / state.iterations();
  state.counters["wall_s"] = mean;
  state.counters["beyond_animation_s"] = mean - kMinimumAnimationSeconds;
  // The home screen is up this much after the bar's own run; its play button then waits out the
  // home's own first moment (playEnableDelay, or hintDelay for the first visit's hint).
  state.counters["home_shown_beyond_animation_s"] = shown / state.iterations() - kMinimumAnimationSeconds;
}
BENCHMARK(BM_BootToFirstInteractiveFrame_EmbeddedWarmData)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A first start: a new player in a fresh data folder (registration, the level record, the level's
// and the packs' archives downloaded and unpacked) to the first onboarding level's board.
void BM_BootToFirstInteractiveFrame_EmbeddedColdStart(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  EmbeddedInstalled embedded;
  double wall = 0;
  int run = 0;
  for (auto _ : state) {
    f.UseFolder("embedded-cold-" + std::to_string(run++), "", true);
    double s = f.BootPaced(20, false, true);
    if (s < 0) return state.SkipWithError("the boot did not reach the first onboarding level");
    state.SetIterationTime(s);
    wall += s;
  }
  double mean = wall / state.iterations();
  state.counters["wall_s"] = mean;
  state.counters["beyond_animation_s"] = mean - kMinimumAnimationSeconds;
}
BENCHMARK(BM_BootToFirstInteractiveFrame_EmbeddedColdStart)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
#endif

// From the won level's scene to the first frame of the next level's fresh scene: the background
// build, the activation and the placement, in CPU seconds (the fade's own waits are not work).
void BM_SceneSwitchToNextLevel(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  if (!f.ready) return state.SkipWithError("no content or server");
  f.UseFolder("switch", f.url);
  if (f.BootPaced(20, true) < 0) return state.SkipWithError("the boot did not reach the level");
  for (auto _ : state) {
    Ref<GameManager> old = GameManager::Current();
    double t0 = CpuSeconds();
    auto op = SceneManager::LoadSceneAsync("GamePlay");
    int steps = 0;
    while ((GameManager::Current() == old.get() || !f.session.Sync() || f.session.LiveItemCount() == 0) &&
           steps < 30) {
      f.session.Step(1);
      ++steps;
    }
    double t1 = CpuSeconds();
    if (steps >= 30) return state.SkipWithError("the next scene did not come");
    state.SetIterationTime(t1 - t0);
  }
}
BENCHMARK(BM_SceneSwitchToNextLevel)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The level preparation alone: the prepared level placed on the board as it stands, and its first
// frame.
void BM_LevelPreparationAlone(benchmark::State& state) {
  SdkThreadsJoined joined;
  Fixture& f = F();
  if (!f.ready) return state.SkipWithError("no content or server");
  f.UseFolder("alone", f.url);
  if (f.BootPaced(20, true) < 0) return state.SkipWithError("the boot did not reach the level");
  LevelManager* lm = LevelManager::instance.get();
  if (!lm || !lm->assetLevelObject) return state.SkipWithError("no prepared level");
  LevelAsset level = *lm->assetLevelObject;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    lm->LoadLevel(level, lm->GetCurrentLevel());
    f.session.Step(1);
    double t1 = CpuSeconds();
    state.SetIterationTime(t1 - t0);
  }
}
BENCHMARK(BM_LevelPreparationAlone)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The new player's session (boot, the onboarding, home, levels 1-3 with a loss and a retry, the pause
// panel, a restart) drawn by SDL's software renderer at the phone's 1080x1920 and at half that, as a
// window without a graphics card draws it. Each update's wall time, drawing included, is one frame:
// the worst, the 99th percentile, the frames over 16.7 and 33 ms, and where the worst one was; the
// scene changes on the game's clock (the last coin landing to the home screen taking input, home's
// play to the start panel's, its play to the level's); the process's peak resident memory over the
// session.
double PeakRssMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_NewPlayerSession(benchmark::State& state) {
  MemoryUse::KeepLargeBlocksApart();  // as the application's start does
  SdkThreadsJoined joined;
  Fixture& f = F();
  if (!f.ready) return state.SkipWithError("no content or server");
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  RenderSystem::Attach(renderer, surface);
  Engine::SetDrawPhase([] { RenderSystem::DrawFrame(); });
  std::vector<double> frames;
  std::map<std::string, std::vector<double>> changes;
  std::string worstWhere, error;
  double worst = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.UseFolder("session", f.url, true);
    RenderSystem::ClearCaches();
    ResetPeakRss();
    state.ResumeTiming();
    sw::testing::NewPlayerSession player(f.session);
    std::vector<std::pair<std::string, double>> rss;  // resident MiB every half second, for a closer look
    player.betweenUpdates = [&, n = 0]() mutable {
      if (++n % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (n % 30 == 0 && std::getenv("SHELFWISE_SESSION_FRAMES")) {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        rss.emplace_back(player.part(), resident * 4096 / 1048576.0);
      }
    };
    player.options.width = w, player.options.height = h;
    player.Record();
    bool ok = player.Play(&error);
    f.session.End();
    state.PauseTiming();
    peak = std::max(peak, PeakRssMiB());
    if (!ok) break;
    for (auto& u : player.updates()) {
      frames.push_back(u.seconds * 1000);
      if (u.seconds * 1000 > worst) worst = u.seconds * 1000, worstWhere = u.part + " / " + u.scene;
    }
    for (auto& c : player.changes()) changes[c.what].push_back(c.seconds);
    // Every frame, for a closer look: SHELFWISE_SESSION_FRAMES=FILE writes them as CSV.
    if (const char* out = std::getenv("SHELFWISE_SESSION_FRAMES")) {
      std::ofstream csv(std::string(out) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".csv");
      csv << "frame,ms,scene,part\n";
      std::ofstream mem(std::string(out) + "-" + std::to_string(w) + "x" + std::to_string(h) + "-rss.csv");
      for (auto& [part, mib] : rss) mem << part << ',' << mib << '\n';
      for (size_t i = 0; i < player.updates().size(); ++i) {
        auto& u = player.updates()[i];
        csv << i << ',' << u.seconds * 1000 << ',' << u.scene << ',' << u.part << '\n';
      }
    }
    state.ResumeTiming();
  }
  Engine::SetDrawPhase({});
  RenderSystem::ClearCaches();
  RenderSystem::Attach(nullptr);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  std::sort(frames.begin(), frames.end());
  auto pct = [&](double p) {
    return frames.empty() ? 0 : frames[static_cast<size_t>(p * (frames.size() - 1))];
  };
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["p50_ms"] = pct(0.5);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["worst_ms"] = worst;
  state.counters["over_16.7ms"] =
      static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double v) { return v > 16.7; }));
  state.counters["over_33ms"] =
      static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double v) { return v > 33; }));
  state.counters["peak_rss_MiB"] = peak;
  for (auto& [what, list] : changes) {
    double most = *std::max_element(list.begin(), list.end());
    std::string key = what;
    std::replace(key.begin(), key.end(), ' ', '_');
    state.counters[key + "_s_max"] = most;
  }
  state.SetLabel("worst frame in " + worstWhere);
}
BENCHMARK(BM_NewPlayerSession)->Args({540, 960})->Args({1080, 1920})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
