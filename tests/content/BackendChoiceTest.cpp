// Which backend the game talks to: the content settings with and without a configured one (the
// embedded backend when none is), and the live mode's address and game id when the remote
// configuration lacks or garbles them.
#include <gtest/gtest.h>

#include <fstream>

#include "ContentTestSupport.h"
#include "content/APIManager.h"
#include "content/ContentSettings.h"
#include "content/RemoteConfigManager.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

using namespace sw;
using sw::testing::ContentTest;

namespace {

// The .invalid domain is reserved and never resolves, so this address can serve only as a marker
// to compare with.
constexpr const char* kOrigin = "http://embedded.invalid";

class BackendChoiceTest : public ContentTest {
 protected:
  // The embedded backend and the current settings are static and outlive a test. Left in place, an
  // embedded backend would make the first FallBackToEmbedded below succeed where it is expected to
  // fail.
  void TearDown() override {
    ContentSettings::SetEmbeddedBackend(std::nullopt);
    ContentSettings::Set(ContentSettings{});
    ContentTest::TearDown();
  }
};

TEST_F(BackendChoiceTest, WithNoBackendConfiguredTheEmbeddedOneServesWithItsArchivePassword) {
  struct Case {
    const char* what;
    bool hasEmbedded;
    const char* contentJson;  // <data folder>/content.json, or none
    // "PW" stands for the path of the password file, which is known only once the temporary folder
    // exists; the loop puts it in.
    std::vector<std::string> options;
    const char* backend;  // the address everything goes to
    // Compared only in the rows where the embedded backend serves.
    const char* password;
  } cases[] = {
      {"nothing configured", true, nullptr, {}, kOrigin, "shipped"},
      {"only a password file", true, nullptr, {"--archive-password-file", "PW"}, kOrigin, "shipped"},
      {"a server option", true, nullptr, {"--server", "http://127.0.0.1:8080/"}, "http://127.0.0.1:8080", ""},
      {"a server in content.json",
       true,
       R"({"API_MainTestingURL":"http://10.0.0.2:9000"})",
       {},
       "http://10.0.0.2:9000",
       ""},
      {"a game without its own backend", false, nullptr, {}, "", ""},
  };
  // The temporary stream closes at the end of the statement, so the file is complete before
  // ApplyOptions runs. Its password differs from "shipped" to show that the embedded backend keeps
  // its own.
  std::ofstream(dir.path() / "pw") << "from-file\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ContentSettings::SetEmbeddedBackend(
        c.hasEmbedded ? std::optional(ContentSettings::EmbeddedBackend{kOrigin, "shipped"}) : std::nullopt);
    std::filesystem::create_directories(DataFolder::Path());
    // Without this, the content.json of the fourth row would still name a server in the fifth,
    // which expects none.
    std::filesystem::remove(DataFolder::Path() / ContentSettings::kFileName);
    if (c.contentJson) std::ofstream(DataFolder::Path() / ContentSettings::kFileName) << c.contentJson;
    std::vector<std::string> options = c.options;
    for (auto& o : options)
      if (o == "PW") o = (dir.path() / "pw").string();
    ASSERT_TRUE(ContentSettings::ApplyOptions(options));
    const ContentSettings& s = ContentSettings::Current();
    EXPECT_EQ(s.API_MainTestingURL, c.backend);
    EXPECT_EQ(s.IsEmbedded(), std::string(c.backend) == kOrigin);
    // With an empty address both this and IsEmbedded are false: having no backend is a third
    // state, not a kind of embedded one.
    EXPECT_EQ(s.HasRemoteBackend(), !std::string(c.backend).empty() && std::string(c.backend) != kOrigin);
    if (std::string(c.backend) == kOrigin) {
      EXPECT_EQ(s.remoteConfigURL, std::string(kOrigin) + "/remote-config");
      EXPECT_EQ(s.warehouseURL, kOrigin);
      EXPECT_EQ(s.encryptionKey_Live, c.password);
      EXPECT_EQ(s.encryptionKey_Test, c.password);
    }
  }
}

TEST_F(BackendChoiceTest, AnUnreachableServerGivesWayForTheRunOnlyAndOnlyToAnEmbeddedBackend) {
  ASSERT_TRUE(ContentSettings::ApplyOptions({"--server", "http://127.0.0.1:9", "--game-id-live", "4"}));
  // No embedded backend is set yet, so the call must fail and leave the server address as it was.
  EXPECT_FALSE(ContentSettings::FallBackToEmbedded()) << "a game without its own backend keeps the server";
  EXPECT_EQ(ContentSettings::Current().API_MainTestingURL, "http://127.0.0.1:9");
  ContentSettings::SetEmbeddedBackend(ContentSettings::EmbeddedBackend{kOrigin, "shipped"});
  ASSERT_TRUE(ContentSettings::FallBackToEmbedded());
  const ContentSettings& s = ContentSettings::Current();
  EXPECT_TRUE(s.IsEmbedded());
  EXPECT_EQ(s.geolocationURL, std::string(kOrigin) + "/geo");
  EXPECT_EQ(s.encryptionKey_Live, "shipped");
  // The id came from the same options as the replaced server, so the fallback may change the
  // backend's addresses and passwords but must not rebuild the settings from defaults.
  EXPECT_EQ(s.game_id_live, 4) << "the other settings stay";
  // With no file written, the fallback cannot carry over to a later start through content.json.
  EXPECT_FALSE(std::filesystem::exists(DataFolder::Path() / ContentSettings::kFileName))
      << "nothing is stored";
  EXPECT_FALSE(ContentSettings::ApplyOptions({"--game-id-live", "four"}));
}

// Live mode: the remote configuration names the backend and the game id where it has them; a server
// alone (no API_URL, no API_GameID) is enough; a garbled id is an error and the configured one serves.
TEST_F(BackendChoiceTest, LiveModeTakesWhatTheRemoteConfigurationHasAndTheConfiguredServerForTheRest) {
  struct Case {
    const char* what;
    std::vector<ConfigData> values;
    const char* server;
    bool ready;
    const char* url;
    // Compared only when ready is true, so the 0 of the last row is not checked.
    int gameId;
    const char* error;  // part of the error logged, or none
  } cases[] = {
      {"both values",
       {{"API_URL", "http://live"}, {"API_GameID", "7"}},
       "http://srv",
       true,
       "http://live",
       7,
       nullptr},
      {"a server alone", {}, "http://srv", true, "http://srv", 3, nullptr},
      {"a garbled game id",
       {{"API_GameID", "seven"}},
       "http://srv",
       true,
       "http://srv",
       3,
       "not a whole number"},
      {"no address anywhere", {}, "", false, "", 0, "No backend address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::Reset();
    // Created anew for each row, so an error logged in one row cannot satisfy or fail the next.
    LogCapture log;
    ContentSettings settings;
    // An empty server skips UseServer and leaves the default address, which gives the row with no
    // address anywhere.
    if (*c.server) settings.UseServer(c.server);
    // The fallback id: rows two and three expect 3 because the remote value is absent or is
    // "seven", while the first row's "7" overrides it.
    settings.game_id_live = 3;
    settings.encryptionKey_Live = "live-key";
    ContentSettings::Set(settings);
    auto* remote = GameObject::Create("RemoteConfigManager")->AddComponent<RemoteConfigManager>();
    remote->mode = DevMode::Live;
    remote->FetchedDataList = c.values;
    // Set by hand together with the values, before APIManager exists, so the manager finds a
    // finished retrieval and five updates are enough for it to decide.
    remote->isDataRetrived = true;
    auto* api = GameObject::Create("APIManager")->AddComponent<APIManager>();
    Steps(5);
    EXPECT_EQ(api->isAPIManagerReady, c.ready);
    if (c.ready) {
      EXPECT_EQ(api->API_FinalMainURL, c.url);
      EXPECT_EQ(api->game_id, c.gameId);
      EXPECT_EQ(api->GetEncKey(), "live-key");
    }
    if (c.error) {
      EXPECT_TRUE(log.ContainsError(c.error));
    } else {
      // A row without an expected error must log none at all, so taking the configured server in
      // place of a missing API_URL has to pass without one.
      for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    }
  }
}

}  // namespace
