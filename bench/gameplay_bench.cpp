// The gameplay scene on the largest sample level: one whole update (board, HUD, tweens, animators,
// physics) with the timer and movers running, and building the draw list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "board/LevelLoader.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/RenderSystem.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"

namespace {
using namespace sw;

// The sample level with the most items.
std::string LargestSample() {
  std::string best;
  int most = -1;
  for (auto& e : std::filesystem::directory_iterator(std::string(SHELFWISE_SOURCE_DIR) + "/assets/levels")) {
    auto r = LevelLoader::LoadFile(e.path().string());
    if (r.level && r.level->ItemCount() > most) {
      most = r.level->ItemCount();
      best = e.path().string();
    }
  }
  return best;
}

struct Scene {
  GamePlayRuntime session;
  Scene() {
    auto dir = std::filesystem::temp_directory_path() / "shelfwise-gameplay-bench";
    std::filesystem::remove_all(dir);
    DataFolder::Set(dir);
    Prefs::Open(dir / "prefs.db");
    Debug::SetEcho(false);
    session.Begin(GamePlayScene::SessionOptions());
    std::string file = LargestSample();
    std::string error;
    if (!session.PlaceFile(file, &error)) Debug::LogError(error);
    session.Advance(1);
    GameManager::Current()->clock->currentTime = 1e6f;  // the timer runs for the whole measurement
    GameManager::Current()->startTimer = true;
    GameManager::Current()->ComboEnable();
  }
  ~Scene() {
    session.End();
    Prefs::Close();
  }
};

void BM_GameplayUpdate(benchmark::State& state) {
  Scene s;
  for (auto _ : state) s.session.Step(1);
  state.SetLabel(LargestSample().substr(LargestSample().rfind('/') + 1));
}
BENCHMARK(BM_GameplayUpdate)->Unit(benchmark::kMicrosecond);

void BM_GameplayDrawList(benchmark::State& state) {
  Scene s;
  size_t n = 0;
  for (auto _ : state) {
    n = RenderSystem::BuildDrawList().size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["items"] = static_cast<double>(n);
}
BENCHMARK(BM_GameplayDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
