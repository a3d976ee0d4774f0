#pragma once
// The logical board, the rules the board, the solver and the scripted players play by: frames with
// three slots and their layers, match-3 clears, layer advance, chain locks counting matches, curtains
// toggling with every landing, falling frames leaving when emptied, buckets, hidden and rope-locked
// items. Movers only move on screen, so the model ignores their motion.
//
// The model holds one position and changes it in place: Apply plays a move and records what it
// changed, Undo puts the last applied move back. Searches and playouts therefore never copy a
// position per move.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "board/LevelLoader.h"
#include "board/SeededRandom.h"

namespace sw {

// One player move: the front item of (fromFrame, fromColumn), or the top of fromBucket, into the
// slot (toFrame, toColumn). Frame and bucket numbers follow the level file.
struct SolverMove {
  int fromFrame = -1, fromColumn = -1, fromBucket = -1;
  int toFrame = -1, toColumn = -1;
  bool operator==(const SolverMove&) const = default;
};

// What one applied move did, in the order it happened: the board animates these.
struct BoardEvent {
  enum class Kind : uint8_t {
    Landed,         // the item of `move` is in (frame, column)
    Advanced,       // the frame's next non-empty layer came forward into its slots (layer: its number)
    Matched,        // the frame's three slots held one kind and were cleared
    LockCounted,    // a chain-locked frame counted a match (count: matches still needed, above 0)
    Unlocked,       // a chain-locked frame opened
    CurtainOpened,  // a curtain opened (every curtain opens for good once few items are left)
    CurtainClosed,
    FrameLeft,  // an emptied falling frame left the board
    Won,        // the board is empty
    Stuck,      // no free slot is left anywhere a move could go
  };
  Kind kind = Kind::Landed;
  int frame = -1;
  int column = -1;  // Landed only
  int count = 0;    // LockCounted: matches still needed; Advanced: the layer number
  bool operator==(const BoardEvent&) const = default;
};
const char* BoardEventName(BoardEvent::Kind kind);

class LevelModel {
 public:
  enum class Outcome { Illegal, Dead, Ok, Won };
  // What a move does to the target frame, for move ordering and the greedy player.
  enum class Effect : uint8_t { Other, Pair, Three };
  struct Candidate {
    SolverMove move;
    int score = 0;  // the search's preference, higher first
    Effect effect = Effect::Other;
  };

  explicit LevelModel(const LevelTemplate& level);

  // True when every kind comes in threes (otherwise no line can clear the board).
  bool KindsInThrees() const { return kindsInThrees_; }
  int ItemCount() const { return items_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }

  // Back to the level's first position; the undo record is emptied. Undo after a move applied
  // without its record does nothing useful: call Reset instead.
  void Reset();
  int Live() const { return live_; }
  // Plays a move. An Illegal move changes nothing and records nothing; any other outcome can be
  // taken back with Undo, unless `undoable` is false (a playout that never goes back).
  Outcome Apply(const SolverMove& move, bool undoable = true);
  // The same, appending what the move did to `events` (emptied first; nothing for an Illegal move).
  Outcome Apply(const SolverMove& move, std::vector<BoardEvent>& events, bool undoable = true);
  void Undo();
  // The position as the board shows it. Frames and buckets follow the level file.
  int BucketCount() const { return static_cast<int>(buckets_.size()); }
  // The kind in a front slot (0: empty); kinds are numbered from 1 in the order the level names them.
  int KindAt(int frame, int column) const { return f_[frame].slot[column] & 0x7f; }
  bool RopeAt(int frame, int column) const { return (f_[frame].slot[column] & 0x80) != 0; }
  // The layer shown in the slots (the next one to come forward is Layer + 1).
  int Layer(int frame) const { return std::max(0, f_[frame].next - 1); }
  int LockLeft(int frame) const { return f_[frame].lock; }
  bool CurtainOpen(int frame) const { return f_[frame].open; }
  bool Gone(int frame) const { return f_[frame].removed; }
  // Takes a landing and gives its front items (not gone, not locked, not behind a closed curtain).
  bool Open(int frame) const { return !Blocked(frame); }
  int BucketLeft(int bucket) const { return static_cast<int>(buckets_[bucket].size() - top_[bucket]); }
  // A 64-bit key of the position: columns inside a frame do not count, since no rule tells them apart.
  uint64_t Hash() const;
  // The distinct legal moves of the position, best first by the search's preference. Moves that
  // lead to the same position are offered once: two equal items of one frame, the free columns of a
  // frame, empty plain frames with nothing behind. A move onto its own frame is offered only while
  // curtains still toggle (it is then a way to wait). Unordered, they come in a fixed order of their
  // own (source frame, then target).
  void Moves(std::vector<Candidate>& out, bool ordered = true) const;
  // A scripted player's choice among the same moves, drawn with `rng`: any move (random), or one of
  // those with the best effect (greedy). False when there is no move.
  bool Pick(bool greedy, SeededRandom& rng, SolverMove& out) const;

 private:
  struct StaticFrame {
    std::vector<std::array<uint8_t, 3>> layers;
    bool hasSlots = true;
    bool chained = false;
    int lockCount = 0;
    bool curtain = false, startsClosed = false;
    bool destroyable = false;
  };
  struct FrameState {
    std::array<uint8_t, 3> slot{};
    uint8_t next = 0;  // first layer not yet brought forward
    uint8_t lock = 0;  // chain-lock matches still needed
    bool open = true;  // curtain open (always true for other frames)
    bool removed = false;
  };
  struct Saved {
    int16_t index;  // a frame, or -1 - bucket
    FrameState frame;
    uint16_t top;
  };
  struct Mark {
    uint32_t log;
    int live;
    bool allOpen;
  };

  bool HasItems(int f) const;
  int ItemsIn(int f) const;
  bool Blocked(int f) const {
    const auto& fs = f_[f];
    return fs.removed || fs.lock > 0 || (frames_[f].curtain && !fs.open);
  }
  bool AnyAvailable() const;
  template <class Visit>
  void Enumerate(Visit&& visit) const;
  bool PickMatching(SeededRandom& rng, SolverMove& out) const;
  void Touch(int f) {
    if (recording_) log_.push_back({static_cast<int16_t>(f), f_[f], 0});
  }
  void LayerCheck(int f);
  void Match(int g);
  void Emit(BoardEvent::Kind kind, int frame, int column = -1, int count = 0) {
    if (events_) [[unlikely]]
      events_->push_back({kind, frame, column, count});
  }
  void SetCurtain(int f, bool open) {
    Touch(f);
    f_[f].open = open;
    Emit(open ? BoardEvent::Kind::CurtainOpened : BoardEvent::Kind::CurtainClosed, f);
  }
  Outcome Finish(Outcome outcome) {
    if (outcome == Outcome::Won) Emit(BoardEvent::Kind::Won, -1);
    if (outcome == Outcome::Dead) Emit(BoardEvent::Kind::Stuck, -1);
    return outcome;
  }

  std::vector<StaticFrame> frames_;
  std::vector<std::vector<uint8_t>> buckets_;  // top first
  bool anyCurtain_ = false, kindsInThrees_ = true;
  int items_ = 0;

  std::vector<FrameState> f_;
  std::vector<uint16_t> top_;  // next item of each bucket
  bool allOpen_ = false;
  int live_ = 0;
  bool recording_ = true;
  std::vector<Saved> log_;
  std::vector<Mark> marks_;
  std::vector<BoardEvent>* events_ = nullptr;  // set only while an Apply reports its events
  std::vector<int> forwarded_;  // frames whose new row gets its own match check after the landing
};

}  // namespace sw

#include "board/LevelModelRules.h"  // IWYU pragma: export
