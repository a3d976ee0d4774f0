// shelfwise: the game. With a display it opens the window; --headless runs without one.
#include <cstdio>
#include <string>
#include <vector>

#include "app/BoardFile.h"
#include "app/EmbeddedBackend.h"
#include "app/GameDemo.h"
#include "app/GameFlow.h"
#include "app/LevelDemo.h"
#include "app/LevelPlay.h"
#include "app/Testbed.h"
#include "content/ContentSettings.h"
#include "platform/Application.h"
#include "platform/AssetRoot.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "sdk/QuorvelSdk.h"

namespace {
// Options of the content services (see content/ContentSettings.h); each takes one value.
bool IsContentOption(const std::string& o) {
  // main uses this only to step over the option and its value; ContentSettings reads them later. A
  // content option absent from this list would be refused as unknown.
  for (const char* name : {"--server", "--content-config", "--archive-password-file", "--mode",
                           "--game-id-live", "--game-id-test", "--variant-live", "--variant-test"})
    if (o == name) return true;
  return false;
}

// Shared by the help text and the code that opens the log, so the two name the same file.
constexpr const char* kLogName = "shelfwise.log";

// The arguments after the text must match its placeholders in order: two window sizes, the data
// folder, the log's path and the log's name. A literal percent sign in the text would have to be
// doubled.
void Usage() {
  std::printf(
      "usage: shelfwise [options]\n"
      "\n"
      "Play:\n"
      "  --level FILE              play one level file\n"
      "  --level-no N              start the built-in level list at level N (default 1)\n"
      "  --testbed                 the engine's test scene\n"
      "  --ads simulate|desktop    rewarded videos: the simulated ad network, or the desktop stand-in\n"
      "\n"
      "Window and headless runs:\n"
      "  --headless                run without a window (SDL's dummy video driver, virtual clock)\n"
      "  --size WxH                screen size in pixels (default 540x960; a window is at least %dx%d)\n"
      "  --fps N                   headless: updates per virtual second; window: frame cap (default 60)\n"
      "  --screenshot FILE --after SECONDS   a PNG of the screen at that time (headless: virtual\n"
      "                            seconds; a window: real seconds since it opened)\n"
      "  --quit-after SECONDS      stop then (headless default: right after the screenshot)\n"
      "  --draw-every-frame        headless: draw every frame, not only those a screenshot shows\n"
      "                            (for measuring what drawing costs)\n"
      "  --stats FILE              write each frame's work time and the session's summary (p50, p95,\n"
      "                            p99, the worst frame with its scene and event, peak memory) to FILE\n"
      "                            when the game ends (docs/stats.md); F3 in a window shows them live\n"
      "  --demo --out DIR          headless demo: plays levels and writes its screenshots to DIR\n"
      "  --board-file FILE         for scripted players: what can be pressed or dragged now, in window\n"
      "                            pixels, rewritten as it changes (docs/stats.md)\n"
      "  --play-session N          the game plays a new player's session by itself (the\n"
      "                            onboarding when still to play, N levels won from home, then one\n"
      "                            with the pause panel, lost, retried and won) at full speed, in a\n"
      "                            window or headless; with --stats, for benchmarks and tests\n"
      "\n"
      "Content services (also read from <data folder>/content.json). Without a server the game plays\n"
      "the levels and item packs installed with it, on its own embedded backend (no network):\n"
      "  --server URL              one server for every outside service, e.g. shelfwise-server's\n"
      "                            http://127.0.0.1:PORT; when it cannot be reached within 30 s the\n"
      "                            installed content stands in for that run\n"
      "  --content-config FILE     read the content settings from FILE instead of <data "
      "folder>/content.json\n"
      "  --archive-password-file FILE  the password of the encrypted level archives, from the first\n"
      "                            line of FILE (never on the command line: others can read it there)\n"
      "  --mode live|testing       live: the backend address and game id come from the remote\n"
      "                            configuration where it has them (else --server and --game-id-live),\n"
      "                            with --variant-live; testing: --server with --game-id-test and\n"
      "                            --variant-test (default live)\n"
      "  --game-id-live N (default 1), --game-id-test N, --variant-live N, --variant-test N\n"
      "\n"
      "Files and logging:\n"
      "  --data DIR                the data folder (settings, progress, downloads, the log)\n"
      "  --assets DIR              the game's data files (default: found beside the program)\n"
      "  --verbose                 also log the lines that only help while debugging\n"
      "  --version                 the game's version\n"
      "  -h, --help                this text\n"
      "\n"
      "Data folder: %s\n"
      "Log: %s (at most 1 MiB, the previous one in %s.1)\n",
      sw::kMinWindowWidth, sw::kMinWindowHeight, sw::DataFolder::Current().c_str(),
      (sw::DataFolder::Current() / kLogName).c_str(), kLogName);
}
}  // namespace

// Parses the command line, claims the data folder, opens the log, starts the application, settles
// the backend, then runs exactly one mode and shuts down. The exit code is 0 for success, 2 for a
// bad command line or bad content settings, and 1 when starting fails or a scripted run falls
// short.
int main(int argc, char** argv) {
  sw::AppOptions options;
  std::vector<std::string> rest;
  // Takes the general options into options and leaves the others in rest for the loop below; an
  // empty result means no error.
  std::string error = sw::AppOptions::Parse(argc, argv, options, rest);
  bool demo = false;
  std::string outDir = "out";
  std::string level;
  bool testbed = false;
  // Zero means no level was asked for, in which case the stored progress decides where normal play
  // starts.
  int levelNo = 0;
  // -1 means no session was asked for. Zero cannot serve for that, because a session of 0 levels
  // is valid: it goes straight to the level that is paused, lost and retried.
  int sessionLevels = -1;
  std::string boardFile;
  // Stops at the first error, so that is the one reported. An option that needs a value but comes
  // last fails its own test and ends up in the unknown option branch.
  for (size_t i = 0; i < rest.size() && error.empty(); ++i) {
    if (rest[i] == "--demo")
      demo = true;
    else if (rest[i] == "--out" && i + 1 < rest.size())
      outDir = rest[++i];
    else if (rest[i] == "--level" && i + 1 < rest.size())
      level = rest[++i];
    else if (rest[i] == "--play-session" && i + 1 < rest.size()) {
      try {
        // stoi throws when the text does not start with a number or the number is too big; both
        // become -1 and so fail the range check below.
        sessionLevels = std::stoi(rest[++i]);
      } catch (...) {
        sessionLevels = -1;
      }
      if (sessionLevels < 0 || sessionLevels > 200)
        error = "--play-session needs a number of levels from 0 to 200";
    } else if (rest[i] == "--board-file" && i + 1 < rest.size()) {
      boardFile = rest[++i];
    } else if (rest[i] == "--testbed")
      testbed = true;
    else if (rest[i] == "--level-no" && i + 1 < rest.size()) {
      try {
        levelNo = std::stoi(rest[++i]);
      } catch (...) {
        // Falls below 1 on purpose, so unreadable text gives the same message as a number out of
        // range.
        levelNo = 0;
      }
      if (levelNo < 1) error = "--level-no needs a level number from 1";
    } else if (rest[i] == "--ads" && i + 1 < rest.size()) {
      // "simulate": rewarded videos run the full mediation path against the simulated ad SDK.
      std::string mode = rest[++i];
      // The flag is set while parsing, ahead of Application::Init and of everything that plays.
      if (mode == "simulate")
        sw::MediationAdSdk::simulated = true;
      else if (mode != "desktop")
        error = "--ads takes simulate or desktop";
    } else if (IsContentOption(rest[i]) && i + 1 < rest.size())
      ++i;  // read by ContentSettings::ApplyArguments below
    else if (rest[i] == "--help" || rest[i] == "-h") {
      // Help and version return from inside the loop, before the data folder is locked, so they
      // also work while a game is running.
      Usage();
      return 0;
    } else if (rest[i] == "--version") {
      std::printf("shelfwise %s\n", SHELFWISE_VERSION);
      return 0;
    } else
      error = "unknown option " + rest[i];
  }
  if (!error.empty()) {
    std::fprintf(stderr, "shelfwise: %s (shelfwise --help lists the options)\n", error.c_str());
    // Leaves before the lock and the log, so a mistyped command does not disturb a running game.
    return 2;
  }
  // One game per data folder: a second one would overwrite the first one's settings and SDK data
  // with its own (the last writer wins), and rotate its log.
  if (long holder = 0; !sw::DataFolder::LockForThisProcess(&holder)) {
    // A holder of 0 means the other process could not be named, and the text then leaves the
    // number out.
    std::string text = "the game is already running with the data folder " +
                       sw::DataFolder::Current().string() +
                       (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                       "; only one game can use a data folder at a time";
    std::fprintf(stderr, "shelfwise: %s\n", text.c_str());
    // A player who started the game from the desktop does not see stderr, hence the notice. The
    // demo flag is tested as well because a demo only becomes headless further down.
    if (!options.headless && !demo) sw::Application::ShowNotice("Shelfwise", "Shelfwise is already running.");
    return 1;
  }
  // The log goes to the data folder too, so a player can send it in after the fact.
  auto logFile = sw::DataFolder::Path() / kLogName;
  // Has to come after the lock, since opening the log can rotate the one a running game is
  // writing. Failing to open it is only a warning and the game goes on.
  if (!sw::Debug::OpenLogFile(logFile))
    sw::Debug::LogWarning("cannot write the log file " + logFile.string());
  // Checked before Init, so no window opens for a game without its data and there is nothing to
  // shut down yet.
  if (sw::AssetRoot::Get().empty()) return 1;  // the error names where it looked
  // A demo's screenshots come at moments of its own choosing: it draws every frame, as a window does.
  if (demo) options.headless = true, options.drawEveryFrame = true;
  if (!sw::Application::Init(options)) return 1;
  // The backend the game carries answers whenever no other one is configured.
  sw::EmbeddedBackend::Install();
  // Goes through the whole command line again, not rest, and picks up the options the loop stepped
  // over. The application is up by now, so this failure has to shut it down before returning.
  if (!sw::ContentSettings::ApplyArguments(argc, argv)) {
    sw::Application::Shutdown();
    return 2;
  }
  // The one line a start writes without --verbose: what an operator asks first about a report.
  sw::Debug::Log(std::string("Shelfwise ") + SHELFWISE_VERSION + ", data " + sw::DataFolder::Path().string() +
                 ", backend " + sw::ContentSettings::Current().BackendText());
  // Installed before any mode starts, so the file covers the run from its first screen.
  if (!boardFile.empty()) sw::BoardFile::Install(boardFile);
  int status = 0;
  const auto& content = sw::ContentSettings::Current();
  // Only decides which demo runs. A remote backend counts without being contacted; the embedded
  // one counts only if it has an archive password. Embedded() is dereferenced only after
  // IsEmbedded() has said yes.
  const bool hasLevels = content.HasRemoteBackend() ||
                         (content.IsEmbedded() && !sw::ContentSettings::Embedded()->archivePassword.empty());
  // The order of the branches is the priority when several modes are given: a session wins over a
  // demo, a demo over a level file, and that over the testbed. The level number matters only to
  // the game demo and to normal play.
  if (sessionLevels >= 0) {
    status = sw::RunPlaySession(sessionLevels) ? 0 : 1;
  } else if (demo && hasLevels) {
    // With levels to play (a server's or the game's own): the game itself, from its loading scene to
    // the second level.
    status = sw::RunGameDemo(outDir, levelNo) == sw::kGameDemoShots ? 0 : 1;
  } else if (demo) {
    // Without levels to play, the demo falls back on the testbed and on generated levels, both
    // writing into the same folder.
    int shots = sw::RunTestbedDemo(outDir) + sw::RunLevelDemo(outDir);
    // 3 from the testbed plus 6 from the two generated levels makes 9; a single missing picture
    // fails the run.
    status = shots == 3 + sw::kLevelDemoShots ? 0 : 1;
  } else if (!level.empty()) {
    // Returns 1 when the file does not load, otherwise the status of the application's run.
    status = sw::PlayLevel(level);
  } else if (testbed) {
    // LoadScene finds the scene by this name, so the registration comes first.
    sw::RegisterTestbedScene();
    sw::SceneManager::LoadScene("Testbed");
    status = sw::Application::Run();
  } else {
    status = sw::PlayGame(levelNo);
  }
  // Every mode ends here instead of returning from its branch, so the shutdown is shared and the
  // status is kept until after it.
  sw::Application::Shutdown();
  sw::QuorvelSdk::Shutdown();  // the quit handler did it when the host existed; a no-op then
  return status;
}
