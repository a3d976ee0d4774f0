#include "content/levels/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "board/SeededRandom.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelProof.h"
#include "play/BoosterTable.h"

namespace sw {
namespace {

using Rng = SeededRandom;

struct Plan {
  int frames = 3, layers = 1, kinds = 2;
  double fill = 0.75;
  int window = 3;  // how far apart the three items of a kind may lie in the dealing order
  int chains = 0, curtains = 0, movers = 0, falling = 0, buckets = 0, hidden = 0, rope = 0;
  int lockCount = 1, bucketItems = 0;
  bool fullFront = false;  // empty positions beyond the free front slots go behind the front row
};

// The first session's boards: from the onboarding's four shelves on, frames, layers and kinds grow
// level by level (a second layer at level 2), with the fifth and the tenth levels as peaks and the
// level after each peak a breather. Level 2 holds goods behind the front row (the magnet reaches
// them), level 6 and level 8 run against a tight timer (the time boosters), level 11 shows many kinds
// at once (the magic wand paints one of them).
struct RampStep {
  int frames, layers, kinds;
  double fill;
  int window = 0;  // the least spread of a kind's three items; set: many kinds in full front rows
};
constexpr RampStep kRamp[20] = {
    {4, 1, 4, 0.90},     {4, 2, 4, 0.60},  {4, 2, 5, 0.70},  {5, 2, 6, 0.70},  {5, 3, 9, 0.82},
    {5, 2, 7, 0.72},     {5, 2, 6, 0.62},  {6, 2, 8, 0.68},  {6, 3, 9, 0.66},  {6, 3, 12, 0.82},
    {6, 2, 10, 0.7, 12}, {6, 3, 9, 0.62},  {6, 3, 10, 0.66}, {7, 3, 11, 0.68}, {7, 3, 13, 0.82},
    {6, 3, 9, 0.60},     {7, 3, 12, 0.68}, {7, 3, 11, 0.64}, {7, 3, 13, 0.72}, {8, 3, 16, 0.84},
};
constexpr int kRampLevels = static_cast<int>(std::size(kRamp));

bool Active(int number, int intro, Rng& rng) {
  if (number < intro) return false;
  if (number < intro + 10) return number == intro || rng.Chance(0.6);  // the feature's own decade
  return rng.Chance(0.4);
}

bool IsIntro(int number) {
  static const int intros[] = {LevelGenerator::kChainLevel,  LevelGenerator::kCurtainLevel,
                               LevelGenerator::kMoverLevel,  LevelGenerator::kFallingLevel,
                               LevelGenerator::kBucketLevel, LevelGenerator::kHiddenLevel,
                               LevelGenerator::kRopeLevel};
  return std::find(std::begin(intros), std::end(intros), number) != std::end(intros);
}

Plan PlanFor(int number, Rng& rng, int easing, double tension) {
  Plan p;
  if (number <= kRampLevels) {
    // The first session keeps to its steps; the tension only tightens or loosens the deal a little.
    const RampStep& step = kRamp[number - 1];
    p.frames = step.frames;
    p.layers = step.layers;
    p.kinds = step.kinds + static_cast<int>(std::lround((tension - 0.5) * 2));
    p.fill = std::clamp(step.fill + (tension - 0.5) * 0.2, 0.5, 0.88);
    p.window = std::max(step.window, 2 + static_cast<int>(std::lround(tension * 6)));
    p.fullFront = step.window > 0;
  } else {
    // The board grows with the level number; the tension (0 to 1) makes one deal of that board easy
    // or hard: fuller, with more kinds, the three items of a kind further apart and a layer more.
    int grown = std::min(number, 400);
    p.frames = std::min(8, 6 + (number - kRampLevels) / 40);
    p.layers = std::min(6, 3 + (number - kRampLevels) / 60 + (tension > 0.75 ? 1 : 0));
    p.fill = std::min(0.9, 0.58 + tension * 0.3);
    p.window = 2 + static_cast<int>(std::lround(tension * (4 + grown / 20.0)));
    int front = p.frames * 3;
    p.kinds = static_cast<int>(std::lround(front * (0.3 + 0.9 * tension)));
  }
  int capacity = p.frames * p.layers * 3;
  p.kinds = std::clamp(p.kinds, 2, std::min(30, capacity / 3));
  // An introduction level shows its new feature alone.
  bool intro = IsIntro(number);
  auto on = [&](int level) { return intro ? number == level : Active(number, level, rng); };
  if (on(LevelGenerator::kChainLevel)) {
    p.chains = number >= 100 && rng.Chance(0.5) ? 2 : 1;
    p.lockCount = std::min(3, 1 + (number - LevelGenerator::kChainLevel) / 30);
  }
  if (on(LevelGenerator::kCurtainLevel)) p.curtains = number >= 90 && rng.Chance(0.5) ? 2 : 1;
  if (on(LevelGenerator::kMoverLevel)) p.movers = 1;
  if (on(LevelGenerator::kFallingLevel)) p.falling = number >= 80 ? 3 : 2;
  if (on(LevelGenerator::kBucketLevel)) {
    p.buckets = number >= 120 && rng.Chance(0.5) ? 2 : 1;
    p.bucketItems = std::min(6, 3 + (number - LevelGenerator::kBucketLevel) / 25);
  }
  if (on(LevelGenerator::kHiddenLevel))
    p.hidden = std::min(6, 2 + (number - LevelGenerator::kHiddenLevel) / 25);
  if (on(LevelGenerator::kRopeLevel)) p.rope = std::min(3, 1 + (number - LevelGenerator::kRopeLevel) / 40);
  // Special frames need plain frames beside them.
  p.frames = std::max(p.frames, 2 + p.chains + p.curtains + p.movers + p.falling);
  p.frames = std::min(p.frames, 9);
  // Attempts that keep failing get a gentler deal.
  p.window = std::max(2, p.window - easing * 2);
  p.fill = std::max(0.5, p.fill - easing * 0.04);
  return p;
}

struct Cell {
  int kind = -1;  // index into the level's kinds, -1 = empty
  bool hidden = false, rope = false;
};

struct Position {
  int frame = -1, layer = 0, column = 0;  // frame -1: a bucket pile entry
  int bucket = -1, pileIndex = 0;
  double depth = 0;
};

Json ItemJson(const Cell& c, const LevelGenerator::Kind& kind) {
  if (!c.hidden && !c.rope) return kind.name;
  Json j = Json::object();
  if (c.hidden) {
    j["sprite"] = "gift";
    j["isHiddenItem"] = true;
    j["mask"] = kind.name;
  } else {
    j["sprite"] = kind.name;
  }
  if (c.rope) j["isRopeLock"] = true;
  return j;
}

double Round(double v) { return std::round(v * 100) / 100; }

std::optional<Json> Deal(int number, const Plan& p, Rng& rng) {
  // Frame kinds: chain-locked and curtained frames first in the plain grid, falling frames in the left
  // column from the bottom up, a mover on its own row at the top.
  enum class Role { Plain, Chain, Curtain, Mover, Falling };
  std::vector<Role> roles(static_cast<size_t>(p.frames), Role::Plain);
  int r = 0;
  for (int i = 0; i < p.movers; ++i) roles[r++] = Role::Mover;
  for (int i = 0; i < p.falling; ++i) roles[r++] = Role::Falling;
  for (int i = 0; i < p.chains; ++i) roles[r++] = Role::Chain;
  for (int i = 0; i < p.curtains; ++i) roles[r++] = Role::Curtain;
  int gridFrames = p.frames - p.movers;
  int leftRows = (gridFrames + 1) / 2, rightRows = gridFrames / 2;
  int rows = leftRows + p.movers;
  // Room a row needs above its centre (the shelf, its waiting row on the ledge inside it: only the
  // next layer shows, whatever the stack's depth; a curtain's rail reaches 0.72 above) and below it
  // (shelf and shadow); under the lowest row, the floor of falling shelves or the buckets.
  const double above = p.curtains ? 0.75 : 0.5, below = 0.6;
  double underLowest = below;
  if (p.falling) underLowest = std::max(underLowest, 0.9 + 0.17);                          // floor marker
  if (p.buckets) underLowest = std::max(underLowest, LevelGenerator::kBucketDrop + 0.52);  // the box
  // The view: as close as the rows allow at a comfortable pitch, so that few shelves show big goods.
  const double pitch = above + below + 0.2;
  double need = above + (rows - 1) * pitch + underLowest;
  double width = LevelGenerator::kWidestView;
  for (double w = LevelGenerator::kClosestView; w < LevelGenerator::kWidestView; w += 0.1)
    if (LevelGenerator::PlayTop(w) - LevelGenerator::PlayBottom(w) >= need) {
      width = w;
      break;
    }
  // Rows spread over the play area's height (not further apart than keeps them one board), centred.
  double highest = LevelGenerator::PlayTop(width) - above;
  double lowestAllowed = LevelGenerator::PlayBottom(width) + underLowest;
  double spacing = rows > 1 ? std::min(3.0, std::max(0.0, highest - lowestAllowed) / (rows - 1)) : 0;
  double top = (highest + lowestAllowed) / 2 + (rows - 1) * spacing / 2;
  std::vector<Vector2> at(static_cast<size_t>(p.frames));
  // Grid cells: the left column top to bottom, then the right column; falling frames take the bottom
  // of the left column so that nothing fixed lies under them. A row with a single cell is centred,
  // unless a falling shelf stands on it.
  const float columnX = LevelGenerator::kColumnX;
  std::vector<Vector2> left, right;
  for (int i = 0; i < leftRows; ++i)
    left.push_back({-columnX, static_cast<float>(top - (p.movers + i) * spacing)});
  for (int i = 0; i < rightRows; ++i)
    right.push_back({columnX, static_cast<float>(top - (p.movers + i) * spacing)});
  int nextLeftBottom = leftRows - 1, nextLeftTop = 0, nextRight = 0;
  for (int f = 0; f < p.frames; ++f) {
    if (roles[f] == Role::Mover) {
      at[f] = {0, static_cast<float>(top)};
    } else if (roles[f] == Role::Falling) {
      at[f] = left[nextLeftBottom--];
    } else if (nextLeftTop <= nextLeftBottom && (nextRight >= rightRows || f % 2 == 0)) {
      at[f] = left[nextLeftTop++];
    } else {
      at[f] = right[nextRight++];
    }
  }
  if (leftRows > rightRows && p.falling == 0)
    for (auto& a : at)
      if (a.x == -columnX && a.y == left.back().y) a.x = 0;
  double lowest = top - (rows - 1) * spacing;

  // Positions, with the depth at which the player reaches them.
  std::vector<Position> positions;
  for (int f = 0; f < p.frames; ++f)
    for (int l = 0; l < p.layers; ++l)
      for (int c = 0; c < 3; ++c) {
        double depth = l + (roles[f] == Role::Chain || roles[f] == Role::Curtain ? 0.8 : 0.0);
        positions.push_back({f, l, c, -1, 0, depth});
      }
  int frameItems = static_cast<int>(std::floor(positions.size() * p.fill));
  // Free front slots so that the first moves have somewhere to go.
  int frontFree = std::clamp(p.frames / 2 + 1, 2, 5);
  frameItems = std::min(frameItems, static_cast<int>(positions.size()) - frontFree);
  int bucketTotal = p.buckets * p.bucketItems;
  int total = ((frameItems + bucketTotal) / 3) * 3;
  frameItems = total - bucketTotal;
  if (frameItems < 3) return std::nullopt;

  // Which frame positions stay empty: two front slots in plain frames, the rest anywhere behind, but
  // never a whole layer.
  std::vector<std::vector<std::array<bool, 3>>> filled(
      static_cast<size_t>(p.frames), std::vector<std::array<bool, 3>>(p.layers, {true, true, true}));
  int empties = static_cast<int>(positions.size()) - frameItems;
  std::vector<int> plain;
  for (int f = 0; f < p.frames; ++f)
    if (roles[f] == Role::Plain || roles[f] == Role::Mover) plain.push_back(f);
  if (plain.empty()) return std::nullopt;
  for (int i = 0; i < frontFree * 4 && empties > 0 && i < 400; ++i) {
    int freeNow = 0;
    for (int f : plain)
      for (int c = 0; c < 3; ++c) freeNow += filled[f][0][c] ? 0 : 1;
    if (freeNow >= frontFree) break;
    int f = plain[rng.Below(static_cast<int>(plain.size()))];
    int c = rng.Below(3);
    if (!filled[f][0][c]) continue;
    int left0 = filled[f][0][0] + filled[f][0][1] + filled[f][0][2];
    if (left0 <= 1) continue;
    filled[f][0][c] = false;
    --empties;
  }
  for (int guard = 0; empties > 0 && guard < 10000; ++guard) {
    int f = rng.Below(p.frames), c = rng.Below(3);
    // A full front row first takes its empties behind; what does not fit there goes anywhere.
    bool behind = p.fullFront && p.layers > 1 && guard < 5000;
    int l = behind ? 1 + rng.Below(p.layers - 1) : rng.Below(p.layers);
    if (!filled[f][l][c]) continue;
    if (filled[f][l][0] + filled[f][l][1] + filled[f][l][2] <= 1) continue;
    filled[f][l][c] = false;
    --empties;
  }
  if (empties > 0) return std::nullopt;
  std::vector<Position> used;
  for (const auto& pos : positions)
    if (filled[pos.frame][pos.layer][pos.column]) used.push_back(pos);
  for (int b = 0; b < p.buckets; ++b)
    for (int i = 0; i < p.bucketItems; ++i) used.push_back({-1, 0, 0, b, i, i * 0.7});
  for (auto& pos : used) pos.depth += rng.Unit() * 0.9;
  std::stable_sort(used.begin(), used.end(),
                   [](const Position& a, const Position& b) { return a.depth < b.depth; });

  // Deal the kinds: triples in a random order, each item pushed back by up to `window` places.
  const auto& pool = LevelGenerator::KindPool();
  std::vector<int> kindPick(pool.size());
  std::iota(kindPick.begin(), kindPick.end(), 0);
  rng.Shuffle(kindPick);
  int triples = total / 3;
  int kinds = std::min(p.kinds, triples);
  std::vector<int> tripleKinds;
  for (int t = 0; t < triples; ++t) tripleKinds.push_back(t % kinds);
  rng.Shuffle(tripleKinds);
  std::vector<std::pair<double, int>> order;
  for (int t = 0; t < triples; ++t)
    for (int k = 0; k < 3; ++k) order.push_back({t * 3 + k + rng.Unit() * p.window, tripleKinds[t]});
  std::sort(order.begin(), order.end());
  std::vector<Cell> cells(used.size());
  for (size_t i = 0; i < used.size(); ++i) cells[i].kind = order[i].second;

  auto frontOf = [&](int f) {
    std::vector<size_t> idx;
    for (size_t i = 0; i < used.size(); ++i)
      if (used[i].frame == f && used[i].layer == 0) idx.push_back(i);
    return idx;
  };
  // A front row that starts as three of a kind could never be matched: swap one item away.
  for (int f = 0; f < p.frames; ++f) {
    auto idx = frontOf(f);
    if (idx.size() == 3 && cells[idx[0]].kind == cells[idx[1]].kind &&
        cells[idx[1]].kind == cells[idx[2]].kind) {
      for (size_t j = 0; j < cells.size(); ++j)
        if (cells[j].kind != cells[idx[0]].kind) {
          std::swap(cells[j].kind, cells[idx[2]].kind);
          break;
        }
    }
  }
  // Hidden items anywhere in frames; rope-locked items in plain frames.
  std::vector<size_t> frameCells;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i].frame >= 0) frameCells.push_back(i);
  rng.Shuffle(frameCells);
  int hidden = p.hidden, rope = p.rope;
  for (size_t i : frameCells) {
    if (hidden > 0) {
      cells[i].hidden = true;
      --hidden;
    } else if (rope > 0 && roles[used[i].frame] == Role::Plain) {
      cells[i].rope = true;
      --rope;
    }
  }

  // The document.
  Json doc = Json::object();
  doc["format"] = "shelfwise-level";
  doc["version"] = LevelTemplate::kVersion;
  doc["name"] = "Level " + std::to_string(number);
  doc["LevelData"] = {{"Level_Complete_Time_Second", 120}, {"Level_Type", 0}, {"viewWidth", Round(width)}};
  doc["drag"] = {{"DropRadius", 0.42}, {"speed", 0.3}, {"whatOnRelease", "BackToPosition"}};
  if (p.falling) doc["floor"] = {{"y", Round(lowest - 0.9)}};
  Json frames = Json::array();
  int lockLeft = p.chains;
  for (int f = 0; f < p.frames; ++f) {
    Json fr = Json::object();
    fr["name"] = "Frame" + std::to_string(f + 1);
    fr["position"] = {Round(at[f].x), Round(at[f].y)};
    switch (roles[f]) {
      case Role::Chain:
        fr["isFrameBlocked"] = true;
        fr["lockedCount"] = std::max(1, p.lockCount - (p.chains - lockLeft--) + 0);
        break;
      case Role::Curtain:
        fr["isFrameCurtain"] = true;
        fr["isDefaultCurtainClose"] = rng.Chance(0.5);
        break;
      case Role::Mover:
        fr["isMoveHorizontal"] = true;
        fr["moveSpeed"] = Round(0.3 + 0.1 * rng.Below(4));
        fr["startPositionX"] = -4.4;
        fr["endPositionX"] = 4.4;
        break;
      case Role::Falling:
        fr["isFrameDistroy"] = true;
        break;
      case Role::Plain:
        break;
    }
    Json layers = Json::array();
    for (int l = 0; l < p.layers; ++l) layers.push_back(Json::array({nullptr, nullptr, nullptr}));
    fr["layers"] = layers;
    frames.push_back(fr);
  }
  Json buckets = Json::array();
  for (int b = 0; b < p.buckets; ++b) {
    Json bk = Json::object();
    bk["name"] = "Bucket" + std::to_string(b + 1);
    bk["position"] = {p.buckets == 1 ? 0.0 : (b == 0 ? -1.2 : 1.2),
                      Round(lowest - LevelGenerator::kBucketDrop)};
    bk["items"] = Json::array();
    buckets.push_back(bk);
  }
  std::vector<std::vector<Json>> piles(static_cast<size_t>(p.buckets));
  std::vector<std::pair<int, Json>> pileOrder;
  for (size_t i = 0; i < used.size(); ++i) {
    const auto& pos = used[i];
    Json item = ItemJson(cells[i], pool[kindPick[cells[i].kind]]);
    if (pos.frame >= 0)
      frames[pos.frame]["layers"][pos.layer][pos.column] = item;
    else
      piles[pos.bucket].resize(std::max<size_t>(piles[pos.bucket].size(), pos.pileIndex + 1)),
          piles[pos.bucket][pos.pileIndex] = item;
  }
  for (int b = 0; b < p.buckets; ++b)
    for (auto& item : piles[b]) buckets[b]["items"].push_back(item);
  doc["frames"] = frames;
  if (p.buckets) doc["buckets"] = buckets;
  return doc;
}

}  // namespace

const std::vector<LevelGenerator::Kind>& LevelGenerator::KindPool() {
  // Goods of the built-in pack, which is item pack 1: each item takes the picture of its own name.
  static const std::vector<Kind> pool = {
      {"apple"},   {"banana"},    {"grapes"},     {"lemon"},    {"cherries"}, {"strawberry"}, {"pear"},
      {"peach"},   {"pineapple"}, {"watermelon"}, {"kiwi"},     {"broccoli"}, {"corn"},       {"cupcake"},
      {"donut"},   {"cookie"},    {"croissant"},  {"cheese"},   {"lollipop"}, {"candy"},      {"ice_cream"},
      {"pizza"},   {"burger"},    {"milk"},       {"honey"},    {"egg"},      {"chocolate"},  {"cake"},
      {"coconut"}, {"mushroom"},  {"tomato"},     {"eggplant"}, {"potato"},   {"bread"},      {"pretzel"},
      {"popcorn"}, {"juice"},     {"hot_pepper"}};
  return pool;
}

LevelDifficulty::Options LevelGenerator::MeasureOptions(int number, const Options& options) {
  LevelDifficulty::Options measure;
  measure.runs = options.playerRuns;
  measure.seed = options.seed ^ static_cast<uint64_t>(number);
  measure.solverNodes = options.solverNodes;
  return measure;
}

double LevelGenerator::TargetDifficulty(int number) {
  // A rise that slows over the sequence, and a ten-level cycle on top of it: a peak at the fifth
  // level and a higher one at the tenth, each followed by a breather. From level 40 every tenth level
  // is hard and from level 100 every fiftieth super hard, so that they come early and regularly; the
  // fifth levels grow hard late in the sequence. Only the two peaks of a cycle reach the hard scores,
  // so at most a fifth of the sequence is hard or super hard.
  static constexpr double kCycle[10] = {-10, -4, 0, 2, 13, -9, 0, 2, 4, 28};
  number = std::max(1, number);
  double base = 8 + 40 * (1 - std::exp(-(number - 1) / 300.0));
  double wave = kCycle[(number - 1) % 10];
  if (number <= 10 && number % 5 != 0) wave *= 0.6;  // between its peaks, the first cycle only hints at it
  double target = base + wave;
  if (number % 10 == 0 && number >= 40) target = std::max(target, LevelDifficulty::kHardScore + 3);
  if (number % 50 == 0 && number >= 100) target = std::max(target, LevelDifficulty::kSuperHardScore + 4);
  return std::clamp(target, 0.0, 100.0);
}

bool LevelGenerator::IsTimed(int number) {
  return number == BoosterUnlockLevel(BoosterKind::TimeFreeze) ||
         number == BoosterUnlockLevel(BoosterKind::AddTime);
}

namespace {

// How far a measured score misses a level's target. A deal labelled harder than its target's label,
// or a breather that plays harder than its target allows, misses by more than its distance.
double Miss(int number, double score, double target, double tolerance) {
  double miss = std::abs(score - target);
  if (LevelDifficulty::TypeFor(score) > LevelDifficulty::TypeFor(target)) miss += 6;
  if (LevelGenerator::IsBreather(number) && score > target + tolerance) miss += 20;
  return miss;
}

int FrontKinds(const LevelTemplate& level) {
  std::vector<std::string> kinds;
  for (const auto& f : level.frames)
    if (!f.layers.empty())
      for (const auto& item : f.layers.front())
        if (item && std::find(kinds.begin(), kinds.end(), item->Kind()) == kinds.end())
          kinds.push_back(item->Kind());
  return static_cast<int>(kinds.size());
}

// How far a proven deal's miss moves the next deal's tension (a miss of 100 points moves it this far).
constexpr double kTensionGain = 0.7;

// A deal of a booster's teaching level that gives the booster no work misses by more: the shuffle
// needs a board that can jam, the time boosters a line long enough for the clock to matter, the
// magic wand many kinds in view.
double BoosterMiss(int number, const LevelTemplate& level, const DifficultyReport& d, size_t lineMoves) {
  if (number == BoosterUnlockLevel(BoosterKind::Shuffle) && d.careless.WinRate() >= 1) return 30;
  if (LevelGenerator::IsTimed(number) && lineMoves < 10) return 30;
  if (number == BoosterUnlockLevel(BoosterKind::Magic) && FrontKinds(level) < 6) return 30;
  return 0;
}

}  // namespace

std::optional<GeneratedLevel> LevelGenerator::Make(int number, const Options& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<GeneratedLevel> {
    if (error) *error = "level " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  if (number < 1) return fail("levels are numbered from 1");
  const double target = TargetDifficulty(number);
  std::string lastReason = "no board could be dealt";
  std::optional<GeneratedLevel> best;
  // The first deal's tension is a guess from the target; each proven deal then moves it.
  double tension = std::clamp((target - 5) / 80, 0.0, 1.0);
  int proven = 0;
  double bestMiss = 0;
  // The first session's peaks and breathers stand out from their neighbours only when each lies close
  // to its target.
  const double tolerance = number <= 20 ? options.tolerance / 2 : options.tolerance;
  const LevelDifficulty::Options measure = MeasureOptions(number, options);
  for (int attempt = 0; attempt < options.maxAttempts; ++attempt) {
    Rng rng(options.seed ^ (static_cast<uint64_t>(number) * 0x100000001B3ull) ^
            (static_cast<uint64_t>(attempt) << 48));
    Plan plan = PlanFor(number, rng, attempt / 10, tension);
    auto doc = Deal(number, plan, rng);
    if (!doc) continue;
    auto parsed = LevelLoader::ParseText(doc->dump(), "Level " + std::to_string(number) + ".json");
    if (!parsed.level) return fail("the generator wrote a level the loader refuses: " + parsed.error);
    SolveResult proof;
    auto measured = LevelDifficulty::Measure(*parsed.level, measure, &proof);
    if (!measured.winnable) {
      lastReason = proof.reason;
      continue;
    }
    ++proven;
    double miss = Miss(number, measured.score, target, tolerance) +
                  BoosterMiss(number, *parsed.level, measured, proof.moves.size());
    if (!best || miss < bestMiss) {
      bestMiss = miss;
      GeneratedLevel out;
      out.number = number;
      out.document = std::move(*doc);
      out.level = std::move(*parsed.level);
      out.proof = std::move(proof);
      out.difficulty = measured;
      out.tension = tension;
      best = std::move(out);
    }
    best->attempts = attempt + 1;
    // A breather keeps dealing until one plays no harder than it should.
    bool breatherOver = IsBreather(number) && best->difficulty.score > target + options.tolerance;
    if (miss <= tolerance || (proven >= options.candidates && !breatherOver)) break;
    // Aim the next deal: tighter when this one played too easy, looser when too hard, by as much as
    // it missed. Deals of one tension differ widely, so no range of tensions is ever ruled out.
    tension = std::clamp(tension + kTensionGain * (target - measured.score) / 100, 0.0, 1.0);
  }
  if (!best) return fail("no attempt was won (" + lastReason + ")");
  const auto& d = best->difficulty;
  best->target = target;
  double greedyMoves = d.greedy.wins ? d.greedy.meanWinMoves : d.solverMoves;
  best->level.proof = LevelProof::FromMoves(best->proof.moves);
  best->document["proof"] = LevelProof::ToJson(best->proof.moves);
  // Never less than a steady player needs for the level's own line.
  double fair = LevelProof::FairSeconds(best->level, best->proof.moves);
  int fairSeconds = static_cast<int>(std::ceil(fair / 5 - 1e-9)) * 5;
  int seconds = IsTimed(number) ? static_cast<int>(std::ceil((fair + kTimedMargin) / 5 - 1e-9)) * 5
                                : std::max(LevelDifficulty::TimeAllowance(greedyMoves, d.score), fairSeconds);
  best->document["LevelData"]["Level_Complete_Time_Second"] = seconds;
  best->document["LevelData"]["Level_Type"] = d.type;
  best->level.Level_Complete_Time_Second = static_cast<float>(seconds);
  best->level.Level_Type = d.type;
  return best;
}

}  // namespace sw
