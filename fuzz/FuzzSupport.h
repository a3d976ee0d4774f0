#pragma once
// Shared set-up of the fuzz targets: a private scratch folder that goes away at exit, quiet logs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Log.h"

namespace sw::fuzz {

// A fresh folder for this process (removed at exit); log lines are kept off stderr so a campaign's
// output stays readable.
inline const std::filesystem::path& ScratchFolder(const char* tag) {
  static const std::filesystem::path dir = [tag] {
    auto d = std::filesystem::temp_directory_path() /
             ("shelfwise-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    Debug::SetEcho(false);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return d;
  }();
  return dir;
}

// A finding the sanitizers cannot see: a broken promise of the code under test.
[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace sw::fuzz
