// The whole program through its headless driver: the boot lands on the home screen, play opens
// the level start panel, its play opens the level, the level is won and collected, and the home
// screen comes back with the next level and the coins of the win.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/formats/JsonParse.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifdef SHELFWISE_SIM_BIN
// shelfwise-sim as a child: one command line in, one answer line out.
class Driver {
 public:
  explicit Driver(const fs::path& data) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::string dataArg = data.string();
    std::vector<char*> argv = {const_cast<char*>(SHELFWISE_SIM_BIN), const_cast<char*>("--data"),
                               dataArg.data(), nullptr};
    if (posix_spawn(&pid_, SHELFWISE_SIM_BIN, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Driver() {
    if (to_) {
      std::fputs("{\"cmd\":\"quit\"}\n", to_);
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  bool ok() const { return pid_ > 0 && to_ && from_; }
  sw::Json Send(const sw::Json& command) {
    std::string line = command.dump() + "\n";
    std::fputs(line.c_str(), to_);
    std::fflush(to_);
    std::string answer;
    int ch;
    while ((ch = std::fgetc(from_)) != EOF && ch != '\n') answer += static_cast<char>(ch);
    auto parsed = sw::ParseJsonChecked(answer);
    return parsed ? *parsed : sw::Json{{"ok", false}, {"error", "no answer: " + answer}};
  }
  sw::Json Advance(float seconds) { return Send({{"cmd", "advance"}, {"seconds", seconds}}); }
  // Advances a tenth of a second at a time until pred holds on the answer of `probe`.
  bool Until(const sw::Json& probe, const std::function<bool(const sw::Json&)>& pred, float maxSeconds,
             sw::Json* last = nullptr) {
    for (float t = 0; t <= maxSeconds; t += 0.1f) {
      sw::Json a = Send(probe);
      if (last) *last = a;
      if (pred(a)) return true;
      Advance(0.1f);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

bool HasPanel(const sw::Json& game, const std::string& name) {
  if (!game.contains("panels")) return false;
  for (const auto& p : game["panels"])
    if (p == name) return true;
  return false;
}

TEST(HomeFlow, HomeStartPanelLevelWinAndHomeAgainWithTheNextLevelAndTheCoins) {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-homeflow-" + std::to_string(getpid()));
  fs::remove_all(dir);
  {
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    // No backend: after the boot's time-out the built-in level 1 stands in.
    ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 1}})["ok"]);
    sw::Json home;
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}}, [](const sw::Json& h) { return h.value("playEnabled", false); }, 60, &home))
        << home.dump();
    EXPECT_EQ(home["scene"], "HomeScreen");
    EXPECT_EQ(home["level"], "Level 1");
    int coinsBefore = d.Send({{"cmd", "prefs.get"}, {"key", "Ingamecurrency"}})["value"].get<int>();
    EXPECT_EQ(home["coins"], std::to_string(coinsBefore));
    EXPECT_EQ(home["tab"], "home");

    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "PlayButton"}})["ok"]);
    sw::Json game;
    ASSERT_TRUE(d.Until(
        {{"cmd", "game"}}, [](const sw::Json& g) { return HasPanel(g, "PlayPanel"); }, 3, &game))
        << game.dump();
    EXPECT_EQ(game["scene"], "HomeScreen") << "the start panel opens over the home screen";
    d.Advance(0.8f);  // the panel's pop-in
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "StartPlayButton"}})["ok"]);
    ASSERT_TRUE(d.Until(
        {{"cmd", "game"}},
        [](const sw::Json& g) {
          return g["scene"] == "GamePlay" && g.value("levelText", "") == "Lv. 1" && !g["fading"];
        },
        6, &game))
        << game.dump();

    // A new player's level 1 opens with the timer tutorial; a tap on the timer lets the level go.
    // (It comes as the level starts, just after the fade has gone.)
    sw::Json state;
    EXPECT_TRUE(d.Until(
        {{"cmd", "state"}}, [](const sw::Json& s) { return s["timer"].value("isTimerTutorial", false); }, 2,
        &state))
        << state["timer"].dump();
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "LevelTimeMain"}})["ok"]);
    d.Advance(0.2f);
    EXPECT_FALSE(d.Send({{"cmd", "state"}})["timer"].value("isTimerTutorial", true));
    sw::Json line = d.Send({{"cmd", "solve"}});
    ASSERT_TRUE(line["ok"]) << line.dump();
    for (const auto& move : line["moves"]) {
      sw::Json drag = move;
      drag["cmd"] = "drag";
      sw::Json out = d.Send(drag);
      ASSERT_TRUE(out.value("moved", false)) << drag.dump() << " " << out.dump();
      d.Advance(0.5f);
    }
    ASSERT_TRUE(d.Until(
        {{"cmd", "game"}},
        [](const sw::Json& g) {
          return HasPanel(g, "LevelComplatePanel") || HasPanel(g, "LevelComplatePanelVariant");
        },
        5, &game))
        << game.dump();
    d.Advance(3.5f);  // collect shows after a moment
    std::string collect = HasPanel(game, "LevelComplatePanel") ? "CollectButton" : "CollectButtonVariant";
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", collect}})["ok"]);

    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}},
        [](const sw::Json& h) { return h["scene"] == "HomeScreen" && h.value("playEnabled", false); }, 15,
        &home))
        << home.dump();
    EXPECT_EQ(home["level"], "Level 2");
    int coinsAfter = d.Send({{"cmd", "prefs.get"}, {"key", "Ingamecurrency"}})["value"].get<int>();
    EXPECT_GT(coinsAfter, coinsBefore) << "the win's coins were credited";
    EXPECT_EQ(home["coins"], std::to_string(coinsAfter)) << "and the header shows them";
  }
  fs::remove_all(dir);
}
#endif

}  // namespace
