#include "content/levels/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "board/SeededRandom.h"
#include "content/levels/LevelDifficulty.h"

namespace sw {
namespace {

using Rng = SeededRandom;

struct Plan {
  int frames = 3, layers = 1, kinds = 2;
  double fill = 0.75;
  int window = 3;  // how far apart the three items of a kind may lie in the dealing order
  int chains = 0, curtains = 0, movers = 0, falling = 0, buckets = 0, hidden = 0, rope = 0;
  int lockCount = 1, bucketItems = 0;
};

bool Active(int number, int intro, Rng& rng) {
  if (number < intro) return false;
  if (number < intro + 10) return number == intro || rng.Chance(0.7);  // the feature's own decade
  return rng.Chance(0.4);
}

Plan PlanFor(int number, Rng& rng, int easing, double tension) {
  Plan p;
  // The board grows with the level number; the tension (0 to 1) tightens one deal of that board:
  // more layers, a fuller board, more kinds and the three items of a kind further apart.
  p.frames = std::min(8, 3 + (number - 1) / 20);
  // The first ten levels keep to the board of their number: the early game stays small.
  p.layers = std::min(6, 1 + (number + 8) / 25 + (tension > 0.75 && number > 10 ? 1 : 0));
  int grown = std::min(number, 400);
  p.fill = std::min(0.9, 0.7 + grown * 0.0002 + tension * 0.14);
  p.window = 2 + static_cast<int>(std::lround(tension * (4 + grown / 10.0)));
  int capacity = p.frames * p.layers * 3;
  p.kinds = std::clamp(3 + grown / 25 + static_cast<int>(std::lround(tension * (4 + grown / 12.0))), 2,
                       std::min(30, capacity / 3));
  // An introduction level shows its new feature alone.
  static const int intros[] = {LevelGenerator::kChainLevel,  LevelGenerator::kCurtainLevel,
                               LevelGenerator::kMoverLevel,  LevelGenerator::kFallingLevel,
                               LevelGenerator::kBucketLevel, LevelGenerator::kHiddenLevel,
                               LevelGenerator::kRopeLevel};
  bool intro = std::find(std::begin(intros), std::end(intros), number) != std::end(intros);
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
  p.fill = std::max(0.55, p.fill - easing * 0.04);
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
  // Room a row needs above its centre (the shelf and the stack peeking out behind its front row) and
  // below it (shelf and shadow); under the lowest row, the floor of falling shelves or the buckets.
  const double above = 0.5 + 0.07 * (p.layers - 1), below = 0.6;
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
    int f = rng.Below(p.frames), l = rng.Below(p.layers), c = rng.Below(3);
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
  // A rise that slows over the sequence, and a ten-level cycle on top of it: a hard peak at the
  // fifth level and a harder one at the tenth, each followed by a breather.
  static constexpr double kCycle[10] = {-9, -4, 0, 3, 16, -8, 1, 5, 9, 34};
  double n = std::max(1, number);
  double base = 8 + 40 * (1 - std::exp(-(n - 1) / 300.0));
  double wave = kCycle[(std::max(1, number) - 1) % 10];
  if (number <= 10) wave *= 0.5;  // the first levels only hint at the rhythm
  return std::clamp(base + wave, 0.0, 100.0);
}

std::optional<GeneratedLevel> LevelGenerator::Make(int number, const Options& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<GeneratedLevel> {
    if (error) *error = "level " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  if (number < 1) return fail("levels are numbered from 1");
  const double target = TargetDifficulty(number);
  std::string lastReason = "no board could be dealt";
  std::optional<GeneratedLevel> best;
  // The first deal's tension is a guess from the target; each proven deal then halves the range.
  double lo = 0, hi = 1, tension = std::clamp((target - 5) / 80, 0.0, 1.0);
  int proven = 0;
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
    if (!best || std::abs(measured.score - target) < std::abs(best->difficulty.score - target)) {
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
    if (std::abs(measured.score - target) <= options.tolerance || proven >= options.candidates) break;
    // Aim the next deal: tighter when this one played too easy, looser when too hard.
    (measured.score < target ? lo : hi) = tension;
    tension = (lo + hi) / 2;
  }
  if (!best) return fail("no attempt was won (" + lastReason + ")");
  const auto& d = best->difficulty;
  best->target = target;
  double greedyMoves = d.greedy.wins ? d.greedy.meanWinMoves : d.solverMoves;
  int seconds = LevelDifficulty::TimeAllowance(greedyMoves, d.score);
  best->document["LevelData"]["Level_Complete_Time_Second"] = seconds;
  best->document["LevelData"]["Level_Type"] = d.type;
  best->level.Level_Complete_Time_Second = static_cast<float>(seconds);
  best->level.Level_Type = d.type;
  return best;
}

}  // namespace sw
