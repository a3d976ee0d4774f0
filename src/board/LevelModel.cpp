/*
 * Turns a LevelTemplate into a board of byte cells and lists, ranks or draws the moves that board
 * allows. A cell is 0 when empty, otherwise a kind number with an optional rope flag. The
 * constructor translates frames and buckets once into fixed data, and Reset deals the changing
 * state from it, so a level can be replayed without translating it again. Moves collects what
 * Enumerate visits, while Pick and PickMatching repeat Enumerate's rules for sources and targets
 * without building a list. A change to those rules therefore has to be made in all three.
 */
#include "board/LevelModel.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace sw {
namespace {

using model_cell::KindOf;
using model_cell::kRope;

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const char* BoardEventName(BoardEvent::Kind kind) {
  switch (kind) {
    case BoardEvent::Kind::Landed:
      return "landed";
    case BoardEvent::Kind::Advanced:
      return "advanced";
    case BoardEvent::Kind::Matched:
      return "matched";
    case BoardEvent::Kind::LockCounted:
      return "lockCounted";
    case BoardEvent::Kind::Unlocked:
      return "unlocked";
    case BoardEvent::Kind::CurtainOpened:
      return "curtainOpened";
    case BoardEvent::Kind::CurtainClosed:
      return "curtainClosed";
    case BoardEvent::Kind::FrameLeft:
      return "frameLeft";
    case BoardEvent::Kind::Won:
      return "won";
    case BoardEvent::Kind::Stuck:
      return "stuck";
  }
  return "?";
}

LevelModel::LevelModel(const LevelTemplate& level) {
  std::map<std::string, uint8_t> ids;
  std::map<int, int> counts;
  // Gives an item its cell value and counts it. Kinds are numbered from 1 in order of first
  // appearance, since 0 means an empty slot, and names differing only in case share a number. The
  // rope flag is added after counting, so roped and free items of a kind are counted together.
  auto cell = [&](const ItemDef& item) -> uint8_t {
    auto key = Lower(item.Kind());
    auto it = ids.find(key);
    if (it == ids.end())
      it = ids.emplace(key, static_cast<uint8_t>(std::min<size_t>(ids.size() + 1, 127))).first;
    ++counts[it->second];
    ++items_;
    return static_cast<uint8_t>(it->second | (item.isRopeLock ? kRope : 0));
  };
  for (const auto& f : level.frames) {
    StaticFrame sf;
    sf.hasSlots = f.hasStack;
    for (const auto& layer : f.layers) {
      std::array<uint8_t, 3> row{};
      for (int c = 0; c < 3; ++c) row[c] = layer[c] ? cell(*layer[c]) : 0;
      sf.layers.push_back(row);
    }
    // A stack without layers gets no blocking, curtain or fall.
    bool special = f.hasStack && !f.layers.empty();
    // A frame marked as blocked but with a lockedCount of 0 starts unchained.
    sf.chained = special && f.isFrameBlocked && f.lockedCount > 0;
    sf.lockCount = sf.chained ? f.lockedCount : 0;
    sf.curtain = special && f.isFrameCurtain;
    sf.startsClosed = sf.curtain && f.isDefaultCurtainClose;
    sf.destroyable = special && f.isFrameDistroy;
    anyCurtain_ = anyCurtain_ || sf.curtain;
    frames_.push_back(std::move(sf));
  }
  for (const auto& b : level.buckets) {
    std::vector<uint8_t> pile;
    for (const auto& item : b.items) pile.push_back(cell(item));
    buckets_.push_back(std::move(pile));
  }
  // One kind whose count is not a multiple of three, say 4, is enough to make this false.
  for (const auto& [kind, count] : counts) kindsInThrees_ = kindsInThrees_ && count % 3 == 0;
  Reset();
}

// Puts the board back to its opening position; the fixed frame and bucket data stay as the
// constructor left them.
void LevelModel::Reset() {
  live_ = items_;
  allOpen_ = false;
  log_.clear();
  marks_.clear();
  top_.assign(buckets_.size(), 0);
  f_.assign(frames_.size(), FrameState{});
  for (size_t i = 0; i < frames_.size(); ++i) {
    const auto& sf = frames_[i];
    auto& fs = f_[i];
    fs.removed = !sf.hasSlots;
    // First view: the first layer holding an item fills the slots.
    while (fs.next < sf.layers.size()) {
      // next ends up one past the dealt layer: with an empty layer 0 and items in layer 1, the
      // slots get layer 1 and next is 2.
      const auto& row = sf.layers[fs.next++];
      if (row[0] || row[1] || row[2]) {
        fs.slot = row;
        break;
      }
    }
    if (fs.slot == std::array<uint8_t, 3>{}) fs.next = 0;
    // The cast alone would wrap a large count, turning 300 into 44 and 256 into no lock; the limit
    // keeps it at 255.
    fs.lock = static_cast<uint8_t>(std::min(sf.lockCount, 255));
    // Asked only after the slots are dealt, and a frame without items starts open even if its
    // curtain is set to start closed.
    fs.open = !(sf.startsClosed && HasItems(static_cast<int>(i)));
  }
}

// Lends the caller's list to the plain Apply through events_ for one move. The list is emptied
// first, so it holds this move's events only, and the pointer is reset so that a later Apply
// without a list does not write into it.
LevelModel::Outcome LevelModel::Apply(const SolverMove& mv, std::vector<BoardEvent>& events, bool undoable) {
  events.clear();
  events_ = &events;
  Outcome out = Apply(mv, undoable);
  events_ = nullptr;
  return out;
}

// Collects the target frames once, then pairs each free source item with them and hands every
// resulting move to visit, with its score and effect.
template <class Visit>
void LevelModel::Enumerate(Visit&& visit) const {
  int nf = static_cast<int>(f_.size());
  int targets[64];
  bool has[64];
  int nt = 0;
  nf = std::min(nf, 64);
  for (int g = 0; g < nf; ++g) has[g] = HasItems(g);
  bool plainEmptySeen = false;
  for (int g = 0; g < nf; ++g) {
    if (Blocked(g)) continue;
    const auto& fs = f_[g];
    if (fs.slot[0] && fs.slot[1] && fs.slot[2]) continue;
    // Empty plain frames with nothing behind are interchangeable: offer only the first.
    const auto& sg = frames_[g];
    bool plainEmpty = !has[g] && !sg.curtain && !sg.destroyable;
    if (plainEmpty && plainEmptySeen) continue;
    plainEmptySeen = plainEmptySeen || plainEmpty;
    targets[nt++] = g;
  }
  // While this holds, an item may also move to another slot of its own frame, which spends a move
  // without changing what the frame holds.
  bool waitMoves = anyCurtain_ && !allOpen_;
  auto add = [&](int fromFrame, int fromColumn, int fromBucket, uint8_t item) {
    uint8_t kind = KindOf(item);
    int sourceBonus = 0;
    if (fromFrame >= 0) {
      const auto& src = f_[fromFrame];
      int others = 0, sameBeside = 0;
      for (int c = 0; c < 3; ++c)
        if (c != fromColumn && src.slot[c]) {
          ++others;
          if (KindOf(src.slot[c]) == kind) ++sameBeside;
        }
      if (others == 0 && has[fromFrame]) sourceBonus += 150;  // brings the next row forward
      sourceBonus -= 90 * sameBeside;                         // would split a pair
    } else {
      sourceBonus += 20;
    }
    for (int t = 0; t < nt; ++t) {
      int g = targets[t];
      const auto& fs = f_[g];
      if (g == fromFrame && !waitMoves) continue;
      int column = -1, same = 0, other = 0;
      for (int c = 0; c < 3; ++c) {
        if (!fs.slot[c]) {
          if (column < 0 && (g != fromFrame || c != fromColumn)) column = c;
        } else if (!(g == fromFrame && c == fromColumn)) {
          (KindOf(fs.slot[c]) == kind ? same : other)++;
        }
      }
      if (column < 0) continue;
      Candidate cand;
      cand.score = sourceBonus;
      if (g == fromFrame) {
        // Replaces the source bonus, so these moves rank last: any other move scores at least -180
        // - 120 = -300.
        cand.score = -500;
      } else if (same == 2) {
        cand.score += 1000;
        cand.effect = Effect::Three;
      } else if (same == 1 && other == 0) {
        cand.score += 300;
        cand.effect = Effect::Pair;
      } else if (same == 0 && other == 0) {
        cand.score += 100;
      }
      // Example: a frame's only slot item, joining one equal item, scores 150 + 300 = 450; if a
      // different item also lies there, it gets 150 - 60 = 90 and no pair effect.
      cand.score -= 60 * other;
      cand.move.fromFrame = fromFrame;
      cand.move.fromColumn = fromColumn;
      cand.move.fromBucket = fromBucket;
      cand.move.toFrame = g;
      cand.move.toColumn = column;
      visit(cand);
    }
  };
  for (int f = 0; f < nf; ++f) {
    if (Blocked(f)) continue;
    for (int c = 0; c < 3; ++c) {
      uint8_t item = f_[f].slot[c];
      if (!item || (item & kRope)) continue;
      bool seen = false;  // two equal items of one frame are the same move
      // Whole cells are compared, rope flag included, so a roped twin further left does not hide
      // the free item.
      for (int d = 0; d < c; ++d) seen = seen || f_[f].slot[d] == item;
      if (!seen) add(f, c, -1, item);
    }
  }
  for (size_t b = 0; b < buckets_.size(); ++b)
    if (top_[b] < buckets_[b].size() && !(buckets_[b][top_[b]] & kRope))
      add(-1, -1, static_cast<int>(b), buckets_[b][top_[b]]);
}

// Fills out with all moves of Enumerate, replacing its old content; ordered puts the highest score
// first.
void LevelModel::Moves(std::vector<Candidate>& out, bool ordered) const {
  out.clear();
  Enumerate([&](const Candidate& c) { out.push_back(c); });
  if (!ordered || out.size() < 2) return;
  if (out.size() > 4096) {  // more than the keys below can number (only a huge hand-made board)
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    return;
  }
  // Best score first, ties in enumeration order: one sort of packed keys (score, position), then
  // the moves laid out in that order.
  thread_local std::vector<uint32_t> keys;
  // The buffers keep their memory between calls, and being per thread they are not shared by
  // concurrent searches.
  thread_local std::vector<Candidate> sorted;
  keys.clear();
  for (size_t i = 0; i < out.size(); ++i) {
    // Subtracting turns the best score into the smallest key. The position takes the low 12 bits,
    // hence the limit of 4096 moves: score 1020 at position 5 gives rank 7172 and key 7172 * 4096
    // + 5.
    uint32_t rank = static_cast<uint32_t>(std::clamp(8192 - out[i].score, 0, 16383));
    keys.push_back(rank << 12 | static_cast<uint32_t>(i));
  }
  std::sort(keys.begin(), keys.end());
  sorted.clear();
  for (uint32_t k : keys) sorted.push_back(out[k & 4095]);
  out.swap(sorted);
}

// Draws one move, or returns false and leaves out untouched if there is none. With greedy set, a
// matching move is preferred whenever one exists.
bool LevelModel::Pick(bool greedy, SeededRandom& rng, SolverMove& out) const {
  if (greedy && PickMatching(rng, out)) return true;
  // Any move, drawn without listing them: a source item can go to every target frame of Enumerate
  // but its own (its own only while curtains toggle), always into the target's first free column.
  int nf = std::min(static_cast<int>(f_.size()), 64);
  int targets[64], firstFree[64];
  bool isTarget[64] = {};
  int nt = 0;
  bool plainEmptySeen = false;
  for (int g = 0; g < nf; ++g) {
    if (Blocked(g)) continue;
    const auto& fs = f_[g];
    if (fs.slot[0] && fs.slot[1] && fs.slot[2]) continue;
    const auto& sg = frames_[g];
    bool plainEmpty = !sg.curtain && !sg.destroyable && !HasItems(g);
    if (plainEmpty && plainEmptySeen) continue;
    plainEmptySeen = plainEmptySeen || plainEmpty;
    // Full frames were skipped above, so if columns 0 and 1 are taken, column 2 must be free.
    firstFree[g] = fs.slot[0] ? (fs.slot[1] ? 2 : 1) : 0;
    isTarget[g] = true;
    targets[nt++] = g;
  }
  if (nt == 0) return false;
  const bool waitMoves = anyCurtain_ && !allOpen_;
  struct Source {
    int frame, column, bucket, moves;
  };
  Source sources[256];
  int ns = 0, total = 0;
  auto addSource = [&](int f, int c, int b) {
    // With 4 targets, an item lying in one of them has 3 moves and a bucket item has 4.
    int moves = nt - (f >= 0 && isTarget[f] && !waitMoves ? 1 : 0);
    if (moves <= 0) return;
    sources[ns++] = {f, c, b, moves};
    total += moves;
  };
  // A frame adds up to three sources, so stopping at 253 keeps the array within bounds: 252 + 3 =
  // 255.
  for (int f = 0; f < nf && ns < 253; ++f) {
    if (Blocked(f)) continue;
    for (int c = 0; c < 3; ++c) {
      uint8_t item = f_[f].slot[c];
      if (!item || (item & kRope)) continue;
      bool seen = false;  // two equal items of one frame are the same move
      for (int d = 0; d < c; ++d) seen = seen || f_[f].slot[d] == item;
      if (!seen) addSource(f, c, -1);
    }
  }
  for (size_t b = 0; b < buckets_.size() && ns < 256; ++b)
    if (top_[b] < buckets_[b].size() && !(buckets_[b][top_[b]] & kRope))
      addSource(-1, -1, static_cast<int>(b));
  if (total == 0) return false;
  // One number selects among all moves, so sources weigh as much as they have moves. With sources
  // of 3, 3 and 4 moves, 7 becomes 4, then 1, which is the third source's second target.
  int chosen = rng.Below(total);
  for (int i = 0; i < ns; ++i) {
    if (chosen >= sources[i].moves) {
      chosen -= sources[i].moves;
      continue;
    }
    for (int t = 0; t < nt; ++t) {
      int g = targets[t];
      // Must skip exactly what addSource left out of its count, or the numbering would slip.
      if (g == sources[i].frame && !waitMoves) continue;
      if (chosen-- == 0) {
        out = {sources[i].frame, sources[i].column, sources[i].bucket, g, firstFree[g]};
        return true;
      }
    }
  }
  return false;
}

bool LevelModel::PickMatching(SeededRandom& rng, SolverMove& out) const {
  // The moves that make three or add to a pair, counted without listing every move: a target frame
  // holding two items of one kind (and a free slot) completes three for any item of that kind from
  // another frame or a bucket, one holding a single item makes a pair. The same moves, in the same
  // sense, as Enumerate gives with those effects.
  struct Target {
    int frame, column;
    uint8_t kind;
  };
  Target three[64], pair[64];
  int n3 = 0, n2 = 0;
  int nf = std::min(static_cast<int>(f_.size()), 64);
  for (int g = 0; g < nf; ++g) {
    if (Blocked(g)) continue;
    const auto& fs = f_[g];
    int filled = 0, column = -1;
    uint8_t kinds[3];
    for (int c = 0; c < 3; ++c) {
      if (fs.slot[c])
        kinds[filled++] = KindOf(fs.slot[c]);
      else if (column < 0)
        column = c;
    }
    // Two different items make the frame no target here, and a full frame fits neither list, so
    // column is always a real slot.
    if (filled == 2 && kinds[0] == kinds[1]) three[n3++] = {g, column, kinds[0]};
    if (filled == 1) pair[n2++] = {g, column, kinds[0]};
  }
  if (n3 == 0 && n2 == 0) return false;
  struct Source {
    int frame, column, bucket;
    uint8_t kind;
  };
  Source sources[256];
  int ns = 0;
  for (int f = 0; f < nf && ns < 253; ++f) {
    if (Blocked(f)) continue;
    for (int c = 0; c < 3; ++c) {
      uint8_t item = f_[f].slot[c];
      if (!item || (item & kRope)) continue;
      bool seen = false;
      for (int d = 0; d < c; ++d) seen = seen || f_[f].slot[d] == item;
      if (!seen) sources[ns++] = {f, c, -1, KindOf(item)};
    }
  }
  for (size_t b = 0; b < buckets_.size() && ns < 256; ++b)
    if (top_[b] < buckets_[b].size() && !(buckets_[b][top_[b]] & kRope))
      sources[ns++] = {-1, -1, static_cast<int>(b), KindOf(buckets_[b][top_[b]])};
  // Pairs are considered only when no three can be made. The random generator is used only once a
  // pass has a match, so a failed call leaves its sequence unchanged for Pick.
  for (int pass = 0; pass < 2; ++pass) {
    const Target* targets = pass == 0 ? three : pair;
    int nt = pass == 0 ? n3 : n2;
    int count = 0;
    // The own frame is excluded even while curtains toggle; otherwise a lone item would match
    // itself as a pair.
    for (int i = 0; i < ns; ++i)
      for (int t = 0; t < nt; ++t)
        count += targets[t].kind == sources[i].kind && targets[t].frame != sources[i].frame;
    if (count == 0) continue;
    int chosen = rng.Below(count);
    // Repeats the counting order. chosen drops only on fitting combinations, because && stops
    // before it on the others.
    for (int i = 0; i < ns; ++i)
      for (int t = 0; t < nt; ++t)
        if (targets[t].kind == sources[i].kind && targets[t].frame != sources[i].frame && chosen-- == 0) {
          out = {sources[i].frame, sources[i].column, sources[i].bucket, targets[t].frame, targets[t].column};
          return true;
        }
  }
  return false;
}

}  // namespace sw
