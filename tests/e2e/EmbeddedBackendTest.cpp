// The game's own backend: with no server configured the game serves itself from the content the build
// made (levels and item packs in encrypted archives), through the same client as with a server; a
// configured server that cannot be reached gives way to it; and a server alone, in live mode, is
// enough to play against it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/EmbeddedBackend.h"
#include "board/Global.h"
#include "content/ContentSettings.h"
#include "content/ContentTestSupport.h"
#include "content/GameResourcesManager.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/device/Connectivity.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "scenes/LoadingManager.h"
#include "support/BoardSession.h"
#include "support/DriverProcess.h"
#include "support/ServerProcess.h"

#if defined(SHELFWISE_CONTENT_DIR) && defined(SHELFWISE_SIM_BIN) && defined(SHELFWISE_SERVER_BIN)

using namespace sw;
namespace fs = std::filesystem;

namespace {

const fs::path kContent = SHELFWISE_CONTENT_DIR;

// An archive of that name ("<id>_Level 1.archive") in the data folder.
bool HasArchive(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().ends_with("_" + name + ".archive")) return true;
  return false;
}

bool LogHas(const Json& events, const std::string& text) {
  for (const auto& line : events.value("log", Json::array()))
    if (line.value("text", "").find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

class EmbeddedBackendTest : public sw::testing::ContentTest {
 protected:
  BoardSession session;
  LogCapture log;

  void SetUp() override {
    ContentTest::SetUp();
    Global::Reset();
    Connectivity::SetBackendAddress("");
    EmbeddedBackend::Install(kContent);
  }
  void TearDown() override {
    session.End();
    EmbeddedBackend::Uninstall();
    Connectivity::SetBackendAddress("");
    Connectivity::SetRecordedReachable(true);
    ContentTest::TearDown();
  }
  static LevelManager* lm() { return LevelManager::instance.get(); }
  static std::string SceneName() { return SceneManager::GetActiveScene().name; }
  // Steps the game on its virtual clock until pred holds, for at most maxSeconds of game time.
  bool Until(const std::function<bool()>& pred, float maxSeconds) {
    for (int i = 0, n = static_cast<int>(maxSeconds * 60); i < n; ++i) {
      if (pred()) return true;
      session.Step(1);
    }
    return pred();
  }
  // The stored level's record came from the game's own backend and its archive was downloaded and
  // opened: the prepared board is that of the content's level.
  void ExpectServedLevel(int n) {
    ASSERT_TRUE(Until([&] { return lm() && lm()->assetLevelObject && lm()->levelResponseData.data; }, 5));
    std::string bundle = lm()->levelResponseData.data->asset_bundle.value_or("");
    EXPECT_EQ(bundle.rfind(std::string(EmbeddedBackend::kOrigin) + "/files/", 0), 0u) << bundle;
    EXPECT_TRUE(HasArchive(DataFolder::Path(), "Level " + std::to_string(n)));
    auto made = LevelGenerator::Make(n);
    ASSERT_TRUE(made);
    EXPECT_EQ(lm()->assetLevelObject->level.frames.size(), made->level.frames.size());
    EXPECT_TRUE(fs::exists(DataFolder::Path() / ContentSettings::kEmbeddedDatabaseName));
  }
};

TEST_F(EmbeddedBackendTest, AFreshPlayerWithoutAServerBootsIntoTheOnboardingOnTheGamesOwnContent) {
  ASSERT_TRUE(ContentSettings::ApplyOptions({}));
  ASSERT_TRUE(ContentSettings::Current().IsEmbedded());
  EXPECT_FALSE(ContentSettings::Current().encryptionKey_Live.empty()) << "the shipped password file";
  session.BeginGame(BoardSession::Options{});
  // Well inside the 30 seconds a remote backend gets: nothing waits on a network.
  ASSERT_TRUE(Until(
      [&] { return SceneName() == "GamePlay" && lm() && lm()->currentOnBoerdingLevel && session.Sync(); }, 8))
      << SceneName();
  EXPECT_FALSE(log.Contains("30 seconds elapsed"));
  EXPECT_TRUE(Secrets::Has("AUTH_TOKEN_EMBEDDED")) << "registered with the game's own backend";
  EXPECT_FALSE(Secrets::Has("AUTH_TOKEN")) << "a server's login stays apart";
  ExpectServedLevel(1);
  // The item packs come from the same backend: listed, downloaded and unpacked.
  EXPECT_TRUE(Until(
      [] { return GameResourcesManager::instance && !GameResourcesManager::instance->packInfo.empty(); }, 5));
}

// A configured server that cannot be reached: the no-internet panel while the time-out runs, then
// the game's own backend serves the run (the stored settings keep the server).
TEST_F(EmbeddedBackendTest, AnUnreachableServerGivesWayToTheGamesOwnContentAfterTheTimeOut) {
  ASSERT_TRUE(ContentSettings::ApplyOptions({"--server", "http://127.0.0.1:9", "--mode", "testing"}));
  ASSERT_TRUE(ContentSettings::Current().HasRemoteBackend());
  Connectivity::SetRecordedReachable(false);
  Prefs::SetInt("isOnBordingLevel", 4);
  Prefs::SetInt("CurrentLevel", 3);
  session.BeginGame(BoardSession::Options{});
  ASSERT_TRUE(Until([] { return Service<LoadingManager>::Get() != nullptr; }, 1));
  session.Advance(10);
  ASSERT_TRUE(Service<LoadingManager>::Get());
  EXPECT_TRUE(SceneManager::GetActiveScene().Find("NoInternet")->activeSelf());
  EXPECT_FALSE(Service<LoadingManager>::Get()->loadGameDataCall);
  ASSERT_TRUE(Until([] { return SceneName() == "HomeScreen"; }, 30)) << SceneName();
  EXPECT_TRUE(log.Contains("this run plays the content the game carries"));
  EXPECT_TRUE(ContentSettings::Current().IsEmbedded());
  ExpectServedLevel(3);
}

// The whole program through its headless driver.
TEST(EmbeddedBackendProgram, AServerAloneIsEnoughInLiveModeAndOneNeverReachedGivesWayToTheGamesOwn) {
  fs::path dir = fs::temp_directory_path() / ("shelfwise-embedded-" + std::to_string(getpid()));
  fs::remove_all(dir);
  sw::testing::ServerProcess server({"--content", kContent.string()});
  ASSERT_GT(server.port(), 0);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool served;  // the test server answers
  } cases[] = {
      {"a server in live mode",
       {"--server", server.Url(), "--archive-password-file", (kContent / "archive-password").string()},
       true},
      {"a server never reached", {"--server", "http://127.0.0.1:9"}, false},
  };
  int levelsBefore = server.Count("levels");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path data = dir / (c.served ? "served" : "unreached");
    sw::testing::Driver d(data, c.options);
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(d.Send({{"cmd", "boot"}, {"level", 2}})["ok"]);
    Json home;
    // The unreached server has its 30 seconds first.
    ASSERT_TRUE(d.Until(
        {{"cmd", "home"}}, [](const Json& h) { return h.value("playEnabled", false); }, c.served ? 15 : 45,
        &home))
        << home.dump();
    EXPECT_EQ(home["level"], "Level 2");
    EXPECT_TRUE(d.Until(
        {{"cmd", "game"}}, [](const Json& g) { return g.value("preparedLevel", 0) == 2; }, 3));
    Json events = d.Send({{"cmd", "events"}});
    EXPECT_TRUE(HasArchive(data, "Level 2")) << "the level's archive was downloaded";
    if (c.served) {
      EXPECT_FALSE(LogHas(events, "30 seconds elapsed")) << events.dump();
      EXPECT_FALSE(LogHas(events, "is not a whole number"));
      EXPECT_GT(server.Count("levels"), levelsBefore) << "the level record came from the server";
      EXPECT_FALSE(fs::exists(data / ContentSettings::kEmbeddedDatabaseName));
    } else {
      EXPECT_TRUE(LogHas(events, "playing the content the game carries")) << events.dump();
      EXPECT_TRUE(fs::exists(data / ContentSettings::kEmbeddedDatabaseName));
    }
  }
  fs::remove_all(dir);
}

#endif
