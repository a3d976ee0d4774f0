#include "content/levels/LevelDifficulty.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "board/SeededRandom.h"

namespace sw {

bool LevelDifficulty::Play(LevelModel& model, ScriptedPlayer player, uint64_t seed, int* moves,
                           std::vector<SolverMove>* line) {
  SeededRandom rng(seed);
  model.Reset();
  if (line) line->clear();
  // A run that goes on far beyond the board's item count only shuffles items about: a loss.
  const int cap = 2 * model.ItemCount() + 40;
  int played = 0;
  bool won = model.Live() == 0;
  SolverMove pick;
  while (!won && played < cap) {
    bool greedy = player == ScriptedPlayer::Greedy ||
                  (player == ScriptedPlayer::Careless && !rng.Chance(kCarelessSlip));
    if (!model.Pick(greedy, rng, pick)) break;
    auto outcome = model.Apply(pick, false);
    if (outcome == LevelModel::Outcome::Illegal) break;  // the model offers only legal moves
    if (line) line->push_back(pick);
    ++played;
    if (outcome == LevelModel::Outcome::Won) won = true;
    if (outcome != LevelModel::Outcome::Ok) break;
  }
  if (moves) *moves = played;
  model.Reset();
  return won;
}

PlayerRecord LevelDifficulty::Measure(LevelModel& model, ScriptedPlayer player, int runs, uint64_t seed,
                                      std::vector<SolverMove>* winningLine) {
  PlayerRecord r;
  long winMoves = 0;
  std::vector<SolverMove> line;
  if (winningLine) winningLine->clear();
  for (int i = 0; i < runs; ++i) {
    int moves = 0;
    uint64_t runSeed = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(i) * 0xD1B54A32D192ED03ull +
                       (player == ScriptedPlayer::Greedy     ? 0x5851F42D4C957F2Dull
                        : player == ScriptedPlayer::Careless ? 0x2545F4914F6CDD1Dull
                                                             : 0);
    bool record = winningLine && r.wins == 0;
    if (Play(model, player, runSeed, &moves, record ? &line : nullptr)) {
      if (record) *winningLine = line;
      ++r.wins;
      winMoves += moves;
    }
    ++r.runs;
  }
  r.meanWinMoves = r.wins ? static_cast<double>(winMoves) / r.wins : 0;
  return r;
}

double LevelDifficulty::Score(double carelessWinRate, double greedyWinRate) {
  double score = kGreedyWeight * (1 - greedyWinRate) + (100 - kGreedyWeight) * (1 - carelessWinRate);
  return std::clamp(score, 0.0, 100.0);
}

int LevelDifficulty::TypeFor(double score) {
  return score >= kSuperHardScore ? 2 : (score >= kHardScore ? 1 : 0);
}

int LevelDifficulty::TimeAllowance(double greedyMoves, double score) {
  // The greedy player wastes moves a player would not make, so its moves are allowed 3.5 seconds
  // each on the easiest level down to 2 on the hardest, with a start-up margin, in whole 5-second
  // steps.
  double pace = 3.5 - 1.5 * std::clamp(score / 100.0, 0.0, 1.0);
  int seconds = static_cast<int>(std::lround(20 + std::max(1.0, greedyMoves) * pace));
  seconds = (seconds + 4) / 5 * 5;
  return std::clamp(seconds, 40, 900);
}

DifficultyReport LevelDifficulty::Measure(const LevelTemplate& level, const Options& options,
                                          SolveResult* proof) {
  LevelModel model(level);
  std::vector<SolverMove> line;
  auto greedy = Measure(model, ScriptedPlayer::Greedy, options.runs, options.seed, &line);
  // A deal the greedy player has won is proven already: the search gets a third of the budget to
  // find a shorter line.
  LevelSolver::Options so;
  so.maxNodes = greedy.wins ? std::max(1L, options.solverNodes / 3) : options.solverNodes;
  auto solved = LevelSolver::Solve(level, so);
  DifficultyReport d;
  if (solved.won() || greedy.wins) d = Measure(level, solved, greedy, options);
  d.greedy = greedy;
  d.greedyLine = std::move(line);
  d.winnable = solved.won() || greedy.wins > 0;
  if (proof) {
    *proof = std::move(solved);
    if (!proof->won() && d.winnable) {  // the greedy player's line is the proof
      proof->status = SolveResult::Status::Won;
      proof->moves = d.greedyLine;
      proof->reason.clear();
    }
  }
  return d;
}

DifficultyReport LevelDifficulty::Measure(const LevelTemplate& level, const SolveResult& proof,
                                          const Options& options) {
  LevelModel model(level);
  std::vector<SolverMove> line;
  auto greedy = Measure(model, ScriptedPlayer::Greedy, options.runs, options.seed, &line);
  auto d = Measure(level, proof, greedy, options);
  d.greedyLine = std::move(line);
  return d;
}

DifficultyReport LevelDifficulty::Measure(const LevelTemplate& level, const SolveResult& proof,
                                          const PlayerRecord& greedy, const Options& options) {
  DifficultyReport d;
  d.proven = proof.won();
  LevelModel model(level);
  d.greedy = greedy;
  d.careless = Measure(model, ScriptedPlayer::Careless, options.runs, options.seed);
  // Without the solver's line, the line to measure against is the greedy player's.
  d.solverMoves =
      d.proven ? static_cast<int>(proof.moves.size()) : static_cast<int>(std::lround(greedy.meanWinMoves));
  d.solverNodes = proof.nodes;
  d.score = Score(d.careless.WinRate(), d.greedy.WinRate());
  d.type = TypeFor(d.score);
  return d;
}

}  // namespace sw
