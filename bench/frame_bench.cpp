// One software-drawn frame of the gameplay scene on the largest generated level (the level with the
// most items of the standard sequence), headless at the phone's 1080x1920 and at half that, beside
// the floor of the same surface: clearing it and reading it back, which every frame pays at least.
// Each frame follows one update, so movers move and the caches see a live scene.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;

// Of the first 200 levels, the one with the most items (129 in 9 frames and 2 buckets).
constexpr int kLargestLevel = 184;

struct Surface {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  Surface(int w, int h) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Surface() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

struct LevelScene {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-frame-bench-" + std::to_string(::getpid()));
  GamePlayRuntime session;
  Surface target;
  bool ready = false;
  LevelScene(int w, int h) : target(w, h) {
    fs::remove_all(dir);
    DataFolder::Set(dir);
    Prefs::Open(dir / "prefs.db");
    Debug::SetEcho(false);
    auto level = LevelGenerator::Make(kLargestLevel);
    if (!level) return;
    std::ofstream(dir / "level.json") << level->document.dump();
    RenderSystem::Attach(target.renderer, target.surface);
    GamePlayRuntime::Options options;
    options.width = w, options.height = h;
    session.Begin(GamePlayScene::SessionOptions(options));
    std::string error;
    if (!session.PlaceFile((dir / "level.json").string(), &error)) {
      Debug::LogError(error);
      return;
    }
    session.Advance(2);  // the board's entrance has settled
    GameManager::Current()->clock->currentTime = 1e6f;
    GameManager::Current()->startTimer = true;
    ready = true;
  }
  ~LevelScene() {
    session.End();
    RenderSystem::ClearCaches();
    RenderSystem::Attach(nullptr);
    Prefs::Close();
    fs::remove_all(dir);
  }
};

void BM_GameplayFrame(benchmark::State& state) {
  LevelScene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!s.ready) {
    state.SkipWithError("the level could not be placed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.session.Step(1);
    state.ResumeTiming();
    RenderSystem::DrawFrame();
  }
  state.counters["copies"] = RenderSystem::drawCallsLastFrame();
}
BENCHMARK(BM_GameplayFrame)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

// The floor: the same surface cleared and read back, nothing drawn.
void BM_FloorClearAndReadBack(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Surface s(w, h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(s.renderer, 40, 30, 20, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_FloorClearAndReadBack)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

// The first frame of a scene change, at the phone's size and at half of it: the new scene's
// backdrop (a vertical gradient stretched over the screen, as every scene has) with the fade's
// cover, a second such gradient, over it at half alpha (arg 1) or not yet there (arg 0). Each frame
// is the first of its pictures: the renderer's caches are emptied before it.
void BM_SceneChangeFirstFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Surface target(w, h);
  Debug::SetEcho(false);
  Engine::Reset();
  RenderSystem::Attach(target.renderer, target.surface);
  Screen::SetSize(w, h);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 5;
  auto gradient = [&](const char* name, Color top, int order) {
    auto* r = GameObject::Create(name)->AddComponent<SpriteRenderer>();
    r->sprite = SlicedBorders(Sprite::RoundedRect(name, 16, 256, 0, top, Color::clear(), 0, true), 0);
    r->drawMode = SpriteDrawMode::Sliced;
    r->size = {cam->worldWidth() * 1.02f, 10.2f};
    r->sortingOrder = order;
    return r;
  };
  gradient("wallpaper", {1.f, 0.93f, 0.8f, 1}, 0);
  auto* cover = gradient("cover", {1.f, 0.72f, 0.35f, 1}, 1);
  cover->color.a = 0.5f;
  cover->gameObject().SetActive(state.range(2) != 0);
  Engine::Step(1.f / 60);
  RenderSystem::ResetLargestCopy();
  for (auto _ : state) {
    state.PauseTiming();
    RenderSystem::ClearCaches();
    state.ResumeTiming();
    RenderSystem::DrawFrame();
  }
  state.counters["largest_copy_px"] = static_cast<double>(RenderSystem::largestCopyPixels());
  RenderSystem::ClearCaches();
  RenderSystem::Attach(nullptr);
  Engine::Reset();
}
BENCHMARK(BM_SceneChangeFirstFrame)
    ->ArgNames({"w", "h", "cover"})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 1})
    ->Unit(benchmark::kMillisecond);

// The fade's first frame over a scene: a small see-through picture (256x256, mostly clear wedges,
// as the cover's rays) stretched past the screen's edges at half alpha, its copy of the part that
// shows made anew each frame (the renderer's caches are emptied before it).
void BM_FadeStretchedPictureFirstFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Surface target(w, h);
  Debug::SetEcho(false);
  Engine::Reset();
  RenderSystem::Attach(target.renderer, target.surface);
  Screen::SetSize(w, h);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 5;
  constexpr int n = 256;
  std::vector<uint32_t> px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = x - n / 2.f, dy = y - n / 2.f, a = std::atan2(dy, dx);
      bool lit = std::cos(a * 12) > 0 && dx * dx + dy * dy < n * n / 4.f;
      px[y * n + x] = (lit ? 140u : 0u) << 24 | 0xd6f6ffu;
    }
  auto* r = GameObject::Create("rays")->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::FromPixels("rays", n, n, std::move(px));
  const float side = cam->worldWidth() * 1.5f;  // in units; the picture is 1 unit at 100 pixels
  r->transform().SetLocalScale({side * 100 / n, side * 100 / n, 1});
  r->color.a = 0.5f;
  Engine::Step(1.f / 60);
  RenderSystem::ResetLargestCopy();
  for (auto _ : state) {
    state.PauseTiming();
    RenderSystem::ClearCaches();
    state.ResumeTiming();
    RenderSystem::DrawFrame();
  }
  state.counters["largest_copy_px"] = static_cast<double>(RenderSystem::largestCopyPixels());
  RenderSystem::ClearCaches();
  RenderSystem::Attach(nullptr);
  Engine::Reset();
}
BENCHMARK(BM_FadeStretchedPictureFirstFrame)
    ->ArgNames({"w", "h"})
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

}  // namespace
