// The home scene: its build and first frame (beside the gameplay scene's), and the packs tab with 40
// packs while a finger scrolls it: one update plus the draw list.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "home/HomeScene.h"
#include "platform/DataFolder.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/store/Prefs.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"
#include "scenes/GameScenes.h"

namespace {
using namespace sw;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Store {
  Store() {
    auto dir = std::filesystem::temp_directory_path() / "shelfwise-home-bench";
    std::filesystem::remove_all(dir);
    DataFolder::Set(dir);
    Prefs::Open(dir / "prefs.db");
    Prefs::SetInt("homePlayInfo", 1);
    Debug::SetEcho(false);
  }
  ~Store() { Prefs::Close(); }
};

// Everything one frame draws of the screen canvases (what is scrolled out is left out).
size_t DrawList() {
  size_t n = RenderSystem::BuildDrawList().size();
  for (Canvas* c : Canvas::All())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) n += RenderSystem::CollectCanvas(c);
  return n;
}

// A scene change as the game makes it: the kept services (audio, localization, the fade) are up
// from a first scene, and each iteration loads the scene by name, runs its first two updates (Awake,
// Start, the first Update) and builds the frame's draw list.
void SceneBuildAndFirstFrame(benchmark::State& state, const char* scene) {
  Store store;
  GamePlayRuntime session;
  GamePlayRuntime::Options o;
  o.buildScene = [](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load()); };
  session.Begin(o);
  GameScenes::Register();
  size_t drawn = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    SceneManager::LoadScene(scene);
    session.Step(3);  // the change at the end of one update, then the scene's first two updates
    drawn = DrawList();
    double t1 = CpuSeconds();
    state.SetIterationTime(t1 - t0);
  }
  if (SceneManager::GetActiveScene().name != scene) state.SkipWithError("the scene did not open");
  session.End();
  state.counters["drawn"] = static_cast<double>(drawn);
}

void BM_HomeSceneBuildAndFirstFrame(benchmark::State& state) { SceneBuildAndFirstFrame(state, "HomeScreen"); }
BENCHMARK(BM_HomeSceneBuildAndFirstFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_GamePlaySceneBuildAndFirstFrame(benchmark::State& state) {
  SceneBuildAndFirstFrame(state, "GamePlay");
}
BENCHMARK(BM_GamePlaySceneBuildAndFirstFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The packs tab with 40 packs, a finger dragging it up and down: each iteration is one update (the
// finger's move, the scroll, the tiles' animators) and the draw list of the frame.
void BM_PacksTabScroll40Packs(benchmark::State& state) {
  Store store;
  GamePlayRuntime session;
  HomeTemplate values = HomeTemplate::Load();
  while (values.packs.size() < 40) {
    HomePack p = values.packs[values.packs.size() % 10];
    p.packName = "pack_" + std::to_string(values.packs.size() + 1);
    p.unlockLevel = static_cast<int>(values.packs.size()) * 5;
    values.packs.push_back(p);
  }
  for (int i = 1; i <= 20; ++i) Prefs::SetInt("pack_" + std::to_string(i), 1);  // half of them owned
  GamePlayRuntime::Options o;
  o.buildScene = [values](GamePlayRuntime&) { HomeScene::Build(values); };
  session.Begin(o);
  session.Advance(1.5f);
  session.Press("PacksTabButton");
  session.Advance(0.6f);
  GameObject* view = SceneManager::GetActiveScene().Find("PacksScroll");
  auto* scroll = view ? view->GetComponent<ScrollRect>() : nullptr;
  if (!scroll) return state.SkipWithError("no packs list");
  Vector2 at = view->GetComponent<RectTransform>()->ScreenPosition();
  Input::PointerDown(0, at);
  session.Step(1);
  float y = at.y, dir = 6;
  size_t drawn = 0;
  for (auto _ : state) {
    y += dir;
    if (y > at.y + 300 || y < at.y - 300) dir = -dir;
    Input::PointerMove(0, {at.x, y});
    session.Step(1);
    drawn = DrawList();
    benchmark::DoNotOptimize(drawn);
  }
  Input::PointerUp(0, {at.x, y});
  state.counters["drawn"] = static_cast<double>(drawn);
  state.counters["offset"] = scroll->offset().y;
  session.End();
}
BENCHMARK(BM_PacksTabScroll40Packs)->Unit(benchmark::kMicrosecond);

}  // namespace
