#pragma once
// The level sequence: level N is made from the seed and N alone, with a difficulty that rises with N
// (more frames, layers and kinds; chain locks, curtains, movers, falling frames, buckets, hidden and
// rope-locked items come in one at a time), and is kept only once the solver has won it. Its time
// allowance comes from the solver's move count.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "content/levels/LevelSolver.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

struct GeneratedLevel {
  int number = 0;
  Json document;  // the level file (docs/level-format.md)
  LevelTemplate level;
  SolveResult proof;
  int attempts = 0;
};

class LevelGenerator {
 public:
  static constexpr uint64_t kStandardSeed = 20261223;
  // The level at which each board feature first appears, in order.
  static constexpr int kChainLevel = 11, kCurtainLevel = 21, kMoverLevel = 31, kFallingLevel = 41,
                       kBucketLevel = 51, kHiddenLevel = 61, kRopeLevel = 71;
  // Where shelves go. The gameplay camera shows a level's viewWidth world units across the 9:16 play
  // area (half as many above the centre as 16/9 of half the width); the heads-up display takes the
  // top 304 and the magic meter with the booster bar the bottom 322 of its 1920 canvas rows. Shelves
  // stay between them, with a small margin.
  static constexpr double kClosestView = 5.4, kWidestView = 6.4;  // view widths the generator uses
  static constexpr float kColumnX = 1.4f;                         // centres of the two shelf columns
  static constexpr double kBucketDrop = 1.7;                      // buckets sit this far under the lowest row
  static constexpr double PlayTop(double viewWidth) { return viewWidth * 8 / 9 * (1 - 304.0 / 960) - 0.03; }
  static constexpr double PlayBottom(double viewWidth) {
    return -viewWidth * 8 / 9 * (1 - 322.0 / 960) + 0.03;
  }
  struct Options {
    uint64_t seed = kStandardSeed;
    long solverNodes = 1500;  // per attempt: a deal the solver cannot win quickly is dealt again
    int maxAttempts = 120;
  };

  // Makes and proves level `number` (from 1); nullopt with the error when no attempt could be won.
  static std::optional<GeneratedLevel> Make(int number, const Options& options, std::string* error = nullptr);
  static std::optional<GeneratedLevel> Make(int number) { return Make(number, Options{}); }
  // Seconds on the level timer for a winning line of `moves` moves.
  static int TimeAllowance(int moves);
  // Kinds the generator draws from: goods of the built-in pack (item pack 1), so the loader's default
  // ItemIndex keeps each one's picture when pack 1 loads.
  struct Kind {
    const char* name;
  };
  static const std::vector<Kind>& KindPool();
};

}  // namespace sw
