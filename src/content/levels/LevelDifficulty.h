#pragma once
// How hard a level plays, measured: the win rates of two scripted players over many seeded runs on
// the logical board, and the solver's line. The greedy player makes three of a kind when it can, else
// adds to a pair, else makes any move; the careless one plays the same but now and then makes any
// move at all. The difficulty score (0 easy to 100) joins the two win rates, and the level type and
// the time allowance follow from it.
// The solver's effort is reported but not scored: a search that runs out of budget says more about
// the search than about how the level plays.
#include <cstdint>
#include <vector>

#include "board/LevelLoader.h"
#include "board/LevelModel.h"
#include "content/levels/LevelSolver.h"

namespace sw {

// Random: any legal move. Greedy: three of a kind when it can, else a move that adds to a pair, else
// any move. Careless: the greedy player's move, but one move in kCarelessSlip is any legal move.
enum class ScriptedPlayer { Random, Greedy, Careless };

struct PlayerRecord {
  int runs = 0, wins = 0;
  double meanWinMoves = 0;  // moves of a winning run, on average (0 without a win)
  double WinRate() const { return runs ? static_cast<double>(wins) / runs : 0; }
};

struct DifficultyReport {
  long solverNodes = 0;   // positions the solver expanded (for its line, or until its budget ran out)
  int solverMoves = 0;    // moves of its winning line
  bool proven = false;    // the solver found a line
  bool winnable = false;  // the solver or the greedy player won
  PlayerRecord careless, greedy;
  std::vector<SolverMove> greedyLine;  // a winning run of the greedy player, if it won
  double score = 0;                    // 0..100
  int type = 0;                        // Level_Type: 0 normal, 1 hard, 2 super hard
};

class LevelDifficulty {
 public:
  // Scores at which a level counts as hard and as super hard.
  static constexpr double kHardScore = 55, kSuperHardScore = 72;
  // The greedy player's share of the score; the careless player's is the rest.
  static constexpr double kGreedyWeight = 60;
  // How often the careless player's move is any legal move instead of the greedy one.
  static constexpr double kCarelessSlip = 0.3;

  struct Options {
    int runs = 48;  // runs of each scripted player
    uint64_t seed = 1;
    long solverNodes = 1500;
  };

  // One run of a scripted player from the level's start; true when it clears the board. `moves`
  // gets the number of moves played.
  static bool Play(LevelModel& model, ScriptedPlayer player, uint64_t seed, int* moves = nullptr,
                   std::vector<SolverMove>* line = nullptr);
  // `runs` runs; `winningLine`, when given, gets the line of the first winning run.
  static PlayerRecord Measure(LevelModel& model, ScriptedPlayer player, int runs, uint64_t seed,
                              std::vector<SolverMove>* winningLine = nullptr);
  // Runs the greedy player, solves the level and runs the careless player. `proof` gets the winning
  // line: the solver's, or the greedy player's where the bounded search gave up.
  static DifficultyReport Measure(const LevelTemplate& level, const Options& options,
                                  SolveResult* proof = nullptr);
  // The same, with a proof already made (the generator's), so the level is not solved twice.
  static DifficultyReport Measure(const LevelTemplate& level, const SolveResult& proof,
                                  const Options& options);
  // The same with the greedy player's record too (it is played first to vet a deal).
  static DifficultyReport Measure(const LevelTemplate& level, const SolveResult& proof,
                                  const PlayerRecord& greedy, const Options& options);
  // The score of the two win rates, and the type of a score.
  static double Score(double carelessWinRate, double greedyWinRate);
  static int TypeFor(double score);
  // Seconds on the level timer: the greedy player's moves at a pace that is generous on an easy level
  // and tight on a hard one.
  static int TimeAllowance(double greedyMoves, double score);
};

}  // namespace sw
