// Engine costs: one update of a busy scene, the sorted draw list, a headless software frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Tween.h"

using namespace sw;

namespace {
struct Spinner : Component {
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

void BM_UpdateTenThousandObjectsAndAThousandTweens(benchmark::State& state) {
  Engine::Reset();
  for (int i = 0; i < 10000; ++i) GameObject::Create("o")->AddComponent<Spinner>();
  for (int i = 0; i < 1000; ++i) {
    auto* go = GameObject::Create("t");
    // One leg lasts 1000 seconds, or 60,000 updates of 1/60 s, and then loops back, so the tweens
    // stay active while updates are timed.
    Tween::MoveX(&go->transform(), 5, 1000).SetLoops(-1, LoopType::Yoyo);
  }
  Engine::Step(1.f / 60);  // Start runs once
  for (auto _ : state) Engine::Step(1.f / 60);
  state.counters["objects"] = static_cast<double>(Engine::ObjectCount());
  Engine::Reset();
}
BENCHMARK(BM_UpdateTenThousandObjectsAndAThousandTweens)->Unit(benchmark::kMillisecond);

void MakeSprites(int n) {
  auto sprite = Sprite::RoundedRect("item", 96, 96, 20, {0.9f, 0.5f, 0.3f, 1});
  for (int i = 0; i < n; ++i) {
    auto* go = GameObject::Create("s");
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    // 7919 % 64 is 47, so the orders run 0, 47, 30, 13 and so on. As 47 is odd, each 64 sprites in
    // a row take all 64 orders, out of sequence, which gives the sort real work.
    r->sortingOrder = (i * 7919) % 64;
    // Rows of 40: sprite 41 is column 1, row 1, at (-2.85, -4.8).
    go->transform().SetPosition({(i % 40) * 0.15f - 3, (i / 40) * 0.2f - 5, 0});
  }
  Engine::Step(1.f / 60);
}

void BM_SortedDrawListTwoThousandSprites(benchmark::State& state) {
  Engine::Reset();
  MakeSprites(2000);
  for (auto _ : state) benchmark::DoNotOptimize(RenderSystem::BuildDrawList().size());
  Engine::Reset();
}
BENCHMARK(BM_SortedDrawListTwoThousandSprites)->Unit(benchmark::kMicrosecond);

void BM_HeadlessFrame1080x1920FiveHundredSprites(benchmark::State& state) {
  // The hint must precede the video start, which is when SDL picks its driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  RenderSystem::Attach(renderer);
  Screen::SetSize(1080, 1920);
  Engine::Reset();
  // The camera is created after the reset, which would otherwise clear it away with the old scene.
  GameObject::Create("cam")->AddComponent<Camera>()->orthographicSize = 5.4f;
  MakeSprites(500);
  for (auto _ : state) RenderSystem::DrawFrame();
  Engine::Reset();
  // Detach first, so the render system keeps no pointer to a destroyed renderer; the renderer in
  // turn goes before the surface it draws into.
  RenderSystem::Attach(nullptr);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_HeadlessFrame1080x1920FiveHundredSprites)->Unit(benchmark::kMillisecond);
}  // namespace
