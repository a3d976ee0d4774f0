// The headless driver's protocol over the same board session the tests use.
#include "support/BoardHarness.h"

#include "app/sim/SimDriver.h"

using namespace sw;

// Each test ends the fixture's own session, builds a SimDriver, drives it with command lines and
// ends the driver's session by hand. What one command changes is still there for the next, so the
// lines within a test must stay in order.
class SimDriverTest : public BoardTest {};

TEST_F(SimDriverTest, CommandsAnswerOneJsonLineAndBadOnesDoNotStopTheDriver) {
  session.End();
  SimDriver driver;
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  // SHELFWISE_SOURCE_DIR has to expand to a string literal, because the compiler joins it with the
  // raw literals on both sides.
  Json placed = run(R"({"cmd":"place","file":")" SHELFWISE_SOURCE_DIR
                    R"(/assets/levels/level-01-first-shelves.json"})");
  ASSERT_TRUE(placed["ok"].get<bool>()) << placed.dump();
  EXPECT_EQ(placed["frames"], 5);
  struct Bad {
    const char* line;
    const char* error;
  };
  // These lines all go to the same driver with the level still in place, and the good drag after
  // the loop shows that none of them disturbed the board. The placed level has frames 0 to 4, so
  // frame 17 has no slot, and "from":[0] lacks its column.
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
  // Both ends of the move are checked: the apple is in frame 4 and its old slot reads null.
  EXPECT_EQ(state["frames"][4]["slots"][0]["item"], "apple");
  EXPECT_EQ(state["frames"][0]["slots"][0]["item"], nullptr);
  EXPECT_TRUE(state["timer"]["startTimer"].get<bool>());
  Json ev = run(R"({"cmd":"events"})");
  EXPECT_EQ(ev["sounds"], Json::array({"objectTap"}));
  // Reading the events empties the list, so a second read finds no sound.
  EXPECT_EQ(run(R"({"cmd":"events"})")["sounds"], Json::array());
  EXPECT_TRUE(run(R"({"cmd":"prefs.set","key":"Sound","value":1})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"prefs.get","key":"Sound"})")["value"], 1);
  EXPECT_TRUE(run(R"({"cmd":"quit"})")["ok"].get<bool>());
  EXPECT_TRUE(driver.quit());
  driver.session().End();
}

TEST_F(SimDriverTest, PlaceTakesTheLevelNumberForTheHud) {
  session.End();
  SimDriver driver;
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  const std::string file = SHELFWISE_SOURCE_DIR "/assets/levels/level-01-first-shelves.json";
  ASSERT_TRUE(run(R"({"cmd":"place","level":11,"file":")" + file + R"("})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"state"})")["levelText"], "Lv. 11");
  // The number given to place is also stored as the current level, which is what a later place
  // without a number falls back on.
  EXPECT_EQ(run(R"({"cmd":"prefs.get","key":"CurrentLevel"})")["value"], 11);
  // Without a number the stored level is played.
  ASSERT_TRUE(run(R"({"cmd":"prefs.set","key":"CurrentLevel","value":4})")["ok"].get<bool>());
  ASSERT_TRUE(run(R"({"cmd":"place","file":")" + file + R"("})")["ok"].get<bool>());
  EXPECT_EQ(run(R"({"cmd":"state"})")["levelText"], "Lv. 4");
  // Zero is refused as a level number, not treated as if the number had been left out.
  Json bad = run(R"({"cmd":"place","level":0,"file":")" + file + R"("})");
  EXPECT_FALSE(bad["ok"].get<bool>());
  driver.session().End();
}

TEST_F(SimDriverTest, TheLivesAndTheStartPanelAnswerOnTheirOwn) {
  session.End();
  SimDriver driver;
  auto run = [&](const std::string& line) { return Json::parse(driver.Handle(line)); };
  ASSERT_TRUE(run(R"({"cmd":"clock","set":"2026-06-10 12:00:00","follow":false})")["ok"].get<bool>());
  Json lives = run(R"({"cmd":"lives"})");
  ASSERT_TRUE(lives["ok"].get<bool>()) << lives.dump();
  EXPECT_EQ(lives["lives"]["count"], 5);
  EXPECT_EQ(lives["lives"]["full"], true);
  // Five cuts take the count from 5 to 0. The clock was set by hand with follow off, so the wait
  // for the next life can be compared as the exact text 30:00.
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
  // With "open":false the command reports on the panel without closing it, as the later check that
  // it is open shows. Zero plays means the press did not start the level.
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
  // The count was cut to 0 and no command refilled it, so this one play is owed to the infinite
  // period.
  EXPECT_EQ(after["panel"]["plays"], 1) << after.dump();
  EXPECT_EQ(run(R"({"cmd":"lives"})")["lives"]["infinite"], true);
  driver.session().End();
}
