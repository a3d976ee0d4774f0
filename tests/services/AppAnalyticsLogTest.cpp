// The app-analytics log file: one JSON line per event, whatever text the parameters quote.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/formats/JsonParse.h"
#include "platform/testing/ServicesTestSupport.h"
#include "services/analytics/AppAnalytics.h"

using namespace sw;

TEST(AppAnalyticsLog, TextThatIsNotUtf8IsWrittenAsAValidLine) {
  sw::testing::TempDir dir;
  AppAnalytics::Reset();
  AppAnalytics::SetLogFile(dir / "events.jsonl");
  // A file name from the disk may hold any bytes.
  AppAnalytics::LogEvent("level_failed", {{"file", std::string("levels/\xff\xfe.json")}, {"level", 3}});
  AppAnalytics::LogEvent("level_started", {{"level", 4}});
  AppAnalytics::Reset();
  std::ifstream in(dir / "events.jsonl");
  std::string line;
  std::vector<Json> events;
  while (std::getline(in, line)) {
    auto j = ParseJsonChecked(line);
    ASSERT_TRUE(j) << line;
    events.push_back(*j);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["parameters"]["file"], "levels/\xEF\xBF\xBD\xEF\xBF\xBD.json");
  EXPECT_EQ(events[1]["event"], "level_started");
}
