/*
 * Draws floats and integers from one shared engine whose fixed starting seed repeats the sequence
 * until InitState changes it.
 */
#include "platform/GameRandom.h"

namespace sw {
namespace {
std::mt19937_64 gEngine{0x5eed5eedULL};
}

void Random::InitState(uint64_t seed) { gEngine.seed(seed); }
std::mt19937_64& Random::engine() { return gEngine; }
float Random::value() { return std::uniform_real_distribution<float>(0.f, 1.f)(gEngine); }
float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  return min + (max - min) * value();
}
int Random::Range(int min, int maxExclusive) {
  // An empty range returns min without advancing the engine.
  if (maxExclusive <= min) return min;
  return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gEngine);
}

}  // namespace sw
