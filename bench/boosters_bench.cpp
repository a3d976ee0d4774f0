// The shuffle booster's work before its animation on a 40-frame, 8-layer board: the permutation of
// the stacks, the front census, the top-up and the pairing passes (ordinary and continue forms).
#include <benchmark/benchmark.h>

#include "boosters/PowerUpManager.h"
#include "platform/GameRandom.h"

using namespace sw;

namespace {
ShuffleModel Board(bool destroyable) {
  ShuffleModel m;
  m.anyDestroyable = destroyable;
  // 960 items of 32 kinds, 30 of each, dealt at random.
  std::vector<int> kinds;
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < 30; ++i) kinds.push_back(k);
  Random::InitState(7);
  ShuffleBooster::Shuffle(kinds);
  size_t next = 0;
  for (int f = 0; f < 40; ++f) {
    ShuffleModel::Stack s;
    for (int l = 0; l < 8; ++l) {
      ShuffleModel::Layer layer;
      for (int c = 0; c < 3; ++c) {
        layer.push_back(static_cast<int>(m.names.size()));
        m.names.push_back("kind" + std::to_string(kinds[next++]));
      }
      s.push_back(layer);
    }
    m.stacks.push_back(s);
  }
  return m;
}

void Run(benchmark::State& state, bool destroyable, bool continueForm) {
  const ShuffleModel board = Board(destroyable);
  for (auto _ : state) {
    ShuffleModel m = board;
    m.continueForm = continueForm;
    if (continueForm)
      for (auto& s : m.stacks) ShuffleBooster::Shuffle(s);
    ShuffleBooster::Shuffle(m.stacks);
    ShuffleModel::Result r = m.Run();
    benchmark::DoNotOptimize(r);
  }
}
}  // namespace

static void BM_BoosterShuffle40x8(benchmark::State& s) { Run(s, false, false); }
static void BM_BoosterShuffle40x8Destroyable(benchmark::State& s) { Run(s, true, false); }
static void BM_ContinueShuffle40x8(benchmark::State& s) { Run(s, false, true); }
BENCHMARK(BM_BoosterShuffle40x8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoosterShuffle40x8Destroyable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinueShuffle40x8)->Unit(benchmark::kMicrosecond);
