// Every screen's labels in every language, through the headless driver at 540x960: each label's
// lines fit its box at a readable size (14 px or more) and its box keeps clear of the icons beside
// it. With SHELFWISE_LOOKS_DIR set, every screen is also saved there to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/formats/Files.h"
#include "platform/formats/JsonParse.h"
#include "support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;

#ifdef SHELFWISE_SIM_BIN
using sw::Json;
using sw::testing::Driver;

const char* const kLanguages[] = {"English", "Japanese",   "Korean",  "German",  "French", "Portugese",
                                  "Spanish", "Vietnamese", "Chinese", "Italian", "Russian"};

Json Press(const std::string& name) { return {{"cmd", "press"}, {"name", name}}; }
Json Wait(float s) { return {{"cmd", "advance"}, {"seconds", s}}; }
// A step the tour checks the labels after (and saves a screenshot of).
Json Look(const std::string& screen) { return {{"cmd", "look"}, {"screen", screen}}; }

// What is wrong with each label on the screen now (empty: nothing).
std::vector<std::string> LabelFaults(Driver& d, const std::string& where) {
  std::vector<std::string> faults;
  Json a = d.Send({{"cmd", "labels"}});
  if (!a.value("ok", false)) return {where + ": labels: " + a.dump()};
  for (const Json& l : a["labels"]) {
    std::string id = where + " " + l["name"].get<std::string>() + " \"" + l["text"].get<std::string>() + "\"";
    if (!l["fits"].get<bool>())
      faults.push_back(id + " runs past its box " + l["box"].dump() + " (lines " + l["drawn"].dump() + ")");
    if (l["px"].get<int>() < 14) faults.push_back(id + " is " + std::to_string(l["px"].get<int>()) + " px");
    if (!l["overIcons"].empty()) faults.push_back(id + " overlaps " + l["overIcons"].dump());
  }
  return faults;
}

// The tour of the screens: the home screen and its panels, the level start panel, a level with its
// booster reveal and teaching, the pause and quit panels, the booster purchase panel with its "Not
// enough coins", the continue offer and its life warning, the failed panel, and the complete panel.
std::vector<Json> Tour() {
  return {
      Look("home"),
      Press("SettingsButton"),
      Wait(1.5f),
      Look("settings"),
      Press("LanguageButton"),
      Wait(1.5f),
      Look("language"),
      Press("LanguageCloseButton"),
      Wait(1.5f),
      Press("SettingsCloseButton"),
      Wait(1.5f),
      {{"cmd", "lives"}, {"do", "open"}},
      Wait(1),
      Look("lives"),
      {{"cmd", "lives"}, {"do", "close"}},
      Wait(1),
      Press("VideoManiaButton"),
      Wait(1),
      Look("videomania"),
      Press("VideoManiaCloseButton"),
      Wait(1),
      Press("PacksTabButton"),
      Wait(1.5f),
      Look("packs"),
      // The list opens at its end: a drag down brings the first packs in.
      {{"cmd", "pointer"}, {"phase", "down"}, {"at", {0, 0}}},
      {{"cmd", "pointer"}, {"phase", "move"}, {"at", {0, -2}}},
      {{"cmd", "pointer"}, {"phase", "move"}, {"at", {0, -4.5}}},
      {{"cmd", "pointer"}, {"phase", "up"}, {"at", {0, -4.5}}},
      Wait(1.5f),
      Press("Unlocked"),
      Wait(1),
      Look("packgoods"),  // the first pack's tile
      Press("PackGoodsCloseButton"),
      Wait(0.5f),
      Press("PackTile2"),
      Wait(0.5f),
      Look("packlocked"),
      Press("HomeTabButton"),
      Wait(1.5f),
      Press("PlayButton"),
      Wait(1),
      Look("start"),
      Press("StartPlayButton"),
      Wait(3),
      Look("reveal"),
      Press("ClaimButton"),
      Wait(2),
      Look("teaching"),
      {{"cmd", "booster"}, {"name", "shuffle"}},
      Wait(3),
      Look("hud"),
      Press("PauseButton"),
      Wait(1),
      Look("pause"),
      Press("PauseHomeButton"),
      Wait(1),
      Look("quit"),
      Press("QuitCloseButton"),
      Wait(1),
      {{"cmd", "booster"}, {"name", "magnet"}},
      Wait(1),
      Look("purchase"),
      {{"cmd", "purchase"}, {"by", "coin"}},
      Wait(0.5f),
      Look("notenough"),
      Wait(2),
      {{"cmd", "purchase"}, {"by", "close"}},
      Wait(1),
      Wait(300),
      Wait(300),
      Look("continue"),
      Press("ContinueCloseButton"),
      Wait(1),
      Look("warning"),
      Press("ContinueCloseButton"),
      Wait(1.5f),
      Look("failed"),
      // Played again and won: the complete panel.
      Press("RetryButton"),
      Wait(4),
      {{"cmd", "playout"}},
      Wait(4),
      Look("complete"),
  };
}

TEST(LabelsFit, EveryScreenInEveryLanguageFitsItsBoxesAtAReadableSizeClearOfItsIcons) {
  const char* looks = std::getenv("SHELFWISE_LOOKS_DIR");
  fs::path dir = fs::temp_directory_path() / ("shelfwise-labels-" + std::to_string(getpid()));
  std::vector<std::string> faults;
  std::set<std::string> seen;  // a label that stays on the screen is told once
  for (const char* language : kLanguages) {
    fs::remove_all(dir);
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    // A player at the shuffle's unlock level, past the home screen's first-visit hint, with no
    // magnet left and too few coins for one.
    d.Send({{"cmd", "prefs.set"}, {"key", "SELECTED_LANGUAGE"}, {"value", language}});
    d.Send({{"cmd", "prefs.set"}, {"key", "homePlayInfo"}, {"value", 1}});
    d.Send({{"cmd", "prefs.set"}, {"key", "MagnetPowerUp"}, {"value", 0}});
    d.Send({{"cmd", "prefs.set"}, {"key", "magnetLock"}, {"value", 1}});
    d.Send({{"cmd", "prefs.set"}, {"key", "Ingamecurrency"}, {"value", 20}});
    ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 4}})["ok"]);
    Json home;
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}}, [](const Json& h) { return h.value("playEnabled", false); }, 40, &home))
        << home.dump();
    for (const Json& step : Tour()) {
      if (step["cmd"] == "look") {
        for (auto& f : LabelFaults(d, std::string(language)))
          if (seen.insert(f).second) faults.push_back(step["screen"].get<std::string>() + ": " + f);
        if (looks)
          d.Send({{"cmd", "screenshot"},
                  {"path", (fs::path(looks) / ("labels-" + std::string(language) + "-" +
                                               step["screen"].get<std::string>() + ".png"))
                               .string()}});
        continue;
      }
      if (step["cmd"] == "playout") {  // the solver's winning line, move by move
        Json line = d.Send({{"cmd", "solve"}});
        if (!line.value("ok", false)) faults.push_back(std::string(language) + " solve: " + line.dump());
        for (const Json& move : line.value("moves", Json::array())) {
          Json drag = move;
          drag["cmd"] = "drag";
          d.Send(drag);
        }
        continue;
      }
      Json a = d.Send(step);
      if (!a.value("ok", false))
        faults.push_back(std::string(language) + " " + step.dump() + ": " + a.dump());
    }
  }
  fs::remove_all(dir);
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " label faults:" << all;
}

// A new player's three onboarding levels: each one's message (a line in the world, over the board)
// fits its box in every language, and the three messages differ.
TEST(LabelsFit, TheOnboardingMessagesFitTheirBoxInEveryLanguage) {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-onboarding-" + std::to_string(getpid()));
  std::vector<std::string> faults;
  // The onboarding message's text among the labels on the screen, empty when none shows.
  auto message = [](const Json& labels) -> std::string {
    if (!labels.contains("labels")) return {};
    for (const Json& l : labels["labels"])
      if (l["name"].get<std::string>() == "OnBordingMsg/Box/Text") return l["text"].get<std::string>();
    return {};
  };
  for (const char* language : kLanguages) {
    fs::remove_all(dir);
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    d.Send({{"cmd", "prefs.set"}, {"key", "SELECTED_LANGUAGE"}, {"value", language}});
    ASSERT_TRUE(d.Send({{"cmd", "boot"}})["ok"]);
    std::set<std::string> texts;
    for (int level = 1; level <= 3; ++level) {
      std::string where = std::string(language) + " onboarding level " + std::to_string(level);
      Json labels;
      bool shown = d.Until(
          {{"cmd", "labels"}},
          [&](const Json& a) {
            std::string m = message(a);
            return !m.empty() && !texts.count(m);
          },
          30, &labels);
      if (!shown) {
        faults.push_back(where + ": no new message shows: " + labels.dump());
        break;
      }
      texts.insert(message(labels));
      for (auto& f : LabelFaults(d, where)) faults.push_back(f);
      d.Send(Wait(3));  // the hand shows the move, then the board takes it
      Json line = d.Send({{"cmd", "solve"}});
      for (const Json& move : line.value("moves", Json::array())) {
        Json drag = move;
        drag["cmd"] = "drag";
        d.Send(drag);
        d.Send(Wait(1));
      }
    }
    EXPECT_EQ(texts.size(), 3u) << language << ": a message of its own for each onboarding level";
  }
  fs::remove_all(dir);
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " label faults:" << all;
}

// The special frames' teachings come one after the other on a level that holds every kind; each
// line fits its banner in every language.
TEST(LabelsFit, EachSpecialFrameTeachingFitsItsBannerInEveryLanguage) {
  const char* looks = std::getenv("SHELFWISE_LOOKS_DIR");
  fs::path dir = fs::temp_directory_path() / ("shelfwise-teachings-" + std::to_string(getpid()));
  const std::string level =
      std::string(SHELFWISE_SOURCE_DIR) + "/tests/progression/levels/every_special.json";
  std::vector<std::string> faults;
  for (const char* language : kLanguages) {
    fs::remove_all(dir);
    Driver d(dir / "data");
    ASSERT_TRUE(d.ok());
    d.Send({{"cmd", "prefs.set"}, {"key", "SELECTED_LANGUAGE"}, {"value", language}});
    Json placed = d.Send({{"cmd", "place"}, {"file", level}, {"level", 30}});
    ASSERT_TRUE(placed.value("ok", false)) << placed.dump();
    std::set<std::string> lines;
    d.Send(Wait(1.75f));  // each teaching is up for 3.5 s: look in the middle of each
    for (int kind = 0; kind < 7; ++kind) {
      std::string where = std::string(language) + " teaching " + std::to_string(kind);
      Json a = d.Send({{"cmd", "labels"}});
      for (const Json& l : a.value("labels", Json::array()))
        if (l["name"].get<std::string>().find("FrameTeaching/Text") != std::string::npos)
          lines.insert(l["text"].get<std::string>());
      for (auto& f : LabelFaults(d, where)) faults.push_back(f);
      if (looks)
        d.Send({{"cmd", "screenshot"},
                {"path", (fs::path(looks) /
                          ("labels-" + std::string(language) + "-teaching" + std::to_string(kind) + ".png"))
                             .string()}});
      d.Send(Wait(3.5f));
    }
    EXPECT_EQ(lines.size(), 7u) << language << ": a line of its own for each kind";
  }
  fs::remove_all(dir);
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " label faults:" << all;
}

// The home screen's path of coming levels with a hard and a super-hard level in it: the labels the
// level records tell reach the path, and its words fit under their stops in every language. The
// game's own content with labels written into its index (its levels are all normal this early).
TEST(LabelsFit, TheHomePathsDifficultyLabelsFitInEveryLanguage) {
  const char* looks = std::getenv("SHELFWISE_LOOKS_DIR");
  fs::path dir = fs::temp_directory_path() / ("shelfwise-homepath-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::path assets = dir / "assets";
  fs::create_directories(assets);
  for (const auto& e : fs::directory_iterator(fs::path(SHELFWISE_SOURCE_DIR) / "assets"))
    if (e.path().filename() != "content")
      fs::create_directory_symlink(e.path(), assets / e.path().filename());
  fs::copy(fs::path(SHELFWISE_BUILD_DIR) / "content" / "embedded", assets / "content",
           fs::copy_options::recursive);
  std::string text = Files::ReadText(assets / "content" / "content-index.json").value_or("");
  Json index = ParseJsonChecked(text).value_or(Json());
  ASSERT_TRUE(index.contains("levels")) << text;
  for (Json& level : index["levels"]) {
    int n = level.value("level_no", 0);
    level["level_type"] = n == 2 ? 1 : n == 4 ? 2 : 0;
  }
  ASSERT_TRUE(Files::WriteAtomic(assets / "content" / "content-index.json", index.dump()));
  std::vector<std::string> faults;
  for (const char* language : kLanguages) {
    fs::remove_all(dir / "data");
    Driver d(dir / "data", {"--assets", assets.string()});
    ASSERT_TRUE(d.ok());
    d.Send({{"cmd", "prefs.set"}, {"key", "SELECTED_LANGUAGE"}, {"value", language}});
    d.Send({{"cmd", "prefs.set"}, {"key", "homePlayInfo"}, {"value", 1}});
    ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 1}})["ok"]);
    Json home;
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}},
        [](const Json& h) {
          return h.value("playEnabled", false) && h.contains("path") && h["path"].size() == 4 &&
                 h["path"][3].value("known", false);
        },
        40, &home))
        << home.dump();
    std::vector<std::string> types;
    for (const Json& stop : home["path"]) types.push_back(stop["type"].get<std::string>());
    EXPECT_EQ(types, (std::vector<std::string>{"normal", "hard", "normal", "super_hard"})) << home.dump();
    EXPECT_TRUE(home["path"][0]["current"]) << home.dump();
    for (auto& f : LabelFaults(d, std::string(language) + " home path")) faults.push_back(f);
    if (looks)
      d.Send({{"cmd", "screenshot"},
              {"path", (fs::path(looks) / ("labels-" + std::string(language) + "-homepath.png")).string()}});
  }
  fs::remove_all(dir);
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " label faults:" << all;
}
#endif

}  // namespace
