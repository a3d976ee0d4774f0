// The installed game: `cmake --install` into a temporary prefix, then the programs run from there
// with the working folder elsewhere, so nothing may come from the source or build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Programs.h"

namespace fs = std::filesystem;

namespace {
// A shell command line (a working folder, the environment, a pipe), its output collected.
sw::testing::RunResult Shell(const std::string& cmd) { return sw::testing::RunShell(cmd); }
using sw::testing::IsPng;

// Keeps a path with spaces as one shell word. The path must not contain a single quote itself,
// since that would end the quoting early.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// A file that cannot be opened gives an empty string. A search that expects text then fails, but
// one that expects no match would pass, so the existence checks on the installed files are needed
// beside it.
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
  ASSERT_EQ(installed.exitCode, 0) << installed.output;

  for (const char* f :
       {"bin/shelfwise", "bin/shelfwise-sim", "bin/shelfwise-server", "bin/shelfwise-pack",
        "bin/shelfwise-levelgen", "share/shelfwise/scenes/gameplay.json",
        "share/shelfwise/strings/strings.json", "share/shelfwise/sounds/sounds.json",
        "share/shelfwise/sounds/coin1.wav", "share/shelfwise/legal/privacy.html",
        "share/applications/shelfwise.desktop", "share/icons/hicolor/256x256/apps/shelfwise.png"})
    EXPECT_TRUE(fs::exists(prefix / f)) << f;
  EXPECT_TRUE(IsPng(prefix / "share/icons/hicolor/256x256/apps/shelfwise.png"));
  // The content the game carries: levels and item packs in encrypted archives, their index and the
  // archive password as a setting file beside them, never inside a program.
  const fs::path content = prefix / "share/shelfwise/content";
  EXPECT_TRUE(fs::exists(content / "content-index.json"));
  int levels = 0, packs = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(content / "files", ec)) {
    std::string name = e.path().filename().string();
    levels += name.find("_Level ") != std::string::npos;
    packs += name.find("_pack_") != std::string::npos;
  }
  EXPECT_GE(levels, 3);
  EXPECT_GE(packs, 1);
  std::string password = ReadAll(content / "archive-password");
  password = password.substr(0, password.find('\n'));
  ASSERT_GE(password.size(), 16u);
  for (const char* program : {"bin/shelfwise", "bin/shelfwise-sim"})
    EXPECT_EQ(ReadAll(prefix / program).find(password), std::string::npos) << program;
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
    EXPECT_EQ(help.exitCode, 0) << program << ": " << help.output;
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
  EXPECT_EQ(game.exitCode, 0) << game.output;
  EXPECT_TRUE(IsPng(dir / "elsewhere/shot.png")) << game.output;
  EXPECT_EQ(game.output.find("ERROR"), std::string::npos) << game.output;
  EXPECT_TRUE(fs::exists(dir / "data/shelfwise.log"));

  // Started as its desktop entry starts it (no options; the data folder from the environment), offline:
  // it registers with its own backend and fetches level 1's archive from the installed content, without
  // waiting for a network.
  const fs::path xdg = dir / "xdg";
  auto desktop = Shell(cd + "XDG_DATA_HOME=" + Q(xdg) + " " + Q(prefix / "bin/shelfwise") +
                       " --headless --quit-after 1.2");
  EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
  EXPECT_EQ(desktop.output.find("ERROR"), std::string::npos) << desktop.output;
  EXPECT_EQ(desktop.output.find("WARNING"), std::string::npos) << desktop.output;
  EXPECT_TRUE(fs::exists(xdg / "shelfwise/embedded-backend.db"));
  bool fetched = false;
  for (const auto& e : fs::directory_iterator(xdg / "shelfwise", ec))
    fetched = fetched || e.path().filename().string().ends_with("_Level 1.archive");
  EXPECT_TRUE(fetched) << desktop.output;
  EXPECT_EQ(ReadAll(xdg / "shelfwise/shelfwise.log").find("30 seconds elapsed"), std::string::npos);

  // The driver places an installed level and reads the installed scene template and strings.
  std::string level = (prefix / "share/shelfwise/levels/level-01-first-shelves.json").string();
  auto sim =
      Shell(cd + "printf '%s\\n' '{\"cmd\":\"place\",\"file\":\"" + level + "\"}' '{\"cmd\":\"events\"}' | " +
            Q(prefix / "bin/shelfwise-sim") + " --data " + Q(dir / "simdata"));
  EXPECT_EQ(sim.exitCode, 0) << sim.output;
  EXPECT_NE(sim.output.find("\"frames\":5"), std::string::npos) << sim.output;
  EXPECT_EQ(sim.output.find("\"level\":\"error\""), std::string::npos) << sim.output;

  // Moved away from its data files, the game says where it looked; --assets brings them back.
  fs::create_directories(dir / "lone/bin");
  fs::copy_file(prefix / "bin/shelfwise", dir / "lone/bin/shelfwise");
  auto lone = Shell(cd + Q(dir / "lone/bin/shelfwise") + " --headless --data " + Q(dir / "data") +
                    " --quit-after 0.1");
  EXPECT_EQ(lone.exitCode, 1) << lone.output;
  EXPECT_NE(lone.output.find((dir / "lone/share/shelfwise").string()), std::string::npos) << lone.output;
  auto pointed = Shell(cd + Q(dir / "lone/bin/shelfwise") + " --headless --data " + Q(dir / "data") +
                       " --quit-after 0.1 --assets " + Q(prefix / "share/shelfwise"));
  EXPECT_EQ(pointed.exitCode, 0) << pointed.output;
  fs::remove_all(dir);
}
