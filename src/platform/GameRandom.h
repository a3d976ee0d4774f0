#pragma once
// The game's random number source. Every random choice of the game draws from it, so one seed
// (--seed N) makes a whole run repeatable.
#include <cstdint>
#include <random>

namespace sw {

class Random {
 public:
  static void InitState(uint64_t seed);
  static float value();                         // uniform in [0, 1]
  static float Range(float min, float max);     // uniform in [min, max]
  static int Range(int min, int maxExclusive);  // uniform integer in [min, maxExclusive)
  static std::mt19937_64& engine();
};

}  // namespace sw
