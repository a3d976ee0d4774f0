/*
 * Plays a move on the position in place and takes it back again. Apply checks the whole move
 * before writing anything, then lifts the item, advances the source frame, toggles the curtains,
 * clears a finished three and last checks the rows that came forward. Match and LayerCheck feed
 * each other through forwarded_: a clear can bring up a row, which waits there for its own check.
 * For an undoable move a frame is saved by Touch before each change, and Undo unwinds that log to
 * the newest mark.
 */
#pragma once
// The rules that the solver's search runs millions of times a second, inline so that the search
// (in another library) compiles them into its own loop. Included by LevelModel.h only.
#include <algorithm>

namespace sw {
namespace model_cell {
// A cell is a kind number (1..127, 0 = empty) with the rope-lock bit on top.
inline constexpr uint8_t kRope = 0x80;
// Drops the rope bit, so a roped item still counts towards a three: 0x83 and 0x03 are both kind 3.
inline uint8_t KindOf(uint8_t cell) { return cell & 0x7f; }
inline uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace model_cell

// Looks behind the front row only from `next` on, because earlier layers have already been copied
// into the slots and would be counted as still there.
inline bool LevelModel::HasItems(int f) const {
  const auto& fs = f_[f];
  if (fs.slot[0] || fs.slot[1] || fs.slot[2]) return true;
  const auto& layers = frames_[f].layers;
  for (size_t l = fs.next; l < layers.size(); ++l)
    if (layers[l][0] || layers[l][1] || layers[l][2]) return true;
  return false;
}

inline int LevelModel::ItemsIn(int f) const {
  int n = 0;
  for (auto c : f_[f].slot) n += c ? 1 : 0;
  const auto& layers = frames_[f].layers;
  for (size_t l = f_[f].next; l < layers.size(); ++l)
    for (auto c : layers[l]) n += c ? 1 : 0;
  return n;
}

inline bool LevelModel::AnyAvailable() const {
  for (size_t f = 0; f < f_.size(); ++f)
    if (!Blocked(static_cast<int>(f)))
      for (auto c : f_[f].slot)
        if (!c) return true;
  return false;
}

inline LevelModel::Outcome LevelModel::Apply(const SolverMove& mv, bool undoable) {
  int nf = static_cast<int>(f_.size());
  bool fromBucket = mv.fromBucket >= 0;
  if (mv.toFrame < 0 || mv.toFrame >= nf || mv.toColumn < 0 || mv.toColumn > 2) return Outcome::Illegal;
  // The target slot must be empty before the item is lifted, so a move onto its own slot is
  // illegal.
  if (Blocked(mv.toFrame) || f_[mv.toFrame].slot[mv.toColumn]) return Outcome::Illegal;
  uint8_t item = 0;
  if (fromBucket) {
    if (mv.fromBucket >= static_cast<int>(buckets_.size())) return Outcome::Illegal;
    const auto& pile = buckets_[mv.fromBucket];
    if (top_[mv.fromBucket] >= pile.size()) return Outcome::Illegal;
    item = pile[top_[mv.fromBucket]];
    if (item & model_cell::kRope) return Outcome::Illegal;
  } else {
    if (mv.fromFrame < 0 || mv.fromFrame >= nf || mv.fromColumn < 0 || mv.fromColumn > 2)
      return Outcome::Illegal;
    if (Blocked(mv.fromFrame)) return Outcome::Illegal;
    item = f_[mv.fromFrame].slot[mv.fromColumn];
    if (!item || (item & model_cell::kRope)) return Outcome::Illegal;
  }
  recording_ = undoable;
  // live_ and allOpen_ are not part of the log entries, so the mark carries them.
  if (undoable) marks_.push_back({static_cast<uint32_t>(log_.size()), live_, allOpen_});
  if (fromBucket) {
    // Bucket b is logged as -1 - b, below every frame number: bucket 2 becomes -3, and Undo gets
    // back -1 - (-3) = 2.
    if (undoable) log_.push_back({static_cast<int16_t>(-1 - mv.fromBucket), {}, top_[mv.fromBucket]});
    ++top_[mv.fromBucket];
  } else {
    // Touch copies the whole frame state, so it must run before the slot is emptied.
    Touch(mv.fromFrame);
    f_[mv.fromFrame].slot[mv.fromColumn] = 0;
  }
  Touch(mv.toFrame);
  f_[mv.toFrame].slot[mv.toColumn] = item;
  Emit(BoardEvent::Kind::Landed, mv.toFrame, mv.toColumn);
  forwarded_.clear();
  // The frame the item came from advances before the curtains toggle and the new frame is checked.
  if (!fromBucket && mv.fromFrame != mv.toFrame) LayerCheck(mv.fromFrame);
  if (!allOpen_)
    for (int f = 0; f < nf; ++f)
      if (frames_[f].curtain && !f_[f].removed) {
        if (f_[f].open) {
          if (HasItems(f)) SetCurtain(f, false);  // an empty frame's curtain never closes
        } else {
          SetCurtain(f, true);
        }
      }
  // Match does not ask whether the frame is blocked, so a three still clears when the target's own
  // curtain has just closed.
  Match(mv.toFrame);
  if (live_ == 0) return Finish(Outcome::Won);
  // The no-move check looks half a second after the landing, before rows that came forward are
  // checked for their own match; both moments must leave a free slot.
  if (!AnyAvailable()) return Finish(Outcome::Dead);
  // Walks by index because Match can append to forwarded_ through LayerCheck, which would
  // invalidate iterators; a row appended here gets its check in the same loop.
  for (size_t i = 0; i < forwarded_.size(); ++i) Match(forwarded_[i]);
  if (live_ == 0) return Finish(Outcome::Won);
  return Finish(AnyAvailable() ? Outcome::Ok : Outcome::Dead);
}

inline void LevelModel::Undo() {
  if (marks_.empty()) return;
  Mark m = marks_.back();
  marks_.pop_back();
  // Newest entries go back first, so a frame saved several times in one move ends with its oldest
  // state.
  while (log_.size() > m.log) {
    const Saved& s = log_.back();
    if (s.index >= 0)
      f_[s.index] = s.frame;
    else
      top_[-1 - s.index] = s.top;
    log_.pop_back();
  }
  live_ = m.live;
  allOpen_ = m.allOpen;
}

inline void LevelModel::LayerCheck(int f) {
  auto& fs = f_[f];
  if (fs.removed) return;
  if (!HasItems(f)) {
    if (frames_[f].destroyable) {  // an emptied falling frame leaves the board
      Touch(f);
      fs.removed = true;
      Emit(BoardEvent::Kind::FrameLeft, f);
    }
    return;
  }
  if (fs.slot[0] || fs.slot[1] || fs.slot[2]) return;
  const auto& layers = frames_[f].layers;
  Touch(f);
  // Empty rows are skipped for good. With next = 1, row 1 empty and row 2 filled, next ends at 3
  // and the event reports layer 2.
  while (fs.next < layers.size()) {
    const auto& row = layers[fs.next++];
    if (row[0] || row[1] || row[2]) {
      fs.slot = row;
      forwarded_.push_back(f);
      Emit(BoardEvent::Kind::Advanced, f, -1, fs.next - 1);
      return;
    }
  }
}

inline void LevelModel::Match(int g) {
  auto& fs = f_[g];
  if (fs.removed || !fs.slot[0] || !fs.slot[1] || !fs.slot[2]) return;
  uint8_t k = model_cell::KindOf(fs.slot[0]);
  if (model_cell::KindOf(fs.slot[1]) != k || model_cell::KindOf(fs.slot[2]) != k) return;
  // Counted before the slots are cleared: the three front items are included, so 3 means nothing
  // waits behind.
  bool leaves = frames_[g].destroyable && ItemsIn(g) <= 3;
  Touch(g);
  fs.slot = {0, 0, 0};
  live_ -= 3;
  Emit(BoardEvent::Kind::Matched, g);
  if (leaves) {
    fs.removed = true;
    Emit(BoardEvent::Kind::FrameLeft, g);
  }
  // Only the first chain-locked frame counts the match.
  for (size_t o = 0; o < f_.size(); ++o)
    if (!f_[o].removed && f_[o].lock > 0) {
      int f = static_cast<int>(o);
      Touch(f);
      --f_[o].lock;
      Emit(f_[o].lock > 0 ? BoardEvent::Kind::LockCounted : BoardEvent::Kind::Unlocked, f, -1, f_[o].lock);
      break;
    }
  LayerCheck(g);
  // With six items left, a match brings live_ to 3: every closed curtain opens and Apply stops
  // toggling them.
  if (live_ < 4 && !allOpen_) {
    allOpen_ = true;
    for (size_t f = 0; f < f_.size(); ++f)
      if (frames_[f].curtain && !f_[f].open) SetCurtain(static_cast<int>(f), true);
  }
}

inline uint64_t LevelModel::Hash() const {
  uint64_t h = allOpen_ ? 0x5bd1e995ull : 0;
  for (size_t i = 0; i < f_.size(); ++i) {
    const auto& fs = f_[i];
    uint8_t a = fs.slot[0], b = fs.slot[1], c = fs.slot[2];
    // Three swaps sort the cells, so 5,0,3 and 3,5,0 give one key.
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    uint64_t word = uint64_t{a} | uint64_t{b} << 8 | uint64_t{c} << 16 | uint64_t{fs.next} << 24 |
                    uint64_t{fs.lock} << 32 | uint64_t{(fs.open ? 1u : 0u) | (fs.removed ? 2u : 0u)} << 40 |
                    uint64_t{i} << 48;
    h += model_cell::Mix(word);
  }
  for (size_t b = 0; b < top_.size(); ++b)
    h += model_cell::Mix(uint64_t{top_[b]} | uint64_t{b} << 16 | 1ull << 62);
  return model_cell::Mix(h);
}

}  // namespace sw
