// Board costs on a 40-frame, 8-layer level (960 items): load and layout, one steady update, and one
// drop through landing, match check and layer advance.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "board/DefaultItemPack.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "support/BoardSession.h"

namespace {
using namespace sw;

// Frame f, layer l holds three of one kind, except layer 0 of every frame holds [k, k, null] so a
// third k from the next frame completes it.
std::string BigLevel() {
  auto& names = DefaultItemPack::Names();
  std::string frames;
  for (int f = 0; f < 40; ++f) {
    std::string layers;
    for (int l = 0; l < 8; ++l) {
      std::string k = "\"" + names[(f * 8 + l) % names.size()] + "\"";
      layers += (l ? "," : "") + std::string("[") + k + "," + k + "," + k + "]";
    }
    float x = -1.6f + 3.2f * (f % 2), y = 4.5f - 0.45f * (f / 2);
    frames += (f ? "," : "") + std::string(R"({"position":[)") + std::to_string(x) + "," + std::to_string(y) +
              R"(],"layers":[)" + layers + "]}";
  }
  return R"({"format":"shelfwise-level","version":1,"frames":[)" + frames + "]}";
}

const std::string& Level() {
  static std::string text = BigLevel();
  return text;
}

void BM_LoadAndLayout(benchmark::State& state) {
  Debug::SetEcho(false);
  BoardSession s;
  s.Begin();
  auto parsed = LevelLoader::ParseText(Level(), "big.json");
  for (auto _ : state) {
    state.PauseTiming();
    if (s.levelRoot()) DestroyImmediate(s.levelRoot());  // the previous copy goes outside the measurement
    s.Step(1);
    state.ResumeTiming();
    s.Place(*parsed.level);  // build the copy, then the first update: frame start and layout
  }
  state.counters["items"] = s.LiveItemCount();
  s.End();
}
BENCHMARK(BM_LoadAndLayout)->Unit(benchmark::kMillisecond);

void BM_ParseLoadAndLayout(benchmark::State& state) {
  Debug::SetEcho(false);
  BoardSession s;
  s.Begin();
  for (auto _ : state) {
    state.PauseTiming();
    if (s.levelRoot()) DestroyImmediate(s.levelRoot());
    s.Step(1);
    state.ResumeTiming();
    std::string error;
    s.PlaceText(Level(), "big.json", &error);
  }
  s.End();
}
BENCHMARK(BM_ParseLoadAndLayout)->Unit(benchmark::kMillisecond);

void BM_SteadyUpdate(benchmark::State& state) {
  Debug::SetEcho(false);
  BoardSession s;
  s.Begin();
  std::string error;
  s.PlaceText(Level(), "big.json", &error);
  s.Advance(1.f);
  for (auto _ : state) Engine::Step(1.f / 60);
  s.End();
}
BENCHMARK(BM_SteadyUpdate)->Unit(benchmark::kMicrosecond);

// One drop: the slot takes the item (old frame's layer check, curtains, match check of the new frame,
// which matches), then the layer advance of the matched frame, as the delayed steps run them.
void BM_DropMatchAdvance(benchmark::State& state) {
  Debug::SetEcho(false);
  BoardSession s;
  s.Begin();
  auto parsed = LevelLoader::ParseText(Level(), "big.json");
  for (auto _ : state) {
    s.Place(*parsed.level);
    s.Advance(1.2f);  // coins of the last round are back in their pool, as in play
    FrameMatch3* f0 = s.frame(0);
    // Make room: column 2 of frame 0 lies empty, frame 1's front item is of frame 0's kind.
    ItemReferance* moved = f0->slot(2)->item.get();
    DestroyImmediate(&moved->gameObject());
    f0->slot(2)->isSlotEmpty = true;
    ItemReferance* kind = s.FrontItem(0, 0);
    ItemReferance* donor = s.FrontItem(1, 0);
    donor->spriteRenderer->sprite = kind->spriteRenderer->sprite;
    ItemDropSlot* target = f0->slot(2);
    // Only the board's work is timed (the set-up above rebuilds the level and would swamp it).
    auto t0 = std::chrono::steady_clock::now();
    // Landing: the slot takes the item, the old frame's layer check, curtains, the match and what it sets
    // off.
    DragAndDropObject::Current()->dropTargetSlot = target;
    DragAndDropObject::Current()->OnDropEnd(donor->dragAndDrop.get());
    // The layer advance of the cleared frame (run 0.2 s later in play).
    f0->frameItemList->CheckItemStackLayerActive(&f0->gameObject());
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  s.End();
}
BENCHMARK(BM_DropMatchAdvance)->UseManualTime()->Iterations(150)->Unit(benchmark::kMicrosecond);

// One update of a board of N falling frames (one full layer each) resting on the floor: what the
// loader's frame cap bounds. Built in code, so counts beyond the cap can be measured too.
void BM_FallingFramesUpdate(benchmark::State& state) {
  Debug::SetEcho(false);
  auto& names = DefaultItemPack::Names();
  LevelTemplate level;
  level.floorY = -4.8f;
  for (int f = 0; f < state.range(0); ++f) {
    FrameDef def;
    def.name = "Frame" + std::to_string(f);
    def.position = {-1.6f + 3.2f * (f % 2), 4.5f - 0.45f * static_cast<float>(f / 2)};
    def.isFrameDistroy = true;
    ItemDef item;
    item.sprite = names[static_cast<size_t>(f) % names.size()];
    def.layers.push_back({item, item, item});
    level.frames.push_back(def);
  }
  BoardSession s;
  s.Begin();
  s.Place(level);
  s.Advance(2.f);  // the frames have fallen and settled
  for (auto _ : state) Engine::Step(1.f / 60);
  state.counters["frames"] = static_cast<double>(state.range(0));
  s.End();
}
BENCHMARK(BM_FallingFramesUpdate)->Arg(9)->Arg(50)->Arg(200)->Arg(1004)->Unit(benchmark::kMillisecond);
}  // namespace
