/*
 * Converts a level's winning line between its file form and the solver's moves, and works out how
 * long that line takes to play. Check is where it comes together: it turns the stored line into
 * solver moves, replays them on the logical board, and then holds the level's timer against
 * FairSeconds. FairSeconds adds a fixed time per move, the waits that MoverWait simulates and the
 * falls. The functions keep no state between calls.
 */
#include "content/levels/LevelProof.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/BoardTheme.h"
#include "content/levels/LevelSolver.h"

namespace sw {
namespace {

// The world width the camera shows when a level names none (the gameplay scene's own).
constexpr double kSceneViewWidth = 6.4;
// A slot counts as in view when an item there is wholly on the screen.
constexpr double kItemHalf = 0.35;
constexpr double kWaitStep = 0.05;

}  // namespace

std::vector<SolverMove> LevelProof::Moves(const std::vector<ProofMove>& proof) {
  std::vector<SolverMove> out;
  out.reserve(proof.size());
  for (const auto& m : proof) out.push_back({m.fromFrame, m.fromColumn, m.fromBucket, m.toFrame, m.toColumn});
  return out;
}

std::vector<ProofMove> LevelProof::FromMoves(const std::vector<SolverMove>& moves) {
  std::vector<ProofMove> out;
  out.reserve(moves.size());
  for (const auto& m : moves) out.push_back({m.fromFrame, m.fromColumn, m.fromBucket, m.toFrame, m.toColumn});
  return out;
}

Json LevelProof::ToJson(const std::vector<SolverMove>& moves) {
  Json list = Json::array();
  // The length of an entry tells its kind: three numbers for a move out of a bucket, four for one
  // from shelf to shelf.
  for (const auto& m : moves)
    list.push_back(m.fromBucket >= 0 ? Json::array({m.fromBucket, m.toFrame, m.toColumn})
                                     : Json::array({m.fromFrame, m.fromColumn, m.toFrame, m.toColumn}));
  return list;
}

double LevelProof::MoverWait(const LevelTemplate& level, const std::vector<SolverMove>& moves) {
  const double view = level.viewWidth > 0 ? level.viewWidth : kSceneViewWidth;
  // With the default view of 6.4 a slot's centre must lie within 6.4 / 2 - 0.35 = 2.85 of the
  // middle.
  const double reach = view / 2 - kItemHalf;
  // Where a slot of a mover is at time t: it runs from start to end at its speed and wraps to start.
  auto inView = [&](int frame, int column, double t) {
    const FrameDef& f = level.frames[static_cast<size_t>(frame)];
    if (!f.isMoveHorizontal || f.moveSpeed <= 0) return true;
    double span = f.endPositionX - f.startPositionX;
    // A span of nearly zero would make the fmod below divide by nothing, so such a shelf counts as
    // standing at its start.
    if (std::abs(span) < 1e-6) return std::abs(f.startPositionX) <= reach;
    double length = std::abs(span);
    double travelled =
        std::fmod((f.position.x - f.startPositionX) * (span > 0 ? 1 : -1) + f.moveSpeed * t, length);
    // fmod keeps the sign of its first argument, so a shelf placed before its start gives a
    // negative distance. One length more brings it back into the run.
    if (travelled < 0) travelled += length;
    double x = f.startPositionX + std::copysign(travelled, span) + (column - 1) * BoardTheme::kSlotSpacing;
    return std::abs(x) <= reach;
  };
  auto period = [&](int frame) {
    const FrameDef& f = level.frames[static_cast<size_t>(frame)];
    return f.moveSpeed > 0 ? std::abs(f.endPositionX - f.startPositionX) / f.moveSpeed : 0.0;
  };
  auto valid = [&](int frame) { return frame >= 0 && frame < static_cast<int>(level.frames.size()); };
  double t = 0, waited = 0;
  for (const auto& m : moves) {
    // The clock t runs on through the whole line, so a wait at one move shifts where the movers
    // stand for the later ones.
    t += kPlayerPace;
    bool fromMover = valid(m.fromFrame) &&
                     (level.frames[m.fromFrame].isMoveHorizontal || level.frames[m.fromFrame].isMoveVertical);
    bool toMover = valid(m.toFrame) &&
                   (level.frames[m.toFrame].isMoveHorizontal || level.frames[m.toFrame].isMoveVertical);
    if (!fromMover && !toMover) continue;
    // A vertical mover is not simulated: it is allowed a whole pass of waiting.
    double bound = 0;
    for (int f : {fromMover ? m.fromFrame : -1, toMover ? m.toFrame : -1})
      if (f >= 0) {
        if (level.frames[f].isMoveVertical) waited += period(f), t += period(f);
        bound = std::max(bound, period(f));
      }
    double start = t;
    // Both slots must be in view at the same moment. The bound of one full pass ends the loop for
    // slots that do not come into view together.
    while (t - start < bound && !((!fromMover || inView(m.fromFrame, m.fromColumn, t)) &&
                                  (!toMover || inView(m.toFrame, m.toColumn, t))))
      t += kWaitStep;
    waited += t - start;
  }
  return waited;
}

double LevelProof::FairSeconds(const LevelTemplate& level, const std::vector<SolverMove>& moves) {
  int falling = 0;
  for (const auto& f : level.frames) falling += f.isFrameDistroy ? 1 : 0;
  // For example, 20 moves without movers and 2 falling shelves need 20 * 1.5 + 0 + 2 * 1.5 = 33 s.
  return kSecondsPerMove * static_cast<double>(moves.size()) + MoverWait(level, moves) +
         kFallSeconds * falling;
}

bool LevelProof::Check(const LevelTemplate& level, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (level.proof.empty()) return fail("carries no winning line (\"proof\")");
  auto moves = Moves(level.proof);
  std::string why;
  if (!LevelSolver::Replay(level, moves, &why)) return fail("its winning line does not win: " + why);
  double fair = FairSeconds(level, moves);
  // The small allowance lets a timer set exactly to the fair time pass despite rounding.
  if (level.Level_Complete_Time_Second + 1e-3 < fair) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "allows %.0f s, under the %.1f s a steady player needs for its %zu moves",
                  level.Level_Complete_Time_Second, fair, moves.size());
    return fail(text);
  }
  return true;
}

}  // namespace sw
