#pragma once
// A level's proof: the winning line its file carries ("proof", docs/level-format.md), the check that
// the line wins on the logical board, and the time a steady player needs to play it.
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

class LevelProof {
 public:
  // Seconds a fair timer allows for each move of the line, and a falling shelf's fall.
  static constexpr double kSecondsPerMove = 1.5;
  static constexpr double kFallSeconds = 1.5;
  // The player the time is measured by makes one move a second.
  static constexpr double kPlayerPace = 1.0;

  static std::vector<SolverMove> Moves(const std::vector<ProofMove>& proof);
  static std::vector<ProofMove> FromMoves(const std::vector<SolverMove>& moves);
  // The file's "proof" member for a line.
  static Json ToJson(const std::vector<SolverMove>& moves);

  // Seconds the player waits for movers to bring the line's slots into view, moving once a second
  // and waiting whenever a slot it needs is off the screen.
  static double MoverWait(const LevelTemplate& level, const std::vector<SolverMove>& moves);
  // The least time a fair timer allows for the line: 1.5 s a move, the waits for movers, and the
  // falls of falling shelves.
  static double FairSeconds(const LevelTemplate& level, const std::vector<SolverMove>& moves);

  // The level's own line replays to a win on the model and its timer is fair; false with the reason.
  static bool Check(const LevelTemplate& level, std::string* error);
};

}  // namespace sw
