// One wrapper sent on its own: the warehouse's success text with or without a line break, other
// answers, and the server's switch that turns single logs off.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "sdk/LogSendService.h"
#include "sdk/QActions.h"
#include "sdk/QConfig.h"
#include "sdk/QLogger.h"
#include "sdk/QLogs.h"
#include "sdk/QRepos.h"
#include "sdk/SdkFixture.h"

using namespace sw;

namespace {
// A warehouse stand-in on a free port of 127.0.0.1 answering every single log with `answer`.
struct FakeWarehouse {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  // Incremented on a server thread while the test's thread reads it, so it has to be atomic.
  std::atomic<int> received{0};
  explicit FakeWarehouse(std::string answer) {
    // The answer is captured by copy because the constructor's parameter is gone by the time a
    // request arrives. Capturing this means the object must stay where it was built.
    http.Post("/event-log-v2", [this, answer](const httplib::Request&, httplib::Response& res) {
      ++received;
      res.set_content(answer, "text/plain");
    });
    // Binding comes before the thread starts, so the port is already known when Url() is first
    // called.
    port = http.bind_to_any_port("127.0.0.1");
    // The constructor returns only once the server runs. A test can then post at once, and a
    // destructor that follows closely finds a running listener to stop.
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeWarehouse() {
    // Stopping makes listen_after_bind return, which lets the join finish. The join is required,
    // since destroying a thread that is still joinable ends the process.
    http.stop();
    thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};
}  // namespace

// Every reply here goes out with HTTP status 200, so the body text alone decides the outcome. A
// trailing \n or \r\n is accepted, while the shortened "Request processed" fails, so matching just
// the beginning of the text is not enough.
TEST_F(SdkTest, ASingleLogCountsAsSentOnlyOnTheSuccessText) {
  struct Case {
    std::string answer;
    bool sent;
  };
  const Case cases[] = {{"Request processed successfully.", true},
                        {"Request processed successfully.\n", true},
                        {"Request processed successfully.\r\n", true},
                        {"Request processed", false},
                        {"Invalid message: no uuid", false}};
  // One wrapper serves all the cases, so a different outcome can come only from the answer.
  DataWrapper w = DataWrapper::Of(QLogFactory::Property("Magnet", "Booster", 1, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each case has its own server on its own port, which is why the settings are stored again
    // inside the loop.
    FakeWarehouse warehouse(c.answer);
    QuorvelSettings s;
    s.warehouseURL = warehouse.Url();
    QuorvelSettings::Set(s);
    // A fresh capture per case keeps the success line of one case from satisfying the next.
    LogCapture log;
    EXPECT_EQ(LogSendService::Instance().SendSingle(w), c.sent);
    EXPECT_EQ(log.Contains("q_sdk_property_data has been sent successfully"), c.sent);
    EXPECT_EQ(log.ContainsError("q_sdk_property_data has been sent failed with the response of: "), !c.sent);
  }
}

// Three stops run against one counter, which has to reach 1 at the first stop and stay there
// through the other two.
TEST_F(SdkTest, TheServerSwitchDropsSingleLogsAndTheStopLogIsPostedOnItsOwnThread) {
  FakeWarehouse warehouse("Request processed successfully.");
  QuorvelSettings s;
  s.warehouseURL = warehouse.Url();
  QuorvelSettings::Set(s);
  QConfigRepo::Store(*ConfigResponse::Parse(R"({"configs":{"qCoreAnalyticActionLogEnable":true}})"));
  LogSendService::Instance().OnGameStop();
  // The stop log is posted on a background thread. Without the join the counter could be read
  // before the post arrives, and the later checks for no further post would prove nothing.
  QBackground::JoinAll();
  EXPECT_EQ(warehouse.received, 1) << "the GameStop action log";
  // The action log stays enabled here, so only the server's switch can account for the missing
  // post.
  QConfigRepo::Store(*ConfigResponse::Parse(
      R"({"configs":{"qCoreAnalyticActionLogEnable":true,"qCoreAnalyticShouldNotSendLogToServer":true}})"));
  LogCapture log;
  LogSendService::Instance().OnGameStop();
  QBackground::JoinAll();
  EXPECT_EQ(warehouse.received, 1) << "switched off by the server";
  EXPECT_TRUE(log.Contains("Server disable log of this game"));
  // With neither flag in the stored answer the count stays at 1, so an action log has to be asked
  // for explicitly.
  QConfigRepo::Store(*ConfigResponse::Parse(R"({"configs":{}})"));
  LogSendService::Instance().OnGameStop();
  QBackground::JoinAll();
  EXPECT_EQ(warehouse.received, 1) << "no action logs unless they are wanted";
}

TEST_F(SdkTest, AStopGivesUpABatchTheWarehouseNeverAnswersAndKeepsItsLogs) {
  // A warehouse that takes the batch and does not answer until the test lets it go.
  httplib::Server http;
  // Both flags cross threads: the handler sets entered and polls release, and the test does the
  // reverse.
  std::atomic<bool> entered{false}, release{false};
  http.Post("/batch/event-log-v2", [&](const httplib::Request&, httplib::Response& res) {
    entered = true;
    // 6000 waits of 10 ms cap the hold at 60 s, even if release is never set.
    for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.set_content(R"({"failCount":0})", "application/json");
  });
  int port = http.bind_to_any_port("127.0.0.1");
  std::thread server([&] { http.listen_after_bind(); });
  while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QuorvelSettings s;
  s.warehouseURL = "http://127.0.0.1:" + std::to_string(port);
  // The timeout is far above the 15 s limit checked below, so a stop that merely sat out the
  // request would fail the test.
  s.requestTimeoutSeconds = 60;
  s.flushIntervalSeconds = 0.05;
  QuorvelSettings::Set(s);
  auto& send = LogSendService::Instance();
  send.Start();
  // Exactly one log is submitted, which is what the waiting count of 1 after the stop refers to.
  send.Submit([] { return QLogFactory::Funnel("F", "s", 0, 1); });
  send.Drain();
  send.Poke();
  // Allows up to 10 s for the batch to arrive. The stop has to be timed while the handler holds
  // the request, otherwise a quick stop would show nothing.
  for (int i = 0; i < 1000 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(entered) << "the batch never reached the warehouse";
  auto started = std::chrono::steady_clock::now();
  send.Stop();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Far from the request's 60 s: the quit must not wait for a warehouse that hangs.
  EXPECT_LT(seconds, 15) << "the stop waited for the batch's answer";
  EXPECT_EQ(send.WaitingCount(), 1u) << "the abandoned batch's log stays queued for the next start";
  // The handler has to be released before the join, because the server thread finishes only after
  // its running handlers do.
  release = true;
  http.stop();
  server.join();
}

TEST_F(SdkTest, TheSentRecordsAndTheExperimentRequestAreLoggedWithoutTheIds) {
  httplib::Server http;
  http.Post("/event-log-v2", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Request processed successfully.", "text/plain");
  });
  http.Post("/kapigateway/abtestingservice/sdk-request/get-config",
            [](const httplib::Request&, httplib::Response& res) {
              res.set_content(R"({"runningAbTesting":null,"configs":{}})", "application/json");
            });
  int port = http.bind_to_any_port("127.0.0.1");
  std::thread server([&] { http.listen_after_bind(); });
  while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QuorvelSettings s;
  // One server plays both services, so the single log and the config request each find their route
  // at the same address.
  s.warehouseURL = s.experimentURL = "http://127.0.0.1:" + std::to_string(port);
  QuorvelSettings::Set(s);
  QDeviceInfoRepo::SetAdvertisingId("371c09ed-b689-464f-88ba-03e7f43815f8");
  // Capturing starts before the record is queued, so the lines of queueing, sending and the config
  // request are all searched.
  LogCapture log;
  DataWrapper record = DataWrapper::Of(QLogFactory::Level(3, "normal", LevelStatus::Pass, 42));
  LogSendService::Instance().Enqueue(record);
  EXPECT_TRUE(LogSendService::Instance().SendSingle(record));
  QConfigRepo::UpdateFromWeb();
  http.stop();
  server.join();
  // These two lines must be present first. Without them the search for ids could pass simply
  // because nothing was logged.
  EXPECT_TRUE(log.Contains("Sending message: q_sdk_level_data"));
  EXPECT_TRUE(log.Contains("Config request: "));
  const QDeviceInfo device = QDeviceInfoRepo::Get();
  for (const std::string& id : {QPlayerInfoRepo::AccountId(), QPlayerInfoRepo::DeviceId(), device.deviceId,
                                device.advertisingId, device.idFv}) {
    // An empty id would be found at position 0 of every line, and a very short one could match by
    // chance, so the length is checked before the search.
    ASSERT_GE(id.size(), 8u) << "every id is set, so a leak would show";
    for (const auto& line : log.Lines())
      EXPECT_EQ(line.text.find(id), std::string::npos) << id << " in " << line.text;
  }
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("<color"), std::string::npos) << line.text;
}

// The quit while the experiment service, a probe and a download hang: each request made on a
// background thread is abandoned within about a second, and the stored answer stays as it was.
TEST_F(SdkTest, TheQuitAbandonsEveryBackgroundRequestASlowServiceHolds) {
  httplib::Server http;
  std::atomic<int> entered{0};
  std::atomic<bool> release{false};
  // One handler serves all three routes and holds each request until release is set, for 60 s at
  // most. It captures locals by reference, so the server has to be joined before they go out of
  // scope.
  auto hang = [&](const httplib::Request&, httplib::Response& res) {
    ++entered;
    for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.set_content("{}", "application/json");
  };
  http.Post("/kapigateway/abtestingservice/sdk-request/get-config", hang);
  http.Get("/probe", hang);
  http.Get("/file", hang);
  int port = http.bind_to_any_port("127.0.0.1");
  std::thread server([&] { http.listen_after_bind(); });
  while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  QuorvelSettings s;
  s.experimentURL = url;
  s.requestTimeoutSeconds = 60;
  QuorvelSettings::Set(s);
  // The variant 2 stored here is the baseline that the abandoned config request must not replace.
  QConfigRepo::Store(*ConfigResponse::Parse(R"({"configs":{"LevelCompleteVariant":2}})"));

  // The action returns true only if UpdateFromWeb comes back normally, so an exception stored in
  // it shows that the request was cut off inside that call.
  auto config = std::make_shared<UnitAction<bool>>([] {
    QConfigRepo::UpdateFromWeb();
    return true;
  });
  auto probe = std::make_shared<NetCheckRequest>(url + "/probe");
  auto file = std::make_shared<FileGetRequest>(url + "/file", (dir() / "download.bin").string());
  // The test keeps its own shared pointers, so results and exceptions can still be read after the
  // shutdown.
  for (const std::shared_ptr<QAction>& a : std::vector<std::shared_ptr<QAction>>{config, probe, file})
    QBackground::Run(a);
  // All three requests must be held by the server before the clock starts. One that had not yet
  // connected would not test the abandoning of a running request.
  for (int i = 0; i < 1000 && entered < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(entered, 3) << "the requests never reached the server";

  auto started = std::chrono::steady_clock::now();
  QuorvelSdk::Shutdown();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("the quit took %.2f s with three requests held by the server\n", seconds);
  // Far from the requests' 60 s (and the probe's 10 s): about a second, with room for a slow machine.
  EXPECT_LT(seconds, 5) << "the quit waited for a request";
  // The probe is left out because it reports the interruption as a false result, checked below,
  // rather than as an exception.
  for (const std::shared_ptr<QAction>& a : std::vector<std::shared_ptr<QAction>>{config, file}) {
    ASSERT_TRUE(a->Done());
    ASSERT_TRUE(a->Exception());
  }
  EXPECT_NE(QLogger::MessageOf(config->Exception()).find("Request stopped"), std::string::npos);
  EXPECT_FALSE(probe->Result());
  EXPECT_FALSE(std::filesystem::exists(dir() / "download.bin"));
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 2) << "the stored answer stays";
  // Work started after the quit runs normally.
  auto after = std::make_shared<UnitAction<bool>>([] { return !QBackground::StopRequested(); });
  QBackground::Run(after);
  QBackground::JoinAll();
  EXPECT_EQ(after->Result(), true);
  // Frees the three handlers still waiting, without which the join would last until their 60 s
  // cap.
  release = true;
  http.stop();
  server.join();
}
