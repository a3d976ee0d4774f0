// The installed game: `cmake --install` into a temporary prefix, then the programs run from there
// with the working folder elsewhere, so nothing may come from the source or build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
struct Result {
  int status;
  std::string output;
};

Result Shell(const std::string& cmd) {
  Result r{-1, {}};
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

bool IsPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in && std::string(sig + 1, 3) == "PNG";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(Install, TheInstalledGameAndDriverRunFromAnyFolder) {
  fs::path dir = fs::temp_directory_path() / ("sw-e2e-install-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "elsewhere");
  const fs::path prefix = dir / "prefix";
  auto installed = Shell(std::string("'") + SHELFWISE_CMAKE + "' --install '" + SHELFWISE_BUILD_DIR +
                         "' --prefix " + Q(prefix));
  ASSERT_EQ(installed.status, 0) << installed.output;

  for (const char* f :
       {"bin/shelfwise", "bin/shelfwise-sim", "bin/shelfwise-server", "bin/shelfwise-pack",
        "bin/shelfwise-levelgen", "share/shelfwise/scenes/gameplay.json",
        "share/shelfwise/strings/strings.json", "share/shelfwise/sounds/sounds.json",
        "share/shelfwise/sounds/coin1.wav", "share/shelfwise/legal/privacy.html",
        "share/applications/shelfwise.desktop", "share/icons/hicolor/256x256/apps/shelfwise.png"})
    EXPECT_TRUE(fs::exists(prefix / f)) << f;
  EXPECT_TRUE(IsPng(prefix / "share/icons/hicolor/256x256/apps/shelfwise.png"));
  EXPECT_NE(ReadAll(prefix / "share/applications/shelfwise.desktop").find("Icon=shelfwise"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(prefix / "bin/shelfwise-assets")) << "no build-tree marker is installed";
  EXPECT_EQ(ReadAll(prefix / "bin/shelfwise").find(std::string(SHELFWISE_SOURCE_DIR) + "/assets"),
            std::string::npos)
      << "the source tree's path is not compiled in";

  // Every program answers --help on stdout with status 0; the driver's names its document.
  for (const char* program :
       {"shelfwise", "shelfwise-sim", "shelfwise-server", "shelfwise-pack", "shelfwise-levelgen"}) {
    auto help = Shell(Q(prefix / "bin" / program) + " --help 2>/dev/null");
    EXPECT_EQ(help.status, 0) << program << ": " << help.output;
    EXPECT_NE(help.output.find("usage"), std::string::npos) << program << ": " << help.output;
  }
  EXPECT_NE(Shell(Q(prefix / "bin/shelfwise-sim") + " --help").output.find("docs/headless-driver.md"),
            std::string::npos);
  auto gameHelp = Shell(Q(prefix / "bin/shelfwise") + " --help --data " + Q(dir / "data"));
  EXPECT_NE(gameHelp.output.find((dir / "data/shelfwise.log").string()), std::string::npos)
      << gameHelp.output;
  for (const char* option :
       {"--mode", "--content-config", "--archive-password-file", "--assets", "--verbose"})
    EXPECT_NE(gameHelp.output.find(option), std::string::npos) << option;

  // The game, headless, from an unrelated working folder.
  const std::string cd = "cd " + Q(dir / "elsewhere") + " && ";
  auto game = Shell(cd + Q(prefix / "bin/shelfwise") + " --headless --data " + Q(dir / "data") +
                    " --screenshot shot.png --after 1");
  EXPECT_EQ(game.status, 0) << game.output;
  EXPECT_TRUE(IsPng(dir / "elsewhere/shot.png")) << game.output;
  EXPECT_EQ(game.output.find("ERROR"), std::string::npos) << game.output;
  EXPECT_TRUE(fs::exists(dir / "data/shelfwise.log"));

  // The driver places an installed level and reads the installed scene template and strings.
  std::string level = (prefix / "share/shelfwise/levels/level-01-first-shelves.json").string();
  auto sim =
      Shell(cd + "printf '%s\\n' '{\"cmd\":\"place\",\"file\":\"" + level + "\"}' '{\"cmd\":\"events\"}' | " +
            Q(prefix / "bin/shelfwise-sim") + " --data " + Q(dir / "simdata"));
  EXPECT_EQ(sim.status, 0) << sim.output;
  EXPECT_NE(sim.output.find("\"frames\":5"), std::string::npos) << sim.output;
  EXPECT_EQ(sim.output.find("\"level\":\"error\""), std::string::npos) << sim.output;

  // Moved away from its data files, the game says where it looked; --assets brings them back.
  fs::create_directories(dir / "lone/bin");
  fs::copy_file(prefix / "bin/shelfwise", dir / "lone/bin/shelfwise");
  auto lone = Shell(cd + Q(dir / "lone/bin/shelfwise") + " --headless --data " + Q(dir / "data") +
                    " --quit-after 0.1");
  EXPECT_EQ(lone.status, 1) << lone.output;
  EXPECT_NE(lone.output.find((dir / "lone/share/shelfwise").string()), std::string::npos) << lone.output;
  auto pointed = Shell(cd + Q(dir / "lone/bin/shelfwise") + " --headless --data " + Q(dir / "data") +
                       " --quit-after 0.1 --assets " + Q(prefix / "share/shelfwise"));
  EXPECT_EQ(pointed.status, 0) << pointed.output;
  fs::remove_all(dir);
}
