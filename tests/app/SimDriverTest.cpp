// The headless driver's protocol over the same board session the tests use.
#include <fstream>
#include <functional>
#include <sstream>

#include "support/BoardHarness.h"

#include "app/sim/SimDriver.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

// Each test ends the fixture's session before it creates a driver, which brings a board session of
// its own. That one has to be ended too, directly or through Driven.
class SimDriverTest : public BoardTest {};

TEST_F(SimDriverTest, CommandsAnswerOneJsonLineAndBadOnesDoNotStopTheDriver) {
  session.End();
  SimDriver driver;
  // Json::parse throws on a malformed answer, so each call also checks that the driver replied
  // with valid JSON.
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  // The source directory is pasted into the JSON text by literal concatenation, without escaping,
  // so it must not contain quotes or backslashes.
  Json placed = run(R"({"cmd":"place","file":")" SHELFWISE_SOURCE_DIR
                    R"(/assets/levels/level-01-first-shelves.json"})");
  ASSERT_TRUE(placed["ok"].get<bool>()) << placed.dump();
  EXPECT_EQ(placed["frames"], 5);
  struct Bad {
    const char* line;
    const char* error;
  };
  // The last row fails to place a level, and the drag after the loop still works on the board
  // placed before it: a refused command leaves the board in play.
  for (Bad b : {Bad{"not json", "not a JSON command"}, Bad{R"({"cmd":"fly"})", "unknown command"},
                Bad{R"({"cmd":"drag","from":[0],"to":[4,0]})", "[frame, column]"},
                Bad{R"({"cmd":"drag","from":[0,1],"to":[17,0]})", "no slot"},
                Bad{R"({"cmd":"advance","seconds":"x"})", "number"},
                Bad{R"({"cmd":"place","file":"/nonexistent.json"})", "cannot be read"}}) {
    Json a = run(b.line);
    EXPECT_FALSE(a["ok"].get<bool>()) << b.line;
    EXPECT_NE(a["error"].get<std::string>().find(b.error), std::string::npos) << a.dump();
  }
  Json drag = run(R"({"cmd":"drag","from":[0,0],"to":[4,0]})");
  EXPECT_TRUE(drag["moved"].get<bool>()) << drag.dump();
  Json state = run(R"({"cmd":"state"})");
  EXPECT_EQ(state["frames"][4]["slots"][0]["item"], "apple");
  EXPECT_EQ(state["frames"][0]["slots"][0]["item"], nullptr);
  EXPECT_TRUE(state["timer"]["startTimer"].get<bool>());
  Json ev = run(R"({"cmd":"events"})");
  EXPECT_EQ(ev["sounds"], Json::array({"objectTap"}));
  // Reading the events also empties them, so the second read finds no sound.
  EXPECT_EQ(run(R"({"cmd":"events"})")["sounds"], Json::array());
  EXPECT_TRUE(run(R"({"cmd":"prefs.set","key":"Sound","value":1})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"prefs.get","key":"Sound"})")["value"], 1);
  EXPECT_TRUE(run(R"({"cmd":"quit"})")["ok"].get<bool>());
  // Quitting only raises a flag that the caller reads; the session is still there and is ended
  // separately.
  EXPECT_TRUE(driver.quit());
  driver.session().End();
}

TEST_F(SimDriverTest, PlaceTakesTheLevelNumberForTheHud) {
  session.End();
  SimDriver driver;
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  const std::string file = SHELFWISE_SOURCE_DIR "/assets/levels/level-01-first-shelves.json";
  // The number comes from the command and not from the file: the first level's file shows as "Lv.
  // 11", and 11 is also stored as the current level.
  ASSERT_TRUE(run(R"({"cmd":"place","level":11,"file":")" + file + R"("})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"state"})")["levelText"], "Lv. 11");
  EXPECT_EQ(run(R"({"cmd":"prefs.get","key":"CurrentLevel"})")["value"], 11);
  // Without a number the stored level is played.
  ASSERT_TRUE(run(R"({"cmd":"prefs.set","key":"CurrentLevel","value":4})")["ok"].get<bool>());
  ASSERT_TRUE(run(R"({"cmd":"place","file":")" + file + R"("})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"state"})")["levelText"], "Lv. 4");
  Json bad = run(R"({"cmd":"place","level":0,"file":")" + file + R"("})");
  EXPECT_FALSE(bad["ok"].get<bool>());
  driver.session().End();
}

TEST_F(SimDriverTest, TheLivesAndTheStartPanelAnswerOnTheirOwn) {
  session.End();
  SimDriver driver;
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  // A fixed time keeps the countdown text exact: after the cuts below, the next life is still the
  // full "30:00" away.
  ASSERT_TRUE(run(R"({"cmd":"clock","set":"2026-06-10 12:00:00","follow":false})")["ok"].get<bool>());
  Json lives = run(R"({"cmd":"lives"})");
  ASSERT_TRUE(lives["ok"].get<bool>()) << lives.dump();
  EXPECT_EQ(lives["lives"]["count"], 5);
  EXPECT_EQ(lives["lives"]["full"], true);
  // Takes all five lives, which both the countdown and the refused start further down rely on.
  for (int i = 0; i < 5; ++i) run(R"({"cmd":"lives","do":"cut"})");
  lives = run(R"({"cmd":"lives"})");
  EXPECT_EQ(lives["lives"]["count"], 0);
  EXPECT_EQ(lives["lives"]["nextLife"], "30:00");
  Json bad = run(R"({"cmd":"lives","do":"steal"})");
  EXPECT_FALSE(bad["ok"].get<bool>());
  EXPECT_FALSE(run(R"({"cmd":"lives","do":"infinite","hours":-1})")["ok"].get<bool>());

  // Play with no life left: the lives panel opens instead of the level.
  Json panel = run(R"({"cmd":"startpanel"})");
  ASSERT_TRUE(panel["ok"].get<bool>()) << panel.dump();
  EXPECT_EQ(panel["panel"]["open"], true);
  run(R"({"cmd":"advance","seconds":1})");
  ASSERT_TRUE(run(R"({"cmd":"press","name":"StartPlayButton"})")["ok"].get<bool>());
  run(R"({"cmd":"advance","seconds":1})");
  EXPECT_EQ(run(R"({"cmd":"lives"})")["lives"]["panelOpen"], true);
  // With open set to false the command only reports on the panel. Zero plays shows that the press
  // above did not start the level.
  EXPECT_EQ(run(R"({"cmd":"startpanel","open":false})")["panel"]["plays"], 0);
  ASSERT_TRUE(run(R"({"cmd":"press","name":"LivesCloseButton"})")["ok"].get<bool>())
      << "found on the kept canvas";
  run(R"({"cmd":"advance","seconds":1})");
  EXPECT_EQ(run(R"({"cmd":"startpanel","open":false})")["panel"]["open"], true)
      << "back after the lives panel";

  // An infinite period lets the level start.
  ASSERT_TRUE(run(R"({"cmd":"lives","do":"infinite","hours":1})")["ok"].get<bool>());
  run(R"({"cmd":"advance","seconds":1})");
  ASSERT_TRUE(run(R"({"cmd":"press","name":"StartPlayButton"})")["ok"].get<bool>());
  run(R"({"cmd":"advance","seconds":1})");
  Json after = run(R"({"cmd":"startpanel","open":false})");
  EXPECT_EQ(after["panel"]["plays"], 1) << after.dump();
  EXPECT_EQ(run(R"({"cmd":"lives"})")["lives"]["infinite"], true);
  driver.session().End();
}

namespace {
// A driver over a fresh data folder, answering parsed JSON.
struct Driven {
  SimDriver driver;
  // Commands are built as Json and dumped, so file paths are escaped properly, unlike in the raw
  // strings above.
  Json Run(const Json& command) { return Json::parse(driver.Handle(command.dump())); }
  // Runs also when a failed ASSERT leaves the test early, so the session is ended on that path
  // too.
  ~Driven() { driver.session().End(); }
};
const std::string kLevels = SHELFWISE_SOURCE_DIR "/assets/levels/";
}  // namespace

// A win disables the booster buttons and locks the board. Both must be undone by the next place,
// whether the magnet was already unlocked or is revealed by that very level.
TEST_F(SimDriverTest, APlaceAfterAWinGivesTheBoosterButtonsBack) {
  session.End();
  struct Case {
    const char* what;
    int level;
    bool unlocked;  // else this level reveals the magnet and teaches it
  } cases[] = {{"the magnet unlocked before", 3, true}, {"the level that reveals the magnet", 2, false}};
  const std::string file = kLevels + "level-01-first-shelves.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driven d;
    d.Run({{"cmd", "prefs.set"}, {"key", "magnetLock"}, {"value", c.unlocked ? 1 : 0}});
    d.Run({{"cmd", "prefs.set"}, {"key", "MagnetPowerUp"}, {"value", 1}});
    // A won level first (the one before, where no booster is revealed).
    ASSERT_TRUE(d.Run({{"cmd", "place"}, {"file", file}, {"level", c.unlocked ? c.level : 1}})["ok"]);
    d.Run({{"cmd", "advance"}, {"seconds", 1}});
    Json line = d.Run({{"cmd", "solve"}});
    ASSERT_TRUE(line["ok"].get<bool>()) << line.dump();
    // A solver move already holds the fields of a drag and lacks only the command name. The loop
    // variable is a copy, so adding it leaves the answer untouched.
    for (Json move : line["moves"]) {
      move["cmd"] = "drag";
      ASSERT_TRUE(d.Run(move)["moved"].get<bool>()) << move.dump();
    }
    d.Run({{"cmd", "advance"}, {"seconds", 3}});
    Json won = d.Run({{"cmd", "state"}});
    ASSERT_EQ(won["result"], "won");
    ASSERT_TRUE(won["boosters"]["buttonsDisabled"].get<bool>()) << "a win switches the buttons off";
    EXPECT_EQ(won["inputLock"], Json::array({"level.end"})) << "the state names who holds the board";

    ASSERT_TRUE(d.Run({{"cmd", "place"}, {"file", file}, {"level", c.level}})["ok"]);
    d.Run({{"cmd", "advance"}, {"seconds", 1}});
    // On the revealing level the claim button has to be pressed first, and 2.5 s pass before the
    // buttons are checked.
    if (!c.unlocked) {
      ASSERT_TRUE(d.Run({{"cmd", "press"}, {"name", "ClaimButton"}})["ok"]) << "the reveal";
      d.Run({{"cmd", "advance"}, {"seconds", 2.5}});
    }
    Json next = d.Run({{"cmd", "state"}});
    EXPECT_FALSE(next["boosters"]["buttonsDisabled"].get<bool>());
    Json magnet = d.Run({{"cmd", "booster"}, {"name", "magnet"}});
    ASSERT_TRUE(magnet["ok"].get<bool>()) << magnet.dump();
    EXPECT_TRUE(magnet["state"]["isMagnetuse"].get<bool>()) << "the magnet takes the press";
    // The magnet holds the board under its own lock name while it works; the empty list at the end
    // of the loop shows that it let go.
    EXPECT_EQ(d.Run({{"cmd", "state"}})["inputLock"], Json::array({"booster.magnet"}));
    d.Run({{"cmd", "advance"}, {"seconds", 6}});
    Json after = d.Run({{"cmd", "state"}});
    // The board starts with 18 items and one use of the magnet removes three, which leaves 15.
    EXPECT_EQ(after["liveItems"], 15);
    EXPECT_FALSE(after["isStopDrag"].get<bool>()) << "the board plays on";
    EXPECT_EQ(after["inputLock"], Json::array());
  }
}

// A booster pressed through the driver is a player's press: it does nothing a finger could not do.
TEST_F(SimDriverTest, ABoosterPressGoesThroughTheHitTestLikeAFinger) {
  session.End();
  struct Case {
    const char* name;
    // Puts the board into the state that must refuse the press. An ASSERT in here leaves only the
    // lambda, so the test body carries on after such a failure.
    std::function<void(Driven&)> before;
    const char* error;
  };
  const Case cases[] = {
      {"an item held by the first finger",
       [](Driven& d) {
         // The position is read from the live item, so the finger lands on it wherever the layout
         // puts the frame.
         Vector3 apple = d.driver.session().FrontItem(0, 0)->transform().position();
         d.Run({{"cmd", "pointer"}, {"phase", "down"}, {"at", {apple.x, apple.y}}});
         ASSERT_TRUE(d.Run({{"cmd", "state"}})["isDragging"].get<bool>());
       },
       "a finger is already down"},
      {"the pause panel up",
       [](Driven& d) {
         ASSERT_TRUE(d.Run({{"cmd", "press"}, {"name", "PauseButton"}})["ok"]);
       },
       "takes no press"},
      {"the level lost on time",
       [](Driven& d) {
         // Runs past the level's time limit. The clock counts only because the loop makes a drag
         // before it calls this.
         d.Run({{"cmd", "advance"}, {"seconds", 125}});
         ASSERT_EQ(d.Run({{"cmd", "state"}})["result"], "time");
       },
       "takes no press"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driven d;
    // The magnet is unlocked in every case, so a refusal comes from the state of the board and not
    // from the lock.
    d.Run({{"cmd", "prefs.set"}, {"key", "magnetLock"}, {"value", 1}});
    ASSERT_TRUE(
        d.Run({{"cmd", "place"}, {"file", kLevels + "level-01-first-shelves.json"}, {"level", 3}})["ok"]);
    d.Run({{"cmd", "advance"}, {"seconds", 1}});
    d.Run({{"cmd", "drag"}, {"from", {0, 1}}, {"to", {4, 0}}});  // the clock runs
    c.before(d);
    Json a = d.Run({{"cmd", "booster"}, {"name", "magnet"}});
    EXPECT_FALSE(a["ok"].get<bool>()) << a.dump();
    // value() yields an empty text when there is no error, so a press accepted by mistake fails
    // the check instead of throwing.
    EXPECT_NE(a.value("error", "").find(c.error), std::string::npos) << a.dump();
    // Lifts the finger that the first case left down; the other cases have none to lift.
    d.Run({{"cmd", "pointer"}, {"phase", "up"}, {"at", {-1.6, 2.6}}});
    // Gives a magnet that had started after all the time to take items, so the unchanged 18 below
    // means something.
    d.Run({{"cmd", "advance"}, {"seconds", 4}});
    Json s = d.Run({{"cmd", "state"}});
    EXPECT_EQ(s["liveItems"], 18) << "the magnet took nothing";
    EXPECT_FALSE(s["isDragging"].get<bool>());
    EXPECT_EQ(s["boosters"]["MagnetPowerUp"], 1);
    EXPECT_NE(s["result"], "won");
  }
}

// `solve` reads every board the level format can hold: frames without a stack, buckets, and frames
// that have gone (moves name the driver's own frame numbers).
TEST_F(SimDriverTest, SolveAnswersForEveryBoardShapeAndItsMovesPlayToTheWin) {
  session.End();
  std::stringstream text;
  text << std::ifstream(kLevels + "level-01-first-shelves.json").rdbuf();
  Json level = Json::parse(text.str());
  // Adds a frame whose layers are null to a normal level, which gives the solver a frame without a
  // stack to read.
  level["frames"].push_back({{"position", {0, -3.2}}, {"layers", nullptr}});
  sw::testing::TempDir dir;
  const std::string bare = (dir / "frame-without-stack.json").string();
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // driver opens it.
  std::ofstream(bare) << level.dump();
  for (const std::string& file : {bare, kLevels + "level-05-falling-shelves.json"}) {
    SCOPED_TRACE(file);
    Driven d;
    ASSERT_TRUE(d.Run({{"cmd", "place"}, {"file", file}, {"level", 20}})["ok"]);
    d.Run({{"cmd", "advance"}, {"seconds", 1}});
    bool frameGone = false;
    Json s;
    // One move of the solver's line at a time, asking again after each: the board changes under it.
    for (int moves = 0; moves < 60; ++moves) {
      Json line = d.Run({{"cmd", "solve"}});
      ASSERT_TRUE(line["ok"].get<bool>()) << line.dump();
      EXPECT_EQ(line["on"], "model") << "no booster changed the board: the board's own model answers";
      Json move = line["moves"][0];
      move["cmd"] = "drag";
      ASSERT_TRUE(d.Run(move)["moved"].get<bool>()) << move.dump();
      d.Run({{"cmd", "advance"}, {"seconds", 1}});
      s = d.Run({{"cmd", "state"}});
      // Collected over all states, because a frame may go at any move and the check comes only
      // after the last one.
      for (const Json& f : s["frames"]) frameGone = frameGone || !f["alive"].get<bool>();
      // An empty result means the level is still in play. Any ending leaves the loop, as does the
      // limit of 60 moves, and the check below accepts only a win.
      if (!s["result"].get<std::string>().empty()) break;
    }
    EXPECT_EQ(s["result"], "won");
    // Only the level with falling shelves has to lose a frame; the one built above is not held to
    // that.
    if (file != bare) EXPECT_TRUE(frameGone) << "a falling shelf left the board on the way";
  }
}

// The settings' links in a headless run: nothing reaches the desktop, `events` tells what would have.
TEST_F(SimDriverTest, EventsTellWhatTheGameWouldOpenOrShare) {
  session.End();
  Driven d;
  d.Run({{"cmd", "prefs.set"}, {"key", "homePlayInfo"}, {"value", 1}});  // no first-visit hint
  ASSERT_TRUE(d.Run({{"cmd", "boot"}, {"level", 3}})["ok"]);
  d.Run({{"cmd", "advance"}, {"seconds", 34}});  // no server: the loading scene gives up after 30 s
  ASSERT_EQ(d.Run({{"cmd", "home"}})["scene"], "HomeScreen");
  ASSERT_TRUE(d.Run({{"cmd", "press"}, {"name", "SettingsButton"}})["ok"]);
  d.Run({{"cmd", "advance"}, {"seconds", 1}});
  // Empties what the boot and the settings panel may have recorded, so the lists read below hold
  // only what the next presses caused.
  d.Run({{"cmd", "events"}});
  // No remote configuration: no rate link and no share text, so only the privacy page is offered.
  Json share = d.Run({{"cmd", "press"}, {"name", "ShareButton"}});
  EXPECT_FALSE(share["ok"].get<bool>());
  EXPECT_NE(share["error"].get<std::string>().find("not shown"), std::string::npos) << share.dump();
  ASSERT_TRUE(d.Run({{"cmd", "press"}, {"name", "PrivacyButton"}})["ok"]);
  Json ev = d.Run({{"cmd", "events"}});
  ASSERT_EQ(ev["opened"].size(), 1u) << ev.dump();
  std::string page = ev["opened"][0];
  // rfind with position 0 looks only at the start of the text, which makes this a prefix test.
  EXPECT_EQ(page.rfind("file://", 0), 0u) << page;
  EXPECT_NE(page.find("/legal/privacy.html"), std::string::npos) << page;
  EXPECT_EQ(ev["shared"], Json::array());
  EXPECT_EQ(d.Run({{"cmd", "events"}})["opened"], Json::array()) << "each once";
}

// The purchase panel's buttons and the video's close button are pressed as a finger would press
// them, and the video covers the board while it plays.
TEST_F(SimDriverTest, ThePurchaseAndTheVideoAreAnsweredThroughTheirButtons) {
  session.End();
  Driven d;
  d.Run({{"cmd", "prefs.set"}, {"key", "magnetLock"}, {"value", 1}});
  // Unlocked but with none in stock: the press on the magnet then opens the purchase panel instead
  // of using one up.
  d.Run({{"cmd", "prefs.set"}, {"key", "MagnetPowerUp"}, {"value", 0}});
  ASSERT_TRUE(
      d.Run({{"cmd", "place"}, {"file", kLevels + "level-01-first-shelves.json"}, {"level", 3}})["ok"]);
  d.Run({{"cmd", "advance"}, {"seconds", 1}});
  ASSERT_TRUE(d.Run({{"cmd", "booster"}, {"name", "magnet"}})["ok"]);
  d.Run({{"cmd", "advance"}, {"seconds", 1}});
  ASSERT_TRUE(d.Run({{"cmd", "state"}})["boosters"]["purchasePanelOpen"].get<bool>());
  // The command starts the video and returns; the reward comes only after it has been watched.
  Json bought = d.Run({{"cmd", "purchase"}, {"by", "video"}});
  ASSERT_TRUE(bought["ok"].get<bool>()) << bought.dump();
  d.Run({{"cmd", "advance"}, {"seconds", 1}});
  ASSERT_TRUE(d.Run({{"cmd", "state"}})["video"]["showing"].get<bool>());
  Json under = d.Run({{"cmd", "booster"}, {"name", "shuffle"}});
  EXPECT_FALSE(under["ok"].get<bool>()) << "the video covers the booster bar: " << under.dump();
  // With the second stepped after the purchase this makes 6 s of video, enough for the reward to
  // arrive before the close.
  d.Run({{"cmd", "advance"}, {"seconds", 5}});  // watched to the reward
  Json closed = d.Run({{"cmd", "video"}, {"close", true}});
  ASSERT_TRUE(closed["ok"].get<bool>()) << closed.dump();
  EXPECT_TRUE(closed["closed"].get<bool>());
  EXPECT_FALSE(closed.contains("bypassed"));
  EXPECT_FALSE(closed["showing"].get<bool>());
}
