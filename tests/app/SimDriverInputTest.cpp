// The headless driver answers every line with valid JSON, whatever bytes the line or the files it
// names hold.
#include <fstream>

#include "support/BoardHarness.h"
#include "app/sim/SimDriver.h"
#include "platform/formats/JsonParse.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

class SimDriverInputTest : public BoardTest {};

TEST_F(SimDriverInputTest, EveryAnswerIsValidJsonWhateverTheInput) {
  session.End();
  sw::testing::TempDir dir;
  // A level file with bytes that are not UTF-8: the parser's error quotes them.
  std::string badLevel = (dir / "bad-bytes.json").string();
  std::ofstream(badLevel, std::ios::binary)
      << "{\"format\":\"shelfwise-level\",\"version\":1,\"name\":\"\xff\xfe\"}";
  std::string deepLevel = (dir / "deep.json").string();
  std::ofstream(deepLevel, std::ios::binary) << std::string(100000, '[') << std::string(100000, ']');
  SimDriver driver;
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {R"({"cmd":"place","file":")" + badLevel + R"("})", "bad-bytes.json: /: not valid JSON"},
      {R"({"cmd":"place","file":")" + deepLevel + R"("})", "deep.json: /: nested deeper than 64 levels"},
      {"{\"cmd\":\"\xff\"}", "not a JSON command: not valid JSON"},
      {"\xc3\x28", "not a JSON command"},
      {std::string(100000, '['), "not a JSON command: nested deeper than 64 levels"},
      {"{\"cmd\":\"press\",\"name\":\"x\"}", "no object named 'x'"},
  };
  for (const Case& c : cases) {
    std::string answer = driver.Handle(c.line);
    auto parsed = ParseJsonChecked(answer);  // strict: refuses bytes that are not UTF-8
    ASSERT_TRUE(parsed) << answer;
    EXPECT_EQ((*parsed)["ok"], false) << answer;
    EXPECT_NE((*parsed)["error"].get<std::string>().find(c.error), std::string::npos) << answer;
  }
  // The log lines of those errors, bad bytes and all, come back as valid JSON too.
  std::string events = driver.Handle(R"({"cmd":"events"})");
  auto parsed = ParseJsonChecked(events);
  ASSERT_TRUE(parsed) << events;
  EXPECT_EQ((*parsed)["ok"], true);
  EXPECT_FALSE((*parsed)["log"].empty());
  driver.session().End();
}
