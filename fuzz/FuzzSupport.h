#pragma once
// Shared set-up of the fuzz targets: a private scratch folder that goes away at exit, quiet logs.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Log.h"

namespace sw::fuzz {

// Keeps log lines off stderr, so a campaign's output stays readable.
inline void Quiet() {
  static const bool quiet = (Debug::SetEcho(false), true);
  (void)quiet;
}

// A fresh folder for this process, removed at exit. libFuzzer ends its workers without running exit
// handlers, so folders of processes that are gone are removed here as well.
inline const std::filesystem::path& ScratchFolder(const char* tag) {
  static const std::filesystem::path dir = [tag] {
    Quiet();
    std::string prefix = "shelfwise-fuzz-" + std::string(tag) + "-";
    auto base = std::filesystem::temp_directory_path();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      char* end = nullptr;
      long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
      if (pid > 0 && *end == 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(entry.path(), ec);
    }
    auto d = base / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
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
