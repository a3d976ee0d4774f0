// The whole program through its headless driver: a switch turned off in the home settings stays off,
// stored and shown, through a level that opens with a booster's reveal and teaching, the way home
// and a restart on the same data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/formats/JsonParse.h"
#include "support/DriverProcess.h"

namespace switches_flow {

namespace fs = std::filesystem;

#ifdef SHELFWISE_SIM_BIN
using sw::testing::Driver;

bool HasPanel(const sw::Json& game, const std::string& name) {
  if (!game.contains("panels")) return false;
  for (const auto& p : game["panels"])
    if (p == name) return true;
  return false;
}

struct Switch {
  const char* key;     // stored setting, 1 = off
  const char* toggle;  // the home settings panel's switch
  const char* shown;   // its member in the driver's `switches`
};

int Stored(Driver& d, const Switch& s) {
  sw::Json a = d.Send({{"cmd", "prefs.get"}, {"key", s.key}});
  return a.value("present", false) ? a["value"].get<int>() : -1;
}

bool OnHome(const sw::Json& h) { return h["scene"] == "HomeScreen" && h.value("playEnabled", false); }

TEST(SwitchesFlow, ASwitchTurnedOffAtHomeStaysOffThroughABoosterTeachingLevelHomeAndARestart) {
  const Switch cases[] = {{"Music", "MusicToggle", "music"},
                          {"Sound", "SoundToggle", "sound"},
                          {"Vibrate", "VibrationToggle", "vibration"}};
  for (const Switch& s : cases) {
    SCOPED_TRACE(s.key);
    fs::path dir = fs::temp_directory_path() / ("shelfwise-switches-" + std::to_string(getpid()) + s.key);
    fs::remove_all(dir);
    {
      Driver d(dir / "data");
      ASSERT_TRUE(d.ok());
      // Past the first visit's hint (which lets only Play be pressed); level 2 opens with the
      // magnet's reveal and its teaching.
      d.Send({{"cmd", "prefs.set"}, {"key", "homePlayInfo"}, {"value", 1}});
      ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 2}})["ok"]);
      sw::Json home;
      ASSERT_TRUE(d.Until({{"cmd", "home"}}, OnHome, 40, &home)) << home.dump();
      EXPECT_TRUE(home["switches"][s.shown].get<bool>()) << "a new player's switches are on";
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "SettingsButton"}})["ok"]);
      d.Advance(1);
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", s.toggle}})["ok"]);
      EXPECT_EQ(Stored(d, s), 1);
      EXPECT_FALSE(d.Send({{"cmd", "home"}})["switches"][s.shown].get<bool>());
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "SettingsCloseButton"}})["ok"]);
      d.Advance(1);

      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "PlayButton"}})["ok"]);
      sw::Json game;
      ASSERT_TRUE(d.Until(
          {{"cmd", "game"}}, [](const sw::Json& g) { return HasPanel(g, "PlayPanel"); }, 3, &game))
          << game.dump();
      d.Advance(0.8f);
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "StartPlayButton"}})["ok"]);
      ASSERT_TRUE(d.Until(
          {{"cmd", "game"}},
          [](const sw::Json& g) { return g["scene"] == "GamePlay" && HasPanel(g, "NewItemUnlockPanel"); }, 6,
          &game))
          << game.dump();
      EXPECT_EQ(Stored(d, s), 1) << "at the reveal";
      EXPECT_FALSE(d.Send({{"cmd", "state"}})["panels"]["switches"][s.shown].get<bool>())
          << "the pause panel's picture at the reveal";

      // The reveal's claim, then the teaching's free use of the magnet.
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "ClaimButton"}})["ok"]);
      d.Advance(1.5f);
      EXPECT_EQ(Stored(d, s), 1) << "in the teaching";
      sw::Json use = d.Send({{"cmd", "booster"}, {"name", "magnet"}});
      ASSERT_TRUE(use["ok"]) << use.dump();
      d.Advance(3);
      EXPECT_EQ(Stored(d, s), 1) << "after the teaching";

      // The pause panel shows the switch off; the player leaves it alone and resumes.
      // (The pause button comes back once the magnet has done its work.)
      sw::Json pause;
      ASSERT_TRUE(d.Until(
          {{"cmd", "press"}, {"name", "PauseButton"}}, [](const sw::Json& a) { return a.value("ok", false); },
          6, &pause))
          << pause.dump();
      d.Advance(0.5f);
      sw::Json state = d.Send({{"cmd", "state"}});
      EXPECT_TRUE(state["panels"]["pausePanel"].get<bool>());
      EXPECT_FALSE(state["panels"]["switches"][s.shown].get<bool>()) << state["panels"].dump();
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", "ResumeButton"}})["ok"]);
      d.Advance(1);

      for (int round = 0; round < 10 && d.Send({{"cmd", "state"}}).value("result", "").empty(); ++round) {
        sw::Json line = d.Send({{"cmd", "solve"}});
        ASSERT_TRUE(line["ok"]) << line.dump();
        for (const auto& move : line["moves"]) {
          sw::Json drag = move;
          drag["cmd"] = "drag";
          d.Send(drag);
          d.Advance(0.3f);
        }
        d.Advance(0.5f);
      }
      ASSERT_EQ(d.Send({{"cmd", "state"}}).value("result", ""), "won");
      ASSERT_TRUE(d.Until(
          {{"cmd", "game"}},
          [](const sw::Json& g) {
            return HasPanel(g, "LevelComplatePanel") || HasPanel(g, "LevelComplatePanelVariant");
          },
          5, &game))
          << game.dump();
      d.Advance(3.5f);
      std::string collect = HasPanel(game, "LevelComplatePanel") ? "CollectButton" : "CollectButtonVariant";
      ASSERT_TRUE(d.Send({{"cmd", "press"}, {"name", collect}})["ok"]);
      ASSERT_TRUE(d.Until({{"cmd", "home"}}, OnHome, 15, &home)) << home.dump();
      EXPECT_EQ(home["level"], "Level 3");
      EXPECT_EQ(Stored(d, s), 1) << "back home";
      EXPECT_FALSE(home["switches"][s.shown].get<bool>()) << "back home";
      for (const Switch& other : cases)
        if (other.key != s.key) EXPECT_EQ(Stored(d, other), 0) << other.key << " stays on";
    }
    // Started again on the same data folder.
    {
      Driver d(dir / "data");
      ASSERT_TRUE(d.ok());
      EXPECT_EQ(Stored(d, s), 1) << "on the disk";
      ASSERT_TRUE(d.Send({{"cmd", "boot"}})["ok"]);
      sw::Json home;
      ASSERT_TRUE(d.Until({{"cmd", "home"}}, OnHome, 40, &home)) << home.dump();
      EXPECT_EQ(home["level"], "Level 3");
      EXPECT_EQ(Stored(d, s), 1) << "after the restart";
      EXPECT_FALSE(home["switches"][s.shown].get<bool>()) << "after the restart";
    }
    fs::remove_all(dir);
  }
}
#endif

}  // namespace switches_flow
