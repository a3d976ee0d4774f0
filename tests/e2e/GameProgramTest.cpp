// The game program run as a player or CI would: headless, with screenshots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/Programs.h"

namespace fs = std::filesystem;

namespace {
// The game with these arguments (a shell command line's words), its output collected.
sw::testing::RunResult RunGame(const std::string& args) {
  return sw::testing::RunShell(std::string("'") + SHELFWISE_BIN + "' " + args);
}
using sw::testing::IsPng;

fs::path TempDir(const std::string& tag) {
  // The process id keeps parallel runs apart. The folder is emptied first because an earlier run
  // with the same id may have left pictures that would satisfy IsPng.
  fs::path d = fs::temp_directory_path() / ("sw-e2e-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(GameProgram, HeadlessScreenshotAfterSeconds) {
  fs::path dir = TempDir("shot");
  auto r = RunGame("--headless --verbose --data '" + (dir / "data").string() + "' --screenshot '" +
                   (dir / "a.png").string() + "' --after 1.5");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(IsPng(dir / "a.png")) << r.output;
  EXPECT_NE(r.output.find("Network Type: "), std::string::npos) << "the game opens on the loading scene";
  auto testbed = RunGame("--headless --testbed --data '" + (dir / "data").string() + "' --screenshot '" +
                         (dir / "b.png").string() + "' --after 0.5");
  EXPECT_EQ(testbed.exitCode, 0) << testbed.output;
  EXPECT_TRUE(IsPng(dir / "b.png"));
  fs::remove_all(dir);
}

// A headless run draws only the frames before its screenshot; the picture is the one a run drawing
// every frame takes: the loading bar moving, the scene change's fade, the onboarding's first board.
TEST(GameProgram, HeadlessScreenshotShowsWhatDrawingEveryFrameShows) {
  fs::path dir = TempDir("lazy");
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const char* after : {"0.7", "3.2", "6"}) {
    std::string shots[2];
    for (int every = 0; every < 2; ++every) {
      fs::path data = dir / ("data-" + std::string(after) + "-" + std::to_string(every));
      fs::path png = dir / ("shot-" + std::string(after) + "-" + std::to_string(every) + ".png");
      auto r = RunGame(std::string("--headless ") + (every ? "--draw-every-frame " : "") + "--data '" +
                       data.string() + "' --screenshot '" + png.string() + "' --after " + after);
      ASSERT_EQ(r.exitCode, 0) << r.output;
      ASSERT_TRUE(IsPng(png)) << r.output;
      shots[every] = bytes(png);
    }
    EXPECT_TRUE(shots[0] == shots[1]) << "the screenshot after " << after << " s differs";
  }
  fs::remove_all(dir);
}

// Without a server the demo boots the game on its own backend and content: home, level 1 to a win,
// home again and level 2, with a screenshot of each screen and no wait for a network.
TEST(GameProgram, DemoWritesItsScreenshots) {
  fs::path dir = TempDir("demo");
  auto r = RunGame("--demo --verbose --data '" + (dir / "data").string() + "' --out '" + dir.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("level-1: won"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("home: level 2"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("30 seconds elapsed"), std::string::npos) << r.output;
  for (const char* f : {"boot-loading.png", "home-level-1.png", "level-1-start.png", "level-1-won.png",
                        "home-level-2.png", "level-2-start.png"})
    EXPECT_TRUE(IsPng(dir / f)) << f;
  fs::remove_all(dir);
}

TEST(GameProgram, BadOptionsAreRefusedWithAClearMessage) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {{"--fps zero", "--fps needs a number"},
               {"--size huge", "--size needs WIDTHxHEIGHT"},
               {"--screenshot", "--screenshot needs a file name"},
               {"--frobnicate", "unknown option --frobnicate"},
               {"--level-no 0", "--level-no needs a level number from 1"}};
  for (auto& c : cases) {
    auto r = RunGame(std::string("--headless ") + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(GameProgram, PlaysOneLevelAndRefusesABrokenOne) {
  fs::path dir = TempDir("level");
  std::string level = std::string(SHELFWISE_SOURCE_DIR) + "/assets/levels/level-01-first-shelves.json";
  auto ok = RunGame("--headless --data '" + (dir / "data").string() + "' --level '" + level +
                    "' --screenshot '" + (dir / "level.png").string() + "' --after 0.5");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_TRUE(IsPng(dir / "level.png"));
  std::ofstream(dir / "broken.json") << "{\"version\": 99}";
  auto bad = RunGame("--headless --data '" + (dir / "data").string() + "' --level '" +
                     (dir / "broken.json").string() + "'");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("broken.json"), std::string::npos) << bad.output;
  fs::remove_all(dir);
}

#ifdef SHELFWISE_SIM_BIN
// One game per data folder: while one runs (here the driver, waiting for commands), a second start on
// the same folder says so and ends; a game that was killed leaves the folder free.
TEST(GameProgram, ASecondGameOnTheSameDataFolderSaysTheFirstIsRunning) {
  fs::path dir = TempDir("lock");
  fs::path data = dir / "data";
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string dataArg = data.string();
  std::vector<char*> argv = {const_cast<char*>(SHELFWISE_SIM_BIN), const_cast<char*>("--data"),
                             dataArg.data(), nullptr};
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, SHELFWISE_SIM_BIN, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  // Up once its id is in the lock file.
  std::string holder;
  for (int i = 0; i < 500 && holder.empty(); ++i) {
    std::ifstream lock(data / "shelfwise.lock");
    std::getline(lock, holder);
    if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(holder, std::to_string(first));

  auto second = RunGame("--headless --data '" + data.string() + "' --quit-after 0.5");
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(second.output.find("shelfwise: the game is already running with the data folder " +
                               data.string() + " (process " + std::to_string(first) + ")"),
            std::string::npos)
      << second.output;
  EXPECT_EQ(second.output.find("Network Type"), std::string::npos) << "the second game started anyway";
  std::string simCommand =
      std::string("'") + SHELFWISE_SIM_BIN + "' --data '" + data.string() + "' </dev/null 2>&1";
  FILE* sim = ::popen(simCommand.c_str(), "r");
  ASSERT_TRUE(sim);
  std::string simOutput;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, sim)) simOutput.append(buffer, n);
  int simStatus = ::pclose(sim);
  EXPECT_EQ(WIFEXITED(simStatus) ? WEXITSTATUS(simStatus) : -1, 1) << simOutput;
  EXPECT_NE(simOutput.find("a game is already running with the data folder"), std::string::npos) << simOutput;
  // Another folder is no business of the first game's.
  auto elsewhere = RunGame("--headless --data '" + (dir / "other").string() + "' --quit-after 0.2");
  EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.output;

  // Killed, the first game lets go of the folder.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  ::close(in[1]);
  auto after = RunGame("--headless --data '" + data.string() + "' --quit-after 0.2");
  EXPECT_EQ(after.exitCode, 0) << after.output;
  fs::remove_all(dir);
}
#endif
