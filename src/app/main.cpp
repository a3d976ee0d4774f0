// shelfwise: the game. With a display it opens the window; --headless runs without one.
#include <cstdio>
#include <string>
#include <vector>

#include "app/LevelDemo.h"
#include "app/LevelPlay.h"
#include "app/Testbed.h"
#include "content/ContentSettings.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"

namespace {
// Options of the content services (see content/ContentSettings.h); each takes one value.
bool IsContentOption(const std::string& o) {
  for (const char* name : {"--server", "--content-config", "--archive-password-file", "--mode",
                           "--game-id-test", "--variant-live", "--variant-test"})
    if (o == name) return true;
  return false;
}

void Usage() {
  std::puts(
      "usage: shelfwise [--headless] [--data DIR] [--fps N] [--size WxH] [--screenshot FILE --after "
      "SECONDS]\n"
      "                 [--quit-after SECONDS] [--demo --out DIR] [--level FILE | --level-no N | --testbed]\n"
      "                 [--ads simulate|desktop]\n"
      "                 [--server URL] [--archive-password-file FILE] [--content-config FILE] [--mode M]");
}
}  // namespace

int main(int argc, char** argv) {
  sw::AppOptions options;
  std::vector<std::string> rest;
  std::string error = sw::AppOptions::Parse(argc, argv, options, rest);
  bool demo = false;
  std::string outDir = "out";
  std::string level;
  bool testbed = false;
  int levelNo = 1;
  for (size_t i = 0; i < rest.size() && error.empty(); ++i) {
    if (rest[i] == "--demo")
      demo = true;
    else if (rest[i] == "--out" && i + 1 < rest.size())
      outDir = rest[++i];
    else if (rest[i] == "--level" && i + 1 < rest.size())
      level = rest[++i];
    else if (rest[i] == "--testbed")
      testbed = true;
    else if (rest[i] == "--level-no" && i + 1 < rest.size()) {
      try {
        levelNo = std::stoi(rest[++i]);
      } catch (...) {
        levelNo = 0;
      }
      if (levelNo < 1) error = "--level-no needs a level number from 1";
    } else if (rest[i] == "--ads" && i + 1 < rest.size()) {
      // "simulate": rewarded videos run the full mediation path against the simulated ad SDK.
      std::string mode = rest[++i];
      if (mode == "simulate")
        sw::MediationAdSdk::simulated = true;
      else if (mode != "desktop")
        error = "--ads takes simulate or desktop";
    } else if (IsContentOption(rest[i]) && i + 1 < rest.size())
      ++i;  // read by ContentSettings::ApplyArguments below
    else if (rest[i] == "--help" || rest[i] == "-h") {
      Usage();
      return 0;
    } else
      error = "unknown option " + rest[i];
  }
  if (!error.empty()) {
    std::fprintf(stderr, "shelfwise: %s\n", error.c_str());
    Usage();
    return 2;
  }
  if (demo) options.headless = true;
  if (!sw::Application::Init(options)) return 1;
  if (!sw::ContentSettings::ApplyArguments(argc, argv)) {
    sw::Application::Shutdown();
    return 2;
  }
  int status = 0;
  if (demo) {
    int shots = sw::RunTestbedDemo(outDir) + sw::RunLevelDemo(outDir);
    status = shots == 3 + sw::kLevelDemoShots ? 0 : 1;
  } else if (!level.empty()) {
    status = sw::PlayLevel(level);
  } else if (testbed) {
    sw::RegisterTestbedScene();
    sw::SceneManager::LoadScene("Testbed");
    status = sw::Application::Run();
  } else {
    // Until the home screen exists, the game opens on the built-in level list.
    status = sw::PlayLevelList(levelNo);
  }
  sw::Application::Shutdown();
  return status;
}
