/*
 * Applies lists of options to default settings and compares the backend text: testing mode gives
 * the server's address without its trailing slash, live mode names the remote configuration it is
 * read from, and without a server the built-in levels are named.
 */
#include <gtest/gtest.h>

#include "content/ContentSettings.h"
#include "content/ContentTestSupport.h"

using namespace sw;

class ContentSettingsTest : public sw::testing::ContentTest {};

// The backend the start line names, from the options a player or ./play passes.
TEST_F(ContentSettingsTest, TheStartLineNamesTheBackendTheOptionsChose) {
  struct Case {
    std::vector<std::string> options;
    std::string backend;
  } cases[] = {
      {{"--server", "http://127.0.0.1:4000/", "--mode", "testing"}, "http://127.0.0.1:4000"},
      {{"--server", "http://127.0.0.1:4000"}, "live, address from http://127.0.0.1:4000/remote-config"},
      {{"--mode", "testing"}, "none (built-in levels)"},
      {{}, "none (built-in levels)"},
  };
  for (const auto& c : cases) {
    // Settings are static, so each row starts from defaults.
    ContentSettings::Set({});
    ASSERT_TRUE(ContentSettings::ApplyOptions(c.options));
    EXPECT_EQ(ContentSettings::Current().BackendText(), c.backend) << ::testing::PrintToString(c.options);
  }
}
