#pragma once
// The level sequence: level N is made from the seed and N alone. The first twenty levels follow a
// ramp of their own; then the board grows with N (more frames, layers and kinds). Chain locks,
// curtains, buckets, hidden items, movers, falling frames and rope-locked items come in one at a time.
// Each deal is kept only once the solver or the greedy player has won it, and of the proven deals the
// one whose measured difficulty (LevelDifficulty) lies closest to the level's target on the
// difficulty curve is kept. Its type follows from that measurement; its timer from the measurement and
// the time a steady player needs for its winning line, which the level file carries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelSolver.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

struct GeneratedLevel {
  int number = 0;
  Json document;  // the level file (docs/level-format.md)
  LevelTemplate level;
  SolveResult proof;  // its winning line (also in the document's "proof"): the solver's, or a greedy run's
  DifficultyReport difficulty;
  double target = 0;   // the curve's difficulty for this level
  double tension = 0;  // how tight the kept deal was dealt (0 to 1)
  int attempts = 0;
};

class LevelGenerator {
 public:
  static constexpr uint64_t kStandardSeed = 20261223;
  static constexpr int kStandardCount = 200;  // levels of the served sequence (./play)
  // The level at which each board feature first appears, alone on a board of its own.
  static constexpr int kChainLevel = 7, kCurtainLevel = 12, kBucketLevel = 16, kHiddenLevel = 18,
                       kMoverLevel = 23, kFallingLevel = 27, kRopeLevel = 32;
  // Where shelves go. The gameplay camera shows a level's viewWidth world units across the 9:16 play
  // area (half as many above the centre as 16/9 of half the width); the heads-up display takes the
  // top 304 and the magic meter with the booster bar the bottom 322 of its 1920 canvas rows. Shelves
  // stay between them, with a small margin.
  static constexpr double kClosestView = 5.4, kWidestView = 6.4;  // view widths the generator uses
  static constexpr float kColumnX = 1.4f;                         // centres of the two shelf columns
  static constexpr double kBucketDrop = 1.7;                      // buckets sit this far under the lowest row
  static constexpr double kTimedMargin = 10;  // seconds a timed level allows beyond the fair least
  static constexpr double PlayTop(double viewWidth) { return viewWidth * 8 / 9 * (1 - 304.0 / 960) - 0.03; }
  static constexpr double PlayBottom(double viewWidth) {
    return -viewWidth * 8 / 9 * (1 - 322.0 / 960) + 0.03;
  }
  struct Options {
    uint64_t seed = kStandardSeed;
    long solverNodes = 1500;  // per attempt: a deal the solver cannot win quickly is dealt again
    int maxAttempts = 120;
    int candidates = 8;    // proven deals compared against the target at most
    double tolerance = 5;  // a proven deal this close to the target is kept at once
    int playerRuns = 24;   // runs of each scripted player per deal
  };

  // Makes and proves level `number` (from 1); nullopt with the error when no attempt could be won.
  static std::optional<GeneratedLevel> Make(int number, const Options& options, std::string* error = nullptr);
  static std::optional<GeneratedLevel> Make(int number) { return Make(number, Options{}); }
  // The difficulty score (LevelDifficulty) the generator aims level `number` at: rising with the
  // level number, with a peak every fifth level and a breather after each peak.
  static double TargetDifficulty(int number);
  // The level right after a peak, which must not play harder than its target.
  static bool IsBreather(int number) { return number > 1 && number % 5 == 1; }
  // Levels whose timer is kept close to the fair least (LevelProof::FairSeconds): where the time
  // boosters are taught, so that they help.
  static bool IsTimed(int number);
  // How the generator measures level `number`; measuring a level file with these gives the figures
  // the generator saw.
  static LevelDifficulty::Options MeasureOptions(int number, const Options& options);
  static LevelDifficulty::Options MeasureOptions(int number) { return MeasureOptions(number, Options{}); }
  // Kinds the generator draws from: goods of the built-in pack (item pack 1), so the loader's default
  // ItemIndex keeps each one's picture when pack 1 loads.
  struct Kind {
    const char* name;
  };
  static const std::vector<Kind>& KindPool();
};

}  // namespace sw
