#pragma once
// A bounded search that plays a level by the drop rules (no boosters) on the logical board
// (LevelModel) to prove it can be won. It keeps one position, applies and undoes moves on it, and
// remembers positions by their 64-bit key.
#include <cstdint>
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"

namespace sw {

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
  // The same from a model's position as it stands (a live board's), in its frame and bucket numbers.
  static SolveResult SolveFrom(const LevelModel& position, const Options& options);
  // Plays a line in the model from the start; true when every move is legal and the board ends empty.
  static bool Replay(const LevelTemplate& level, const std::vector<SolverMove>& moves, std::string* error);
  static const char* StatusName(SolveResult::Status status);
};

}  // namespace sw
