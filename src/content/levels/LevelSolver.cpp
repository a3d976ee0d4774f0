/*
 * Searches for a line of moves that clears a level, and replays given lines to check them. Search
 * walks depth first over one LevelModel, applying a move, going deeper and undoing it, while
 * SeenSet turns away positions met before. Run sorts the outcome into won, unwinnable or unsolved.
 * Only a search that was not cut short may call a level unwinnable. Replay uses the same model but
 * follows one line without searching.
 */
#include "content/levels/LevelSolver.h"

#include <algorithm>
#include <string>

namespace sw {
namespace {

// Keys of the positions already searched: open addressing over 64-bit keys (0 stands for a free
// cell, so a key of 0 is stored as 1).
class SeenSet {
 public:
  // The size must be a power of two, because Insert wraps with a mask. An expected 1500 keys need
  // 3000 cells and get 4096.
  explicit SeenSet(size_t expected) {
    size_t cap = 1024;
    while (cap < expected * 2) cap <<= 1;
    cells_.assign(cap, 0);
  }
  // True when the key was new.
  bool Insert(uint64_t key) {
    key = key ? key : 1;
    // Keeping the table at most half full guarantees a free cell, which is what ends the probe
    // loop for a new key.
    if ((size_ + 1) * 2 > cells_.size()) Grow();
    size_t mask = cells_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
      if (cells_[i] == key) return false;
      if (cells_[i] == 0) {
        cells_[i] = key;
        ++size_;
        return true;
      }
    }
  }

 private:
  void Grow() {
    std::vector<uint64_t> old;
    old.swap(cells_);
    cells_.assign(old.size() * 2, 0);
    // Insert counts the keys again as they move over, so the count must start from zero.
    size_ = 0;
    for (uint64_t k : old)
      if (k) Insert(k);
  }
  std::vector<uint64_t> cells_;
  size_t size_ = 0;
};

class Search {
 public:
  Search(LevelModel& model, const LevelSolver::Options& options, bool fromStart = true)
      : model_(model),
        fromStart_(fromStart),
        options_(options),
        seen_(static_cast<size_t>(std::min<long>(options.maxNodes, 1 << 16))) {}

  SolveResult Run() {
    SolveResult result;
    if (!model_.KindsInThrees()) {
      result.status = SolveResult::Status::Unwinnable;
      result.reason = "a kind does not come in threes";
      return result;
    }
    // SolveFrom passes false here, since a reset would throw away the position it was asked about.
    if (fromStart_) model_.Reset();
    if (model_.Live() == 0) {
      result.status = SolveResult::Status::Won;
      return result;
    }
    // A winning line never needs many more moves than items; deeper lines are cut (and reported).
    maxDepth_ = options_.maxDepth > 0 ? options_.maxDepth : 2 * model_.Live() + 30;
    // Sized once before the search: Dfs holds a reference into this list while deeper calls fill
    // their own entries, so it must not grow meanwhile.
    moves_.resize(static_cast<size_t>(maxDepth_) + 1);
    bool won = Dfs(0);
    result.nodes = nodes_;
    if (won) {
      result.status = SolveResult::Status::Won;
      result.moves = path_;
    } else if (budgetHit_ || depthCut_) {
      // A cut search has left positions untried, so its failure proves nothing about the level.
      result.status = SolveResult::Status::Unsolved;
      result.reason = budgetHit_
                          ? "search budget of " + std::to_string(options_.maxNodes) + " positions used up"
                          : "lines longer than " + std::to_string(maxDepth_) + " moves were not searched";
    } else {
      result.status = SolveResult::Status::Unwinnable;
      result.reason = "every line ends with no free slot or items left that cannot be matched";
    }
    return result;
  }

 private:
  // On false the model is back at the position it had on entry. On true the moves stay applied and
  // path_ holds the line.
  bool Dfs(int depth) {
    if (nodes_ >= options_.maxNodes) {
      budgetHit_ = true;
      return false;
    }
    if (depth >= maxDepth_) {
      depthCut_ = true;
      return false;
    }
    // A position cut off by depth stays marked as seen, even if a shorter way reaches it later.
    // depthCut_ is then set too, so the result is unsolved and not unwinnable.
    if (!seen_.Insert(model_.Hash())) return false;
    ++nodes_;
    auto& moves = moves_[static_cast<size_t>(depth)];
    model_.Moves(moves);
    for (const auto& candidate : moves) {
      auto outcome = model_.Apply(candidate.move);
      // An illegal move is skipped without Undo, whereas a dead one has been applied and must be
      // taken back.
      if (outcome == LevelModel::Outcome::Illegal) continue;
      if (outcome == LevelModel::Outcome::Dead) {
        model_.Undo();
        continue;
      }
      path_.push_back(candidate.move);
      if (outcome == LevelModel::Outcome::Won || Dfs(depth + 1)) return true;
      path_.pop_back();
      model_.Undo();
      if (budgetHit_) return false;
    }
    return false;
  }

  LevelModel& model_;
  bool fromStart_;
  LevelSolver::Options options_;
  SeenSet seen_;
  std::vector<std::vector<LevelModel::Candidate>> moves_;  // one move list per depth, reused
  std::vector<SolverMove> path_;
  long nodes_ = 0;
  int maxDepth_ = 0;
  bool budgetHit_ = false, depthCut_ = false;
};

}  // namespace

SolveResult LevelSolver::Solve(const LevelTemplate& level, const Options& options) {
  LevelModel model(level);
  return Search(model, options).Run();
}

SolveResult LevelSolver::SolveFrom(const LevelModel& position, const Options& options) {
  // The search moves items about, so it works on a copy and leaves the caller's position as it
  // was.
  LevelModel model(position);
  return Search(model, options, false).Run();
}

bool LevelSolver::Replay(const LevelTemplate& level, const std::vector<SolverMove>& moves,
                         std::string* error) {
  LevelModel model(level);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (size_t i = 0; i < moves.size(); ++i) {
    auto outcome = model.Apply(moves[i]);
    using Outcome = LevelModel::Outcome;
    if (outcome == Outcome::Illegal) return fail("move " + std::to_string(i + 1) + " is not allowed");
    if (outcome == Outcome::Dead) return fail("move " + std::to_string(i + 1) + " leaves no free slot");
    // A win before the last move fails the line, so a proof carries no spare moves.
    if (outcome == Outcome::Won) return i + 1 == moves.size() ? true : fail("moves go on after the win");
  }
  return model.Live() == 0 ? true : fail(std::to_string(model.Live()) + " items are left");
}

const char* LevelSolver::StatusName(SolveResult::Status status) {
  switch (status) {
    case SolveResult::Status::Won:
      return "won";
    case SolveResult::Status::Unwinnable:
      return "unwinnable";
    case SolveResult::Status::Unsolved:
      return "unsolved";
  }
  return "?";
}

}  // namespace sw
