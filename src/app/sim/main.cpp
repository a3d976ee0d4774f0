// shelfwise-sim: the headless driver. One JSON command per line on stdin, one JSON answer per line
// on stdout (docs/headless-driver.md).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/EmbeddedBackend.h"
#include "app/sim/SimDriver.h"
#include "content/ContentSettings.h"
#include "platform/Application.h"
#include "platform/AssetRoot.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "sdk/QuorvelSdk.h"

namespace {
void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: shelfwise-sim [--data DIR] [--seed N] [--fps N] [--assets DIR] [--verbose]\n"
               "The headless driver: one JSON command per line on stdin, one JSON answer per line on\n"
               "stdout. The commands and answers are in docs/headless-driver.md.\n"
               "  --data DIR     the data folder (stored settings live there); use a fresh one per run\n"
               "  --seed N       the seed of the game's random numbers (default 1)\n"
               "  --fps N        updates per virtual second (default 60)\n"
               "  --assets DIR   the game's data files (default: found beside the program)\n"
               "  --verbose      echo every log line, debugging ones too, to stderr\n"
               "  --server URL, --archive-password-file FILE, --content-config FILE, --mode M,\n"
               "  --game-id-live N, --game-id-test N, --variant-live N, --variant-test N\n"
               "                 the game's content settings, for the boot command (without a server\n"
               "                 it plays the game's own content on its embedded backend)\n");
}
}  // namespace

int main(int argc, char** argv) {
  int fps = 60;
  unsigned long long seed = 1;
  bool verbose = false;
  std::string data;
  std::vector<std::string> content;  // the game's content options, read by ContentSettings
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read a value as an
    // option. At the end of the line it gives an empty string, which the number parsers below
    // reject by throwing.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    // std::stoi and std::stoull throw both on text that does not start with a number and on one
    // out of range; either way the catch below names the option held in a and exits with 2.
    try {
      if (a == "--fps")
        fps = std::stoi(next());
      else if (a == "--seed")
        seed = std::stoull(next());
      else if (a == "--data")
        data = next();
      else if (a == "--assets") {
        std::string dir = next();
        // An empty string throws nothing, so a missing folder needs its own test here.
        if (dir.empty()) {
          std::fprintf(stderr, "shelfwise-sim: --assets needs a folder\n");
          return 2;
        }
        sw::AssetRoot::SetOverride(dir);
      } else if (a == "--verbose")
        verbose = true;
      else if (a == "--server" || a == "--content-config" || a == "--archive-password-file" ||
               a == "--mode" || a == "--game-id-live" || a == "--game-id-test" || a == "--variant-live" ||
               a == "--variant-test") {
        content.push_back(a);
        content.push_back(next());
      } else if (a == "--help" || a == "-h") {
        Usage(stdout);
        return 0;
      } else {
        Usage(stderr);
        return 2;
      }
    } catch (...) {
      std::fprintf(stderr, "shelfwise-sim: %s needs a number\n", a.c_str());
      return 2;
    }
  }
  if (fps < 1 || fps > 1000) {
    std::fprintf(stderr, "shelfwise-sim: --fps needs a number from 1 to 1000\n");
    return 2;
  }
  // The folder has to be chosen before the lock, which is taken on the current data folder.
  // Without --data the default one stays.
  if (!data.empty()) sw::DataFolder::Set(data);
  if (long holder = 0; !sw::DataFolder::LockForThisProcess(&holder)) {
    std::fprintf(stderr, "shelfwise-sim: a game is already running with the data folder %s%s\n",
                 sw::DataFolder::Current().c_str(),
                 holder > 0 ? (" (process " + std::to_string(holder) + ")").c_str() : "");
    return 1;
  }
  if (sw::AssetRoot::Get().empty()) return 1;  // the error names where it looked
  // Without a server the driver's game plays on the embedded backend, as the game does.
  sw::EmbeddedBackend::Install();
  if (!sw::ContentSettings::ApplyOptions(content)) return 2;
  // Seeded before the driver is built, so random draws made while building its scene already
  // follow the seed.
  sw::Random::InitState(seed);
  sw::Debug::SetEcho(verbose);
  sw::Debug::SetVerbose(verbose);
  sw::AppOptions options;
  options.headless = true;
  options.fps = fps;
  // A failed Init does not end the run: commands are still answered, and only screenshots and the
  // matching Shutdown are dropped.
  bool drawing = sw::Application::Init(options);
  sw::Engine::SetDrawPhase({});  // frames are drawn only for screenshots
  if (!drawing) sw::Debug::LogError("no offscreen renderer: screenshots are unavailable");
  {
    // The enclosing block destroys the driver, and the session it holds, before the shutdown calls
    // that follow.
    sw::SimDriver driver(fps);
    std::string line;
    // The quit flag is tested first, so after a quitting command the loop does not wait for
    // another line.
    while (!driver.quit() && std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      // std::endl flushes each answer; a program that waits for it over a pipe before sending its
      // next command would otherwise hang.
      std::cout << driver.Handle(line) << std::endl;
    }
    // Reached both on quit and at the end of input, while the session still exists.
    driver.session().End();
  }
  if (drawing) sw::Application::Shutdown();
  sw::QuorvelSdk::Shutdown();  // no SDK thread may outlive the stores it writes
  sw::Prefs::Close();
  return 0;
}
