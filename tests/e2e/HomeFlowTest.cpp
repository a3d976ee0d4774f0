// The whole program through its headless driver, with no server (the game's own backend): the boot
// lands on the home screen, play opens the level start panel, its play opens the level, the level is
// won and collected, and the home screen comes back with the next level and the coins of the win; a
// restart keeps the level, the coins and the lives.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/formats/JsonParse.h"
#include "support/DriverProcess.h"

// Starts the driver program with two pipes and talks to it in JSON lines, so the test can press
// buttons, drag items and read the game's state. Send writes a command and blocks for its answer;
// Advance and Until are built on it, and Until alternates a probe with a small step of game time.
// The test is one long sequence in which each stage waits for the state the next one needs. The
// environment declared here is passed on to the child unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifdef SHELFWISE_SIM_BIN
using sw::testing::Driver;

// The player the backend registered, as the game stored it.
sw::Json Player(sw::testing::Driver& d) {
  auto text = d.Send({{"cmd", "prefs.get"}, {"key", "PLAYER_DATA"}, {"type", "string"}}).value("value", "");
  return sw::ParseJsonChecked(text).value_or(sw::Json());
}

bool HasPanel(const sw::Json& game, const std::string& name) {
  if (!game.contains("panels")) return false;
  for (const auto& p : game["panels"])
    if (p == name) return true;
  return false;
}

TEST(HomeFlow, HomeStartPanelLevelWinAndHomeAgainWithTheNextLevelAndTheCoins) {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-homeflow-" + std::to_string(getpid()));
  fs::remove_all(dir);
  int coinsAfter = 0, lives = 0;
  sw::Json player;
  {
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    // No server: the game's own backend serves at once (well inside the boot's 30-second time-out).
    ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 1}})["ok"]);
    sw::Json home;
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}}, [](const sw::Json& h) { return h.value("playEnabled", false); }, 20, &home))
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
    coinsAfter = d.Send({{"cmd", "prefs.get"}, {"key", "Ingamecurrency"}})["value"].get<int>();
    EXPECT_GT(coinsAfter, coinsBefore) << "the win's coins were credited";
    EXPECT_EQ(home["coins"], std::to_string(coinsAfter)) << "and the header shows them";
    ASSERT_TRUE(d.Send({{"cmd", "lives"}, {"do", "cut"}})["ok"]);
    lives = d.Send({{"cmd", "lives"}})["lives"]["count"].get<int>();
    EXPECT_EQ(lives, 4);
    player = Player(d);
    EXPECT_GT(player.value("id", 0), 0)
        << "the game's own backend registered the new player: " << player.dump();
  }
  // Started again on the same data folder: the player's level, coins and lives, and the same login.
  {
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(d.Send({{"cmd", "boot"}})["ok"]);
    sw::Json home;
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}}, [](const sw::Json& h) { return h.value("playEnabled", false); }, 20, &home))
        << home.dump();
    EXPECT_EQ(home["level"], "Level 2");
    EXPECT_EQ(home["coins"], std::to_string(coinsAfter));
    EXPECT_EQ(d.Send({{"cmd", "lives"}})["lives"]["count"].get<int>(), lives);
    EXPECT_EQ(Player(d), player) << "the same player, not a second registration";
    sw::Json events = d.Send({{"cmd", "events"}});
    for (const auto& line : events["log"]) EXPECT_NE(line["level"], "error") << line.dump();
  }
  fs::remove_all(dir);
}
// A new player's way: the onboarding, home, level 1 lost on its clock, and the continue offer pressed
// without the coins for it: the game says why ("Not enough coins") instead of doing nothing.
TEST(HomeFlow, ANewPlayerWhoCannotAffordTheContinueIsToldWhy) {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-newcontinue-" + std::to_string(getpid()));
  fs::remove_all(dir);
  Driver d(dir / "data");
  ASSERT_TRUE(d.ok());
  ASSERT_TRUE(d.Send({{"cmd", "boot"}})["ok"]);
  auto playout = [&] {
    sw::Json line = d.Send({{"cmd", "solve"}});
    for (const sw::Json& move : line.value("moves", sw::Json::array())) {
      sw::Json drag = move;
      drag["cmd"] = "drag";
      d.Send(drag);
      d.Send({{"cmd", "advance"}, {"seconds", 1}});
    }
  };
  for (int level = 1; level <= 3; ++level) {
    d.Send({{"cmd", "advance"}, {"seconds", 4}});
    playout();
    d.Send({{"cmd", "advance"}, {"seconds", 3}});
  }
  sw::Json home;
  ASSERT_TRUE(d.Until(
      {{"cmd", "home"}}, [](const sw::Json& h) { return h.value("playEnabled", false); }, 20, &home))
      << home.dump();
  ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "PlayButton"}})["ok"]);
  d.Send({{"cmd", "advance"}, {"seconds", 1.5}});
  ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "StartPlayButton"}})["ok"]);
  d.Send({{"cmd", "advance"}, {"seconds", 3}});
  d.Send({{"cmd", "press"}, {"name", "LevelTimeMain"}});  // past the clock's one-time tutorial
  d.Send({{"cmd", "advance"}, {"seconds", 1}});
  sw::Json line = d.Send({{"cmd", "solve"}});
  ASSERT_FALSE(line.value("moves", sw::Json::array()).empty()) << line.dump();
  sw::Json first = line["moves"][0];
  first["cmd"] = "drag";
  ASSERT_TRUE(d.Send(first)["ok"]);  // the clock starts with the first move
  d.Send({{"cmd", "advance"}, {"seconds", 300}});
  d.Send({{"cmd", "prefs.set"}, {"key", "Ingamecurrency"}, {"value", 20}});
  sw::Json pressed = d.Send({{"cmd", "press"}, {"name", "ContinueCoinButton"}});
  ASSERT_TRUE(pressed.value("ok", false)) << pressed.dump();
  d.Send({{"cmd", "advance"}, {"seconds", 0.3}});
  sw::Json labels = d.Send({{"cmd", "labels"}});
  std::vector<std::string> texts;
  for (const sw::Json& l : labels.value("labels", sw::Json::array())) texts.push_back(l["text"]);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Not enough coins"), texts.end()) << labels.dump();
  EXPECT_EQ(d.Send({{"cmd", "prefs.get"}, {"key", "Ingamecurrency"}})["value"].get<int>(), 20)
      << "nothing is taken";
  fs::remove_all(dir);
}
#endif

}  // namespace
