// The game program run as a player or CI would: headless, with screenshots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
struct Result {
  int status;
  std::string output;
};

Result RunGame(const std::string& args) {
  std::string cmd = std::string("'") + SHELFWISE_BIN + "' " + args + " 2>&1";
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

bool IsPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in && std::string(sig + 1, 3) == "PNG";
}

fs::path TempDir(const std::string& tag) {
  fs::path d = fs::temp_directory_path() / ("sw-e2e-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(GameProgram, HeadlessScreenshotAfterSeconds) {
  fs::path dir = TempDir("shot");
  auto r = RunGame("--headless --data '" + (dir / "data").string() + "' --screenshot '" +
                   (dir / "a.png").string() + "' --after 1.5");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(IsPng(dir / "a.png")) << r.output;
  EXPECT_NE(r.output.find("Network Type: "), std::string::npos) << "the game opens on the loading scene";
  auto testbed = RunGame("--headless --testbed --data '" + (dir / "data").string() + "' --screenshot '" +
                         (dir / "b.png").string() + "' --after 0.5");
  EXPECT_EQ(testbed.status, 0) << testbed.output;
  EXPECT_TRUE(IsPng(dir / "b.png"));
  fs::remove_all(dir);
}

// Without a server the demo boots the game on its own backend and content: home, level 1 to a win,
// home again and level 2, with a screenshot of each screen and no wait for a network.
TEST(GameProgram, DemoWritesItsScreenshots) {
  fs::path dir = TempDir("demo");
  auto r = RunGame("--demo --data '" + (dir / "data").string() + "' --out '" + dir.string() + "'");
  EXPECT_EQ(r.status, 0) << r.output;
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
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(GameProgram, PlaysOneLevelAndRefusesABrokenOne) {
  fs::path dir = TempDir("level");
  std::string level = std::string(SHELFWISE_SOURCE_DIR) + "/assets/levels/level-01-first-shelves.json";
  auto ok = RunGame("--headless --data '" + (dir / "data").string() + "' --level '" + level +
                    "' --screenshot '" + (dir / "level.png").string() + "' --after 0.5");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_TRUE(IsPng(dir / "level.png"));
  std::ofstream(dir / "broken.json") << "{\"version\": 99}";
  auto bad = RunGame("--headless --level '" + (dir / "broken.json").string() + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("broken.json"), std::string::npos) << bad.output;
  fs::remove_all(dir);
}
