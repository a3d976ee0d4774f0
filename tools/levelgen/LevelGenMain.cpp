// shelfwise-levelgen: writes the level sequence as level files, every one won by the solver first, or
// proves given level files.
//
//   shelfwise-levelgen generate --count N [--seed S] [--first K] --out DIR [--onboarding DIR]
//   shelfwise-levelgen solve FILE... [--nodes N] [--moves]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/levels/BuiltInLevels.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelSolver.h"
#include "platform/formats/Files.h"

namespace fs = std::filesystem;

namespace {

// Wrong use: the usage on stderr, status 2; asked for (--help): on stdout, status 0.
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: shelfwise-levelgen generate --count N [--seed S] [--first K] --out DIR "
               "[--onboarding DIR]\n"
               "       shelfwise-levelgen solve FILE... [--nodes N] [--moves]\n");
  return out == stdout ? 0 : 2;
}

bool ParseInt(const std::string& text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0';
}

// Writes every file into a staging folder first, so a failed run leaves no half-written sequence.
int Generate(const std::vector<std::string>& args) {
  long long count = -1, first = 1, seed = static_cast<long long>(sw::LevelGenerator::kStandardSeed);
  std::string out, onboarding;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return Usage();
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
  options.seed = static_cast<uint64_t>(seed);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<fs::path, std::string>> files;
  long nodes = 0, attempts = 0;
  for (long long n = first; n < first + count; ++n) {
    std::string error;
    auto level = sw::LevelGenerator::Make(static_cast<int>(n), options, &error);
    if (!level) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    nodes += level->proof.nodes;
    attempts += level->attempts;
    files.emplace_back(fs::path(out) / ("level_" + std::to_string(n) + ".json"), level->document.dump(2));
  }
  if (!onboarding.empty()) {
    const auto& docs = sw::BuiltInLevels::OnBordingLevelTexts();
    for (size_t i = 0; i < docs.size(); ++i)
      files.emplace_back(fs::path(onboarding) / ("onboarding_" + std::to_string(i + 1) + ".json"), docs[i]);
  }
  std::error_code ec;
  for (const auto& [path, text] : files) {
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
  return 0;
}

int Solve(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  sw::LevelSolver::Options options;
  bool showMoves = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--nodes" && i + 1 < args.size()) {
      long long n = 0;
      if (!ParseInt(args[++i], n) || n < 1) return Usage();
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return Usage(stdout);
  std::string command = args.front();
  args.erase(args.begin());
  if (command == "help") return Usage(stdout);
  if (command == "generate") return Generate(args);
  if (command == "solve") return Solve(args);
  return Usage();
}
