#pragma once
// The content the whole-program tests and benchmarks serve: the game's item pack 1 and generated
// levels as source files, packed by the game's packer into encrypted archives and their index, the
// same pipeline a server's content goes through.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/levels/LevelGenerator.h"
#include "support/Programs.h"

namespace sw::testing {

// Writes `dir`/packs/pack_1.json (the game's own) and `dir`/levels/level_N.json, the Nth made by the
// level generator as its level levels[N-1]. Returns "" or what went wrong.
inline std::string WriteContentSources(const std::filesystem::path& dir, const std::vector<int>& levels) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir / "packs", ec);
  fs::create_directories(dir / "levels", ec);
  fs::copy_file(fs::path(SHELFWISE_SOURCE_DIR) / "assets/packs/pack_1.json", dir / "packs" / "pack_1.json",
                fs::copy_options::overwrite_existing, ec);
  if (ec) return "pack 1 was not copied: " + ec.message();
  for (size_t i = 0; i < levels.size(); ++i) {
    auto level = LevelGenerator::Make(levels[i]);
    if (!level) return "level " + std::to_string(levels[i]) + " was not generated";
    std::ofstream out(dir / "levels" / ("level_" + std::to_string(i + 1) + ".json"));
    out << level->document.dump();
    if (!out) return "level " + std::to_string(i + 1) + " was not written";
  }
  return "";
}

// Packs `dir`/packs and `dir`/levels into `dir`/out with the packer at `packer`; `password` is the
// packer's password option and its value ({"--password", text} or {"--password-file", path}).
inline RunResult PackContent(const std::string& packer, const std::filesystem::path& dir,
                             const std::vector<std::string>& password) {
  std::vector<std::string> argv = {packer,     "build",
                                   "--packs",  (dir / "packs").string(),
                                   "--levels", (dir / "levels").string(),
                                   "--out",    (dir / "out").string()};
  argv.insert(argv.end(), password.begin(), password.end());
  return RunProgram(argv);
}

}  // namespace sw::testing
