// shelfwise-levelgen: writes the level sequence as level files, every one won by the solver first, or
// proves given level files.
//
//   shelfwise-levelgen generate --count N [--seed S] [--first K] --out DIR [--onboarding DIR] [--curve]
//   shelfwise-levelgen solve FILE... [--nodes N] [--moves]
//   shelfwise-levelgen report DIR [--png FILE]
//   shelfwise-levelgen verify DIR [--board]
//   shelfwise-levelgen builtin --out FILE
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BoardReplay.h"
#include "content/levels/BuiltInLevels.h"
#include "content/levels/LevelDifficulty.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelProof.h"
#include "content/levels/LevelSolver.h"
#include "platform/Render.h"
#include "platform/formats/Files.h"

namespace fs = std::filesystem;

namespace {

// One level of the curve: its measurement, target, type and timer.
struct CurveRow {
  int number = 0;
  sw::DifficultyReport d;
  // On the same 0 to 100 scale as d.score, so the two can be subtracted.
  double target = 0;
  // The type is 0 normal, 1 hard or 2 super hard; the timer is in whole seconds, its fraction cut
  // off.
  int type = 0, seconds = 0;
};

// Wrong use: the usage on stderr, status 2; asked for (--help): on stdout, status 0.
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: shelfwise-levelgen generate --count N [--seed S] [--first K] --out DIR "
               "[--onboarding DIR] [--curve]\n"
               "       shelfwise-levelgen solve FILE... [--nodes N] [--moves]\n"
               "       shelfwise-levelgen report DIR [--png FILE]\n"
               "       shelfwise-levelgen verify DIR [--board]\n"
               "       shelfwise-levelgen builtin --out FILE\n");
  // The stream picks the status. The callers return this value straight on, so it becomes the exit
  // status of the process.
  return out == stdout ? 0 : 2;
}

// True when the whole text is one decimal number: "12" passes, "12x" and "" do not. `out` is
// overwritten even on failure ("12x" leaves 12), so callers must not read it after false. Ranges
// are left to them.
bool ParseInt(const std::string& text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0';
}

// Declared ahead because Generate prints the curve before the definition further down.
void PrintCurve(const std::vector<CurveRow>& rows);

// Writes every file into a staging folder first, so a failed run leaves no half-written sequence.
int Generate(const std::vector<std::string>& args) {
  // The -1 marks a --count that was not given, which is refused below; --count 0 is allowed and
  // makes no levels.
  long long count = -1, first = 1, seed = static_cast<long long>(sw::LevelGenerator::kStandardSeed);
  std::string out, onboarding;
  bool curve = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The one flag without a value, so it is handled before the check that another argument
    // follows.
    if (a == "--curve") {
      curve = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    // The index moves past the value here, so a value is not read again as an option name, even
    // when it starts with dashes.
    const std::string& v = args[++i];
    if (a == "--count") {
      if (!ParseInt(v, count) || count < 0 || count > 100000) return Usage();
    } else if (a == "--first") {
      if (!ParseInt(v, first) || first < 1) return Usage();
    } else if (a == "--seed") {
      if (!ParseInt(v, seed)) return Usage();
    } else if (a == "--out") {
      out = v;
    } else if (a == "--onboarding") {
      onboarding = v;
    } else {
      return Usage();
    }
  }
  if (count < 0 || out.empty()) return Usage();
  sw::LevelGenerator::Options options;
  // A negative seed wraps around: -1 becomes the largest 64-bit value. The closing message still
  // prints the number as it was typed.
  options.seed = static_cast<uint64_t>(seed);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<fs::path, std::string>> files;
  long nodes = 0, attempts = 0;
  std::vector<CurveRow> rows;
  // --first 5 --count 3 makes levels 5, 6 and 7.
  for (long long n = first; n < first + count; ++n) {
    std::string error;
    auto level = sw::LevelGenerator::Make(static_cast<int>(n), options, &error);
    // The documents are held in memory until the last level is made, so a level that cannot be
    // made ends the run before a file in the output folder is touched.
    if (!level) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    nodes += level->proof.nodes;
    attempts += level->attempts;
    // The braces fill CurveRow by position; a change to the order of its fields must be followed
    // here.
    rows.push_back({level->number, level->difficulty, level->target, level->level.Level_Type,
                    static_cast<int>(level->level.Level_Complete_Time_Second)});
    files.emplace_back(fs::path(out) / ("level_" + std::to_string(n) + ".json"), level->document.dump(2));
  }
  // The onboarding documents are the game's built-in texts, not generated ones, so --seed and
  // --first do not affect them. They are numbered from 1 in their stored order.
  if (!onboarding.empty()) {
    const auto& docs = sw::BuiltInLevels::OnBordingLevelTexts();
    for (size_t i = 0; i < docs.size(); ++i)
      files.emplace_back(fs::path(onboarding) / ("onboarding_" + std::to_string(i + 1) + ".json"), docs[i]);
  }
  std::error_code ec;
  for (const auto& [path, text] : files) {
    // The error code is not looked at here: if the folder could not be made, the write just below
    // fails and names the path.
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    if (!sw::Files::WriteAtomic(path, text, &error)) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%lld levels from %lld, seed %lld, made and proven in %.2f s (%ld deals, %ld positions in the "
      "winning searches)\n",
      count, first, seed, seconds, attempts, nodes);
  if (curve) PrintCurve(rows);
  return 0;
}

// Files and options may come in mixed order. A refused or unsolved file does not stop the run: the
// rest are still tried, and the status is 1 at the end.
int Solve(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  sw::LevelSolver::Options options;
  bool showMoves = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing --nodes without a value fails this test, falls through to the branch for unknown
    // options and gives the usage.
    if (args[i] == "--nodes" && i + 1 < args.size()) {
      long long n = 0;
      if (!ParseInt(args[++i], n) || n < 1) return Usage();
      // The limit holds for one file's search, not for the files together.
      options.maxNodes = static_cast<long>(n);
    } else if (args[i] == "--moves") {
      showMoves = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return Usage();
  int status = 0;
  for (const auto& file : files) {
    auto loaded = sw::LevelLoader::LoadFile(file);
    if (!loaded.level) {
      std::printf("%s: refused: %s\n", file.c_str(), loaded.error.c_str());
      status = 1;
      continue;
    }
    auto result = sw::LevelSolver::Solve(*loaded.level, options);
    std::printf("%s: %s", file.c_str(), sw::LevelSolver::StatusName(result.status));
    if (result.won())
      std::printf(" in %zu moves (%ld positions)\n", result.moves.size(), result.nodes);
    else
      std::printf(": %s (%ld positions)\n", result.reason.c_str(), result.nodes);
    if (result.won() && showMoves)
      for (const auto& m : result.moves) {
        // A bucket number of 0 or more means the item comes out of a bucket, and the move's source
        // frame and column do not apply.
        if (m.fromBucket >= 0)
          std::printf("  bucket %d -> frame %d column %d\n", m.fromBucket, m.toFrame, m.toColumn);
        else
          std::printf("  frame %d column %d -> frame %d column %d\n", m.fromFrame, m.fromColumn, m.toFrame,
                      m.toColumn);
      }
    if (!result.won()) status = 1;
  }
  return status;
}

// A level_<n>.json name gives n; anything else 0.
int LevelNumberOf(const fs::path& path) {
  std::string name = path.filename().string();
  // Passing both tests means the name has at least 11 characters, 6 for the prefix and 5 for the
  // extension, which keeps the substr below in bounds.
  if (name.rfind("level_", 0) != 0 || path.extension() != ".json") return 0;
  long long n = 0;
  // "level_12.json" has 13 characters, so 2 are taken from position 6: "12". "level_.json" leaves
  // an empty text, which ParseInt refuses.
  std::string digits = name.substr(6, name.size() - 6 - 5);
  // The range makes the cast to int lossless and keeps 0 free to mean "not a level file". Leading
  // zeros are accepted: level_007.json is level 7.
  return ParseInt(digits, n) && n >= 1 && n <= 100000 ? static_cast<int>(n) : 0;
}

// The curve as a picture: difficulty (0 to 100) against the level number; the target as a grey line,
// each level a dot coloured by its type, the hard and super-hard scores as faint rules.
bool WritePlot(const std::vector<CurveRow>& rows, const std::string& path) {
  // With these margins the plot covers x 40 to 1189 and y 10 to 470.
  const int w = 1200, h = 500, left = 40, right = 10, top = 10, bottom = 30;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  // Red sits in the lowest byte and alpha, fully opaque, in the highest: rgba(255, 0, 0) is
  // 0xff0000ff.
  auto rgba = [](int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           0xff000000u;
  };
  std::fill(px.begin(), px.end(), rgba(255, 255, 255));
  // Points outside the picture are dropped, so the lines and dots below need no edge checks of
  // their own.
  auto put = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
  };
  // Takes the last row for the highest number, so the rows must come sorted by level; LevelFiles
  // sorts them for Report.
  int last = rows.empty() ? 1 : rows.back().number;
  auto X = [&](int n) {
    // Level 1 lands on x 40 and the last level on x 1189. With 101 levels, level 51 gives 40 + 50
    // * 1149 / 100 = 614. The lower bound of 1.0 avoids a division by zero when the last level is
    // level 1.
    return left + static_cast<int>((n - 1) * (w - left - right - 1) / std::max(1.0, last - 1.0));
  };
  // Rows count downwards, so the score is turned over: 100 is y 10, 75 is 10 + 25 * 460 / 100 =
  // 125 and 0 is y 470.
  auto Y = [&](double score) { return top + static_cast<int>((100 - score) * (h - top - bottom) / 100); };
  for (double level : {0.0, sw::LevelDifficulty::kHardScore, sw::LevelDifficulty::kSuperHardScore, 100.0})
    for (int x = left; x < w - right; ++x) put(x, Y(level), rgba(220, 220, 220));
  for (int y = top; y <= h - bottom; ++y) put(left, y, rgba(120, 120, 120));
  // A tick of 8 pixels below the plot at each 50th level, the same step as the windows of
  // PrintCurve.
  for (int n = 50; n <= last; n += 50)
    for (int y = h - bottom; y < h - bottom + 8; ++y) put(X(n), y, rgba(120, 120, 120));
  auto line = [&](int x0, int y0, int x1, int y1, uint32_t c) {
    // One step per pixel of the longer side leaves no gaps: from (0,0) to (4,2) takes 4 steps, the
    // third at (3,1). The minimum of 1 avoids dividing by zero when both ends fall on the same
    // pixel.
    int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int k = 0; k <= steps; ++k) put(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps, c);
  };
  for (size_t i = 1; i < rows.size(); ++i)
    line(X(rows[i - 1].number), Y(rows[i - 1].target), X(rows[i].number), Y(rows[i].target),
         rgba(170, 170, 170));
  const uint32_t colours[3] = {rgba(40, 110, 220), rgba(240, 150, 20), rgba(220, 30, 30)};
  // Drawn after the target line so that the dots lie on top of it. The clamp keeps an unexpected
  // type inside the three colours.
  for (const auto& r : rows) {
    int cx = X(r.number), cy = Y(r.d.score);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) put(cx + dx, cy + dy, colours[std::clamp(r.type, 0, 2)]);
  }
  // The pixels are moved into the sprite, so `px` and `put` must not be used after this.
  auto sprite = sw::Sprite::FromPixels("curve", w, h, std::move(px));
  return sprite && sprite->SavePng(path);
}

// Every 50 levels: the target's and the measured score's means, the hard and super-hard levels, the
// breathers that play more than 5 above their target and the mean timer; then the totals.
void PrintCurve(const std::vector<CurveRow>& rows) {
  std::printf("\n%-11s %6s %6s %6s %5s %5s %8s %5s\n", "window", "target", "score", "miss", "hard", "super",
              "breather", "time");
  int hardAll = 0, breathersOver = 0, breathers = 0;
  double worst = 0;
  // Windows are cut by row, not by level number: where numbers are missing from a folder, a window
  // still holds 50 levels and its label shows the first and last of them.
  for (size_t i = 0; i < rows.size(); i += 50) {
    size_t end = std::min(rows.size(), i + 50);
    double target = 0, score = 0, seconds = 0;
    int hard = 0, super = 0, over = 0;
    for (size_t k = i; k < end; ++k) {
      target += rows[k].target;
      score += rows[k].d.score;
      seconds += rows[k].seconds;
      hard += rows[k].type == 1;
      super += rows[k].type == 2;
      if (sw::LevelGenerator::IsBreather(rows[k].number)) {
        ++breathers;
        // With a target of 30, a score of 35 is still within the allowance and 35.1 is counted.
        if (rows[k].d.score > rows[k].target + 5) ++over;
      }
    }
    double count = static_cast<double>(end - i);
    // The sign is kept for the table: a mean target of 40 and a mean score of 43 print as +3.0,
    // harder than planned.
    double miss = (score - target) / count;
    // A shorter last window is printed but does not compete for the largest miss. With 120 rows
    // the windows hold 50, 50 and 20 levels and the first two count; below 50 rows the largest
    // miss stays 0.0.
    if (end - i == 50) worst = std::max(worst, std::abs(miss));
    hardAll += hard + super;
    breathersOver += over;
    std::printf("%5d-%-5d %6.1f %6.1f %+6.1f %5d %5d %8d %4.0fs\n", rows[i].number, rows[end - 1].number,
                target / count, score / count, miss, hard, super, over, seconds / count);
  }
  // The share is guarded against an empty list, which --count 0 with --curve or a folder of
  // refused files produces.
  std::printf(
      "hard or super hard: %d of %zu (%.1f %%); breathers over their target +5: %d of %d; "
      "largest window miss %.1f\n",
      hardAll, rows.size(), rows.empty() ? 0.0 : 100.0 * hardAll / rows.size(), breathersOver, breathers,
      worst);
}

// The level_<n>.json files of a folder, by number; false with the message printed when there are none.
bool LevelFiles(const std::string& dir, std::vector<std::pair<int, fs::path>>& files) {
  std::error_code ec;
  // A number of 0 skips files that are not levels. If the folder cannot be opened, the loop does
  // not run and `ec` carries the reason into the message below.
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (int n = LevelNumberOf(entry.path())) files.emplace_back(n, entry.path());
  if (ec || files.empty()) {
    std::fprintf(stderr, "%s: no level_<n>.json files%s%s\n", dir.c_str(), ec ? ": " : "",
                 ec ? ec.message().c_str() : "");
    return false;
  }
  // Pairs compare by number first, so level 10 comes after level 2, which it would not do by name.
  std::sort(files.begin(), files.end());
  return true;
}

// Replays the winning line every level_<n>.json of DIR carries on the model (and with --board on the
// gameplay scene) and checks that its timer is fair; every failure is named, and any fails the run.
int Verify(const std::vector<std::string>& args) {
  std::string dir;
  bool board = false;
  for (const auto& a : args) {
    if (a == "--board")
      board = true;
    else if (a.rfind("--", 0) == 0 || !dir.empty())
      return Usage();
    else
      dir = a;
  }
  if (dir.empty()) return Usage();
  std::vector<std::pair<int, fs::path>> files;
  if (!LevelFiles(dir, files)) return 1;
  auto start = std::chrono::steady_clock::now();
  // Built only for --board, because making a BoardReplay redirects the data folder and the
  // settings store; its destructor undoes that when Verify returns. The one object serves all the
  // levels, and Play starts a new session for each.
  std::optional<sw::BoardReplay> replay;
  if (board) replay.emplace();
  int failed = 0;
  long moves = 0;
  for (const auto& [n, path] : files) {
    auto loaded = sw::LevelLoader::LoadFile(path.string());
    std::string error;
    // The order matters: the proof is checked only on a level that loaded, and the slower board
    // replay below runs only once the model has accepted the line.
    bool ok = loaded.level && sw::LevelProof::Check(*loaded.level, &error);
    if (!loaded.level) error = loaded.error;
    if (ok && replay && !replay->Play(*loaded.level, n, &error)) {
      ok = false;
      error = "on the board: " + error;
    }
    if (!ok) {
      ++failed;
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    } else {
      moves += static_cast<long>(loaded.level->proof.size());
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed) {
    std::fprintf(stderr, "%d of %zu levels fail\n", failed, files.size());
    return 1;
  }
  std::printf("%zu levels: every winning line wins%s and every timer is fair (%ld moves, %.2f s)\n",
              files.size(), board ? " on the model and on the board" : " on the model", moves, seconds);
  return 0;
}

// Writes the game's built-in copies of the first levels (src/content/levels/BuiltInLevelTexts.inc).
int Builtin(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--out") return Usage();
  std::vector<std::string> documents;
  // Default options are used, so the built-in copies match what generate makes with the standard
  // seed.
  for (int n = 1; n <= sw::BuiltInLevels::kDefaultLevelCount; ++n) {
    std::string error;
    auto level = sw::LevelGenerator::Make(n, sw::LevelGenerator::Options{}, &error);
    if (!level) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    documents.push_back(level->document.dump());
  }
  std::string error;
  // Reached only when each level was made, so a failure above leaves the existing file as it was.
  if (!sw::Files::WriteAtomic(args[1], sw::BuiltInLevels::TextsFile(documents), &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", args[1].c_str(), error.c_str());
    return 1;
  }
  std::printf("%zu built-in levels written to %s\n", documents.size(), args[1].c_str());
  return 0;
}

// Measures every level_<n>.json of DIR as the generator does and prints the curve.
int Report(const std::vector<std::string>& args) {
  std::string dir, png;
  for (size_t i = 0; i < args.size(); ++i) {
    // As with --nodes in Solve, a trailing --png without a path ends in the usage.
    if (args[i] == "--png" && i + 1 < args.size())
      png = args[++i];
    else if (args[i].rfind("--", 0) == 0 || !dir.empty())
      return Usage();
    else
      dir = args[i];
  }
  if (dir.empty()) return Usage();
  std::vector<std::pair<int, fs::path>> files;
  if (!LevelFiles(dir, files)) return 1;
  std::vector<CurveRow> rows;
  int status = 0;
  std::printf("%6s %-10s %6s %6s %8s %6s %7s %7s %7s %6s\n", "level", "type", "target", "score", "nodes",
              "line", "careless", "greedy", "g.moves", "time");
  for (const auto& [n, path] : files) {
    auto loaded = sw::LevelLoader::LoadFile(path);
    if (!loaded.level) {
      std::printf("%s: refused: %s\n", path.c_str(), loaded.error.c_str());
      status = 1;
      continue;
    }
    CurveRow r;
    r.number = n;
    // The number from the file name chooses both the measuring options and the target, so renaming
    // a file can change its row.
    r.d = sw::LevelDifficulty::Measure(*loaded.level, sw::LevelGenerator::MeasureOptions(n));
    r.target = sw::LevelGenerator::TargetDifficulty(n);
    r.type = loaded.level->Level_Type;
    r.seconds = static_cast<int>(loaded.level->Level_Complete_Time_Second);
    static const char* kTypes[] = {"normal", "hard", "super_hard"};
    // The closing remark names one problem at most, and an unwon level comes before a differing
    // type. Neither changes the exit status; only a refused file or a failed plot does.
    std::printf("%6d %-10s %6.1f %6.1f %8ld %6d %6.0f%% %6.0f%% %7.0f %5ds%s\n", n,
                r.type >= 0 && r.type <= 2 ? kTypes[r.type] : "?", r.target, r.d.score, r.d.solverNodes,
                r.d.solverMoves, 100 * r.d.careless.WinRate(), 100 * r.d.greedy.WinRate(),
                r.d.greedy.meanWinMoves, r.seconds,
                !r.d.winnable        ? "  (not won by the solver or the greedy player)"
                : r.type != r.d.type ? "  (type differs from the measured one)"
                                     : "");
    // Refused files were skipped above, so the curve and the plot cover just the levels that were
    // measured.
    rows.push_back(r);
  }
  PrintCurve(rows);
  if (!png.empty()) {
    if (!WritePlot(rows, png)) {
      std::fprintf(stderr, "cannot write %s\n", png.c_str());
      return 1;
    }
    std::printf("\nplot: %s\n", png.c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  // Looked for in all the arguments before a command runs, so --help after a command prints the
  // usage and does no work.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return Usage(stdout);
  std::string command = args.front();
  // The command is taken off, so the handlers see their own arguments alone.
  args.erase(args.begin());
  if (command == "help") return Usage(stdout);
  if (command == "generate") return Generate(args);
  if (command == "solve") return Solve(args);
  if (command == "report") return Report(args);
  if (command == "verify") return Verify(args);
  if (command == "builtin") return Builtin(args);
  return Usage();
}
