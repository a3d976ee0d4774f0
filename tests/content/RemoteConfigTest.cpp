/*
 * Drives RemoteConfigManager against a local HTTP server and checks what it keeps, logs and passes
 * on. A test sets the answer and status fields, starts the server, builds a manager and steps the
 * game until isDataRetrived or a log line shows the outcome. The handler reads those fields at
 * each request, so they can change between fetches without a restart, and it counts requests to
 * show when none was sent.
 */
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/CrashReporterInit.h"
#include "content/RemoteConfigManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

using namespace sw;
using sw::testing::ContentTest;
using sw::testing::TestServer;

namespace {

class RemoteConfigTest : public ContentTest {
 protected:
  TestServer server;
  std::string answer = R"({"values":{}})";
  int status = 200;
  int requests = 0;

  void StartServer() {
    server.server.Get("/remote-config", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status;
      // Retry-After is in seconds, so a second fetch a few steps later falls well inside the wait.
      if (status == 429) res.set_header("Retry-After", "120");
      res.set_content(answer, "application/json");
    });
    server.Start();
    RemoteConfigClient::SetAddress(server.Url("/remote-config"));
  }

  RemoteConfigManager* MakeManager(DevMode mode, std::vector<std::string> keys = {}) {
    auto* go = GameObject::Create("RemoteConfig");
    auto* m = go->AddComponent<RemoteConfigManager>();
    m->mode = mode;
    // An empty argument selects the Android defaults, so this helper cannot build a manager with
    // an empty key list.
    m->FetchDataList_Android =
        keys.empty() ? RemoteConfigManager::DefaultKeys(TargetedPlatform::Android) : keys;
    return m;
  }
};

TEST_F(RemoteConfigTest, LiveFetchCopiesTheKeyListAndReadsAdSwitchesStrictly) {
  // Only the exact text "false" keeps a kind of ad on; "False", "0" and an absent key turn it off.
  answer = R"({"values":{"API_URL":"http://backend","API_GameID":"7","android_isAllAdsOff":"false",
      "android_isBannerAdsOff":"False","android_isIntersititialAdsOff":"0","android_isAppOpenAdsOff":"false",
      "android_isRewardedAdsOff":"true","android_rewardedIntersititialAdsOff":"false",
      "android_isRactangleBannerAdsOff":" false","unlisted":"x"}})";
  StartServer();
  auto* m = MakeManager(DevMode::Live);
  m->GetAllRemoteData();
  ASSERT_TRUE(StepUntil([&] { return m->isDataRetrived; }));
  EXPECT_TRUE(m->configFetched);
  EXPECT_EQ(m->GetValue("API_URL"), "http://backend");
  EXPECT_EQ(m->GetValue("API_GameID"), "7");
  EXPECT_EQ(m->GetValue("unlisted"), "") << "a key outside the key list reads as empty";
  // In the answer's order: "false" gives false, "False" and "0" give true, "false" false, "true"
  // true, "false" false, " false" with its leading space true, and the eighth switch, absent from
  // the answer, true.
  std::array<bool, 8> expected{false, true, true, false, true, false, true, true};
  EXPECT_EQ(m->adSwitches, expected);
}

TEST_F(RemoteConfigTest, LaterDuplicateKeyWinsAndTestingModeLeavesEverythingEmpty) {
  answer = R"({"values":{"API_URL":"http://live"}})";
  StartServer();
  auto* m = MakeManager(DevMode::Live, {"API_URL", "API_URL"});
  // Filled by hand with no fetch run, so only the lookup decides between the two entries.
  m->FetchedDataList = {{"API_URL", "first"}, {"API_URL", "second"}};
  EXPECT_EQ(m->GetValue("API_URL"), "second");

  m->mode = DevMode::Testing;
  m->FetchedDataList.clear();
  // The server still offers a value for API_URL, so the empty read below shows that Testing mode
  // finishes without taking it.
  m->GetAllRemoteData();
  ASSERT_TRUE(StepUntil([&] { return m->isDataRetrived; }));
  EXPECT_EQ(m->GetValue("API_URL"), "");
  for (bool off : m->adSwitches) EXPECT_TRUE(off);
}

TEST_F(RemoteConfigTest, FailedOrThrottledFetchNeverRetrievesAndThrottleHoldsBackTheNextFetch) {
  struct Case {
    int status;
    const char* body;
    const char* line;
  };
  for (Case c :
       {Case{500, "{}", "Fetch failed for unknown reason"}, Case{429, "{}", "Fetch throttled until "},
        Case{200, "not json", "Fetch failed for unknown reason"}}) {
    SCOPED_TRACE(c.status);
    // The client's state is shared between passes; a throttle left by the 429 case would hold back
    // the "not json" case after it.
    RemoteConfigClient::Reset();
    requests = 0;
    // The handler is registered on the first pass only; later passes reuse the running server.
    if (!server.server.is_running()) StartServer();
    RemoteConfigClient::SetAddress(server.Url("/remote-config"));
    status = c.status;
    answer = c.body;
    // A fresh capture for each pass, because the first and third cases wait for the same line.
    LogCapture log;
    auto* m = MakeManager(DevMode::Live);
    m->GetAllRemoteData();
    // isDataRetrived must stay false here, so the log line is the only sign that the fetch has
    // ended.
    ASSERT_TRUE(StepUntil([&] { return log.Contains(c.line); }));
    Steps(3);
    EXPECT_FALSE(m->isDataRetrived);
    EXPECT_FALSE(m->configFetched);
    if (c.status == 429) {
      // The server would now accept a request, so a count still at 1 means that none left the
      // client.
      status = 200;
      m->FetchDataAsync();  // refused by the client itself while throttled
      Steps(3);
      EXPECT_EQ(requests, 1);
      EXPECT_EQ(RemoteConfigClient::Info().lastFetchStatus, RemoteFetchStatus::Throttled);
    }
    DestroyImmediate(&m->gameObject());
  }
}

TEST_F(RemoteConfigTest, UpdateCheckTrimsVersionsAndAnswersTrueOnEveryFifthNewerVersion) {
  answer = R"({"values":{"game_current_version":"2.0.0"}})";
  StartServer();
  auto* m = MakeManager(DevMode::Live);
  m->GetAllRemoteData();
  ASSERT_TRUE(StepUntil([&] { return m->isDataRetrived; }));

  m->installedVersion = "2.0.0 ";
  // Optional, so that a callback that never ran is told apart from an answer of false.
  std::optional<bool> equal;
  m->CheckForGameUpdate([&](bool show) { equal = show; });
  Steps(2);
  ASSERT_TRUE(equal.has_value());
  EXPECT_FALSE(*equal);
  EXPECT_EQ(Prefs::GetInt("MenuCount"), 0) << "an up-to-date check does not count";

  // Ten checks take MenuCount from 0 to 10 without a reset; the answer is true at counts 5 and 10.
  m->installedVersion = "1.0.0";
  std::vector<bool> answers;
  for (int i = 0; i < 10; ++i) {
    m->CheckForGameUpdate([&](bool show) { answers.push_back(show); });
    Steps(2);
  }
  std::vector<bool> expected{false, false, false, false, true, false, false, false, false, true};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(Prefs::GetInt("MenuCount"), 10);
}

TEST_F(RemoteConfigTest, CrashReporterStartsTheFetchOnlyOnceTheNetworkIsReachable) {
  answer = R"({"values":{"API_URL":"u"}})";
  StartServer();
  // Set before the component exists, so it cannot see a reachable network in its first steps.
  Connectivity::SetRecordedReachable(false);
  auto* m = MakeManager(DevMode::Live);
  auto* crash = GameObject::Create("Crash")->AddComponent<CrashReporterInit>();
  // The test never calls GetAllRemoteData itself, so a request could only come from the
  // components.
  Steps(20);
  EXPECT_FALSE(crash->isStarted);
  EXPECT_EQ(requests, 0);
  Connectivity::SetRecordedReachable(true);
  ASSERT_TRUE(StepUntil([&] { return m->isDataRetrived; }));
  EXPECT_TRUE(crash->isStarted);
  EXPECT_EQ(requests, 1);
}

}  // namespace

namespace {
// The primary ad wrapper's side: what it was prepared with.
struct RecordingAdTarget : AdSwitchTarget {
  // One entry per call, so the size also tells how often the wrapper was prepared.
  std::vector<std::array<bool, 8>> prepared;
  // Nothing hands this target to the manager; publishing itself in instance makes it reachable.
  void Awake() override { instance = this; }
  void PrepareAdManager(const std::array<bool, 8>& switches) override { prepared.push_back(switches); }
};
}  // namespace

TEST_F(RemoteConfigTest, RetrievedAdSwitchesPrepareThePrimaryAdWrapperOnce) {
  answer = R"({"values":{"android_isAllAdsOff":"false","android_isRewardedAdsOff":"false"}})";
  StartServer();
  auto* target = GameObject::Create("Ads")->AddComponent<RecordingAdTarget>();
  auto* m = MakeManager(DevMode::Live);
  m->GetAllRemoteData();
  ASSERT_TRUE(StepUntil([&] { return m->isDataRetrived; }));
  // Extra steps after retrieval give a repeated preparation time to show up in the count.
  Steps(3);
  ASSERT_EQ(target->prepared.size(), 1u);
  EXPECT_EQ(target->prepared[0], m->adSwitches);
  EXPECT_FALSE(target->prepared[0][0]) << "all ads on";
}
