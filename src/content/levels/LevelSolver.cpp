#include "content/levels/LevelSolver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <map>
#include <unordered_set>

namespace sw {
namespace {

// A cell is a kind number (1..127, 0 = empty) with the rope-lock bit on top.
constexpr uint8_t kRope = 0x80;
uint8_t KindOf(uint8_t cell) { return cell & 0x7f; }

struct StaticFrame {
  std::vector<std::array<uint8_t, 3>> layers;
  bool hasSlots = true;  // a frame without a stack registers no slots
  bool chained = false;
  int lockCount = 0;
  bool curtain = false, startsClosed = false;
  bool destroyable = false;
};

struct Model {
  std::vector<StaticFrame> frames;
  std::vector<std::vector<uint8_t>> buckets;  // top first
  bool anyCurtain = false;
  int items = 0;
  std::map<int, int> kindCounts;
};

struct FrameState {
  std::array<uint8_t, 3> slot{};
  uint8_t next = 0;  // first layer not yet brought forward
  uint8_t lock = 0;  // chain-lock matches still needed
  bool open = true;  // curtain open (always true for other frames)
  bool removed = false;
};

struct State {
  std::vector<FrameState> f;
  std::vector<uint16_t> top;  // next item of each bucket
  bool allOpen = false;
  int live = 0;
};

enum class Outcome { Illegal, Dead, Ok, Won };

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class Board {
 public:
  explicit Board(const LevelTemplate& level) {
    std::map<std::string, uint8_t> ids;
    auto cell = [&](const ItemDef& item) -> uint8_t {
      auto key = Lower(item.Kind());
      auto it = ids.find(key);
      if (it == ids.end())
        it = ids.emplace(key, static_cast<uint8_t>(std::min<size_t>(ids.size() + 1, 127))).first;
      ++m_.kindCounts[it->second];
      ++m_.items;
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
      sf.chained = special && f.isFrameBlocked && f.lockedCount > 0;
      sf.lockCount = sf.chained ? f.lockedCount : 0;
      sf.curtain = special && f.isFrameCurtain;
      sf.startsClosed = sf.curtain && f.isDefaultCurtainClose;
      sf.destroyable = special && f.isFrameDistroy;
      m_.anyCurtain = m_.anyCurtain || sf.curtain;
      m_.frames.push_back(std::move(sf));
    }
    for (const auto& b : level.buckets) {
      std::vector<uint8_t> pile;
      for (const auto& item : b.items) pile.push_back(cell(item));
      m_.buckets.push_back(std::move(pile));
    }
  }

  const Model& model() const { return m_; }

  State Start() const {
    State s;
    s.live = m_.items;
    s.top.assign(m_.buckets.size(), 0);
    for (size_t i = 0; i < m_.frames.size(); ++i) {
      const auto& sf = m_.frames[i];
      FrameState fs;
      fs.removed = !sf.hasSlots;
      // First view: the first layer holding an item fills the slots.
      while (fs.next < sf.layers.size()) {
        const auto& row = sf.layers[fs.next++];
        if (row[0] || row[1] || row[2]) {
          fs.slot = row;
          break;
        }
      }
      if (fs.slot == std::array<uint8_t, 3>{}) fs.next = 0;
      fs.lock = static_cast<uint8_t>(std::min(sf.lockCount, 255));
      s.f.push_back(fs);
      s.f.back().open = !(sf.startsClosed && HasItems(s, static_cast<int>(i)));
    }
    return s;
  }

  bool HasItems(const State& s, int f) const {
    const auto& fs = s.f[f];
    if (fs.slot[0] || fs.slot[1] || fs.slot[2]) return true;
    const auto& layers = m_.frames[f].layers;
    for (size_t l = fs.next; l < layers.size(); ++l)
      if (layers[l][0] || layers[l][1] || layers[l][2]) return true;
    return false;
  }
  int ItemsIn(const State& s, int f) const {
    int n = 0;
    for (auto c : s.f[f].slot) n += c ? 1 : 0;
    const auto& layers = m_.frames[f].layers;
    for (size_t l = s.f[f].next; l < layers.size(); ++l)
      for (auto c : layers[l]) n += c ? 1 : 0;
    return n;
  }
  bool Blocked(const State& s, int f) const {
    const auto& fs = s.f[f];
    return fs.removed || fs.lock > 0 || (m_.frames[f].curtain && !fs.open);
  }
  bool AnyAvailable(const State& s) const {
    for (size_t f = 0; f < s.f.size(); ++f)
      if (!Blocked(s, static_cast<int>(f)))
        for (auto c : s.f[f].slot)
          if (!c) return true;
    return false;
  }

  Outcome Apply(State& s, const SolverMove& mv) const {
    int nf = static_cast<int>(s.f.size());
    uint8_t item = 0;
    bool fromBucket = mv.fromBucket >= 0;
    if (mv.toFrame < 0 || mv.toFrame >= nf || mv.toColumn < 0 || mv.toColumn > 2) return Outcome::Illegal;
    if (Blocked(s, mv.toFrame) || s.f[mv.toFrame].slot[mv.toColumn]) return Outcome::Illegal;
    if (fromBucket) {
      if (mv.fromBucket >= static_cast<int>(m_.buckets.size())) return Outcome::Illegal;
      const auto& pile = m_.buckets[mv.fromBucket];
      if (s.top[mv.fromBucket] >= pile.size()) return Outcome::Illegal;
      item = pile[s.top[mv.fromBucket]];
      if (item & kRope) return Outcome::Illegal;
      ++s.top[mv.fromBucket];
    } else {
      if (mv.fromFrame < 0 || mv.fromFrame >= nf || mv.fromColumn < 0 || mv.fromColumn > 2)
        return Outcome::Illegal;
      if (Blocked(s, mv.fromFrame)) return Outcome::Illegal;
      item = s.f[mv.fromFrame].slot[mv.fromColumn];
      if (!item || (item & kRope)) return Outcome::Illegal;
      s.f[mv.fromFrame].slot[mv.fromColumn] = 0;
    }
    s.f[mv.toFrame].slot[mv.toColumn] = item;
    std::deque<int> forwarded;  // frames whose new row gets its own match check later
    // The frame the item came from advances before the curtains toggle and the new frame is checked.
    if (!fromBucket && mv.fromFrame != mv.toFrame) LayerCheck(s, mv.fromFrame, forwarded);
    if (!s.allOpen)
      for (int f = 0; f < nf; ++f)
        if (m_.frames[f].curtain && !s.f[f].removed) {
          if (s.f[f].open) {
            if (HasItems(s, f)) s.f[f].open = false;  // an empty frame's curtain never closes
          } else {
            s.f[f].open = true;
          }
        }
    Match(s, mv.toFrame, forwarded);
    if (s.live == 0) return Outcome::Won;
    // The no-move check looks half a second after the landing, before rows that came forward are
    // checked for their own match; both moments must leave a free slot.
    if (!AnyAvailable(s)) return Outcome::Dead;
    while (!forwarded.empty()) {
      int f = forwarded.front();
      forwarded.pop_front();
      Match(s, f, forwarded);
    }
    if (s.live == 0) return Outcome::Won;
    return AnyAvailable(s) ? Outcome::Ok : Outcome::Dead;
  }

  std::string Key(const State& s) const {
    std::string k;
    k.reserve(s.f.size() * 6 + s.top.size() * 2 + 1);
    for (const auto& fs : s.f) {
      auto slots = fs.slot;  // columns do not matter to the rules
      std::sort(slots.begin(), slots.end());
      k.append(reinterpret_cast<const char*>(slots.data()), 3);
      k.push_back(static_cast<char>(fs.next));
      k.push_back(static_cast<char>(fs.lock));
      k.push_back(static_cast<char>((fs.open ? 1 : 0) | (fs.removed ? 2 : 0)));
    }
    for (auto t : s.top) {
      k.push_back(static_cast<char>(t & 0xff));
      k.push_back(static_cast<char>(t >> 8));
    }
    k.push_back(s.allOpen ? 1 : 0);
    return k;
  }

  struct Scored {
    SolverMove move;
    int score;
  };

  std::vector<Scored> Moves(const State& s) const {
    std::vector<Scored> out;
    int nf = static_cast<int>(s.f.size());
    std::vector<int> targets;
    bool plainEmptySeen = false;
    for (int g = 0; g < nf; ++g) {
      if (Blocked(s, g)) continue;
      const auto& fs = s.f[g];
      if (fs.slot[0] && fs.slot[1] && fs.slot[2]) continue;
      // Empty plain frames with nothing behind are interchangeable: offer only the first.
      const auto& sg = m_.frames[g];
      bool plainEmpty = !HasItems(s, g) && !sg.curtain && !sg.destroyable;
      if (plainEmpty && plainEmptySeen) continue;
      plainEmptySeen = plainEmptySeen || plainEmpty;
      targets.push_back(g);
    }
    auto add = [&](int fromFrame, int fromColumn, int fromBucket, uint8_t item) {
      uint8_t kind = KindOf(item);
      int sourceBonus = 0;
      if (fromFrame >= 0) {
        const auto& src = s.f[fromFrame];
        int others = 0, sameBeside = 0;
        for (int c = 0; c < 3; ++c)
          if (c != fromColumn && src.slot[c]) {
            ++others;
            if (KindOf(src.slot[c]) == kind) ++sameBeside;
          }
        if (others == 0 && HasItems(s, fromFrame)) sourceBonus += 150;  // brings the next row forward
        sourceBonus -= 90 * sameBeside;                                 // would split a pair
      } else {
        sourceBonus += 20;
      }
      for (int g : targets) {
        const auto& fs = s.f[g];
        if (g == fromFrame && !(m_.anyCurtain && !s.allOpen)) continue;  // only a curtain wait move
        int column = -1, same = 0, other = 0;
        for (int c = 0; c < 3; ++c) {
          if (!fs.slot[c]) {
            if (column < 0 && (g != fromFrame || c != fromColumn)) column = c;
          } else if (!(g == fromFrame && c == fromColumn)) {
            (KindOf(fs.slot[c]) == kind ? same : other)++;
          }
        }
        if (column < 0) continue;
        int score = sourceBonus;
        if (g == fromFrame) {
          score = -500;
        } else if (same == 2) {
          score += 1000;
        } else if (same == 1 && other == 0) {
          score += 300;
        } else if (same == 0 && other == 0) {
          score += 100;
        }
        score -= 60 * other;
        SolverMove mv;
        mv.fromFrame = fromFrame;
        mv.fromColumn = fromColumn;
        mv.fromBucket = fromBucket;
        mv.toFrame = g;
        mv.toColumn = column;
        out.push_back({mv, score});
      }
    };
    for (int f = 0; f < nf; ++f) {
      if (Blocked(s, f)) continue;
      for (int c = 0; c < 3; ++c) {
        uint8_t item = s.f[f].slot[c];
        if (!item || (item & kRope)) continue;
        bool seen = false;  // two equal items of one frame are the same move
        for (int d = 0; d < c; ++d) seen = seen || s.f[f].slot[d] == item;
        if (!seen) add(f, c, -1, item);
      }
    }
    for (size_t b = 0; b < m_.buckets.size(); ++b)
      if (s.top[b] < m_.buckets[b].size() && !(m_.buckets[b][s.top[b]] & kRope))
        add(-1, -1, static_cast<int>(b), m_.buckets[b][s.top[b]]);
    std::stable_sort(out.begin(), out.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    return out;
  }

 private:
  void LayerCheck(State& s, int f, std::deque<int>& forwarded) const {
    auto& fs = s.f[f];
    if (fs.removed) return;
    if (!HasItems(s, f)) {
      if (m_.frames[f].destroyable) fs.removed = true;  // an emptied falling frame leaves the board
      return;
    }
    if (fs.slot[0] || fs.slot[1] || fs.slot[2]) return;
    const auto& layers = m_.frames[f].layers;
    while (fs.next < layers.size()) {
      const auto& row = layers[fs.next++];
      if (row[0] || row[1] || row[2]) {
        fs.slot = row;
        forwarded.push_back(f);
        return;
      }
    }
  }

  void Match(State& s, int g, std::deque<int>& forwarded) const {
    auto& fs = s.f[g];
    if (fs.removed || !fs.slot[0] || !fs.slot[1] || !fs.slot[2]) return;
    uint8_t k = KindOf(fs.slot[0]);
    if (KindOf(fs.slot[1]) != k || KindOf(fs.slot[2]) != k) return;
    bool leaves = m_.frames[g].destroyable && ItemsIn(s, g) <= 3;
    fs.slot = {0, 0, 0};
    s.live -= 3;
    if (leaves) fs.removed = true;
    // Only the first chain-locked frame counts the match.
    for (auto& other : s.f)
      if (!other.removed && other.lock > 0) {
        --other.lock;
        break;
      }
    LayerCheck(s, g, forwarded);
    if (s.live < 4 && !s.allOpen) {
      s.allOpen = true;
      for (size_t f = 0; f < s.f.size(); ++f)
        if (m_.frames[f].curtain) s.f[f].open = true;
    }
  }

  Model m_;
};

class Search {
 public:
  Search(const Board& board, const LevelSolver::Options& options) : board_(board), options_(options) {}

  SolveResult Run() {
    SolveResult result;
    for (const auto& [kind, count] : board_.model().kindCounts)
      if (count % 3 != 0) {
        result.status = SolveResult::Status::Unwinnable;
        result.reason = "a kind does not come in threes";
        return result;
      }
    State start = board_.Start();
    if (start.live == 0) {
      result.status = SolveResult::Status::Won;
      return result;
    }
    // A winning line never needs many more moves than items; deeper lines are cut (and reported).
    maxDepth_ = options_.maxDepth > 0 ? options_.maxDepth : 2 * start.live + 30;
    bool won = Dfs(start, 0);
    result.nodes = nodes_;
    if (won) {
      result.status = SolveResult::Status::Won;
      result.moves = path_;
    } else if (budgetHit_ || depthCut_) {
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
  bool Dfs(const State& s, int depth) {
    if (nodes_ >= options_.maxNodes) {
      budgetHit_ = true;
      return false;
    }
    if (depth >= maxDepth_) {
      depthCut_ = true;
      return false;
    }
    if (!seen_.insert(board_.Key(s)).second) return false;
    ++nodes_;
    for (const auto& [mv, score] : board_.Moves(s)) {
      State next = s;
      auto outcome = board_.Apply(next, mv);
      if (outcome == Outcome::Illegal || outcome == Outcome::Dead) continue;
      path_.push_back(mv);
      if (outcome == Outcome::Won || Dfs(next, depth + 1)) return true;
      path_.pop_back();
      if (budgetHit_) return false;
    }
    return false;
  }

  const Board& board_;
  LevelSolver::Options options_;
  std::unordered_set<std::string> seen_;
  std::vector<SolverMove> path_;
  long nodes_ = 0;
  int maxDepth_ = 0;
  bool budgetHit_ = false, depthCut_ = false;
};

}  // namespace

SolveResult LevelSolver::Solve(const LevelTemplate& level, const Options& options) {
  Board board(level);
  return Search(board, options).Run();
}

bool LevelSolver::Replay(const LevelTemplate& level, const std::vector<SolverMove>& moves,
                         std::string* error) {
  Board board(level);
  State s = board.Start();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (size_t i = 0; i < moves.size(); ++i) {
    auto outcome = board.Apply(s, moves[i]);
    if (outcome == Outcome::Illegal) return fail("move " + std::to_string(i + 1) + " is not allowed");
    if (outcome == Outcome::Dead) return fail("move " + std::to_string(i + 1) + " leaves no free slot");
    if (outcome == Outcome::Won) return i + 1 == moves.size() ? true : fail("moves go on after the win");
  }
  return s.live == 0 ? true : fail(std::to_string(s.live) + " items are left");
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
