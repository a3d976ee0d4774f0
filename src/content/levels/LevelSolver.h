#pragma once
// A fast logical model of the board and a bounded search that plays a level by the drop rules (no
// boosters) to prove it can be won. The model keeps what decides a level: frames with three slots and
// their layers, match-3 clears, layer advance, chain locks counting matches, curtains toggling with
// every landing, falling frames leaving when emptied, buckets, hidden and rope-locked items. Movers only
// move on screen, so the model ignores their motion.
#include <cstdint>
#include <string>
#include <vector>

#include "board/LevelLoader.h"

namespace sw {

// One player move: the front item of (fromFrame, fromColumn), or the top of fromBucket, into the
// slot (toFrame, toColumn). Frame and bucket numbers follow the level file.
struct SolverMove {
  int fromFrame = -1, fromColumn = -1, fromBucket = -1;
  int toFrame = -1, toColumn = -1;
  bool operator==(const SolverMove&) const = default;
};

struct SolveResult {
  enum class Status { Won, Unwinnable, Unsolved };
  Status status = Status::Unsolved;
  std::vector<SolverMove> moves;  // the winning line when Won
  long nodes = 0;                 // positions expanded
  std::string reason;             // why not won
  bool won() const { return status == Status::Won; }
};

class LevelSolver {
 public:
  struct Options {
    long maxNodes = 200000;  // search budget; hitting it reports Unsolved, never loops
    int maxDepth = 0;        // longest line searched; 0: twice the item count and 30
  };
  // Searches for a winning line (depth first, best moves first, each position seen once).
  static SolveResult Solve(const LevelTemplate& level, const Options& options);
  static SolveResult Solve(const LevelTemplate& level) { return Solve(level, Options{}); }
  // Plays a line in the model from the start; true when every move is legal and the board ends empty.
  static bool Replay(const LevelTemplate& level, const std::vector<SolverMove>& moves, std::string* error);
  static const char* StatusName(SolveResult::Status status);
};

}  // namespace sw
