// The publisher SDK against a real shelfwise-server: the warehouse checks every record kind against
// the wire format and lists what it stored; the send queue batches, retries and survives restarts
// without sending anything twice; the experiment answer reaches the typed configurations.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/Engine.h"
#include "platform/net/HttpClient.h"
#include "sdk/LogSendService.h"
#include "sdk/QConfig.h"
#include "sdk/QDataPool.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogs.h"
#include "sdk/QRepos.h"
#include "sdk/QuorvelMain.h"
#include "sdk/QuorvelSdk.h"
#include "sdk/QuorvelSettings.h"
#include "support/FreshStore.h"
#include "support/ServerProcess.h"

#if defined(SHELFWISE_SERVER_BIN)

using namespace sw;
using sw::testing::kAdminToken;
using sw::testing::ServerProcess;

namespace {

// Sends no Authorization header: the record routes take posts without the operator's token, while
// the listing in Stored needs it.
HttpResponse PostJson(const std::string& url, const std::string& body) {
  return HttpClient::Post(url, body, {{"Content-Type", "application/json"}}, 10);
}

// What the warehouse stored (the operator's listing), oldest first.
Json Stored(const ServerProcess& server, const std::string& event = "") {
  HttpRequest request;
  request.url = server.Url("/admin/events" + (event.empty() ? "" : "?event=" + event));
  request.headers = {{"Authorization", std::string("Bearer ") + kAdminToken}};
  request.timeoutSeconds = 10;
  auto r = HttpClient::Send(request);
  auto j = ParseJsonChecked(r.body);
  // An answer that does not parse, or is no JSON object, becomes an empty array, so callers can
  // take its size without a check of their own.
  return j && j->is_object() ? (*j)["events"] : Json::array();
}

// Polls about every 20 ms on the steady clock, so a change of the system time cannot stretch or
// cut the wait. The predicate runs on the calling thread and may itself make a request, as the
// ones that call Stored do; a slow one can overrun the limit.
bool WaitFor(const std::function<bool()>& pred, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline: a condition that came true during the final sleep still
  // counts, and the predicate runs at least once even with zero seconds.
  return pred();
}

}  // namespace

// Gives each test its own store and a reset SDK. The tests start their own ServerProcess, then
// call PointAt before the SDK sends anything, because the server's address is known only once it
// runs.
class WarehouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("warehouse");
    QuorvelSdk::ResetForTests();
    QuorvelSettings::Set({});
  }
  // The store goes last, so the SDK and the engine are reset while it still exists.
  void TearDown() override {
    QuorvelSdk::ResetForTests();
    Engine::Reset();
    store_.reset();
  }
  // One server plays both the warehouse and the experiment service. The default interval of 15 s
  // is meant to outlast a test that calls Flush itself, so the timer does not send in between; a
  // test of the timer passes a shorter one.
  void PointAt(const ServerProcess& server, double flushSeconds = 15) {
    QuorvelSettings s;
    s.warehouseURL = server.Url();
    s.experimentURL = server.Url();
    s.flushIntervalSeconds = flushSeconds;
    s.requestTimeoutSeconds = 5;
    QuorvelSettings::Set(s);
  }
  std::unique_ptr<FreshStore> store_;
};

TEST_F(WarehouseTest, EveryKindPassesTheWireCheckAndIsListedAsSent) {
  ServerProcess server({});
  ASSERT_GT(server.port(), 0);
  std::vector<QRecord> records = {
      QLogFactory::Level(3, "normal", LevelStatus::Pass, 12),
      QLogFactory::Resource(FlowType::Source, "On_Level_Complete", "On_Level_Complete", "Coins", 25),
      QLogFactory::Session("CORE_GAMEPLAY", 80, 2),
      QLogFactory::Property("Magnet", "Booster", 1, 2),
      QLogFactory::Funnel("Level_Funnel", "LVL_1_TO_5", 0, 0),
      QLogFactory::Ad(AdType::Reward, "Revive", 3, "estimated", "US", "net", "dm", 0.012, 0.2),
      QLogFactory::Action("GameStop"),
      QLogFactory::Retention(1, "2026-12-23"),
  };
  for (const auto& r : records) {
    auto answer = PostJson(server.Url("/event-log-v2"), DataWrapper::Of(r).ToText());
    EXPECT_EQ(answer.status, 200) << r.kind << ": " << answer.body;
    EXPECT_EQ(answer.body, "Request processed successfully.");
  }
  Json stored = Stored(server);
  ASSERT_EQ(stored.size(), records.size());
  // Comparing by index works because the records were posted one after another and the listing is
  // oldest first.
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(stored[i]["event"], records[i].event);
    EXPECT_EQ(stored[i]["data"], records[i].data) << "read back exactly as sent";
    EXPECT_EQ(stored[i]["receipts"], 1);
  }
  EXPECT_EQ(Stored(server, "q_sdk_session_data").size(), 1u);
  // The same record again is stored once and counted as a second receipt.
  PostJson(server.Url("/event-log-v2"), DataWrapper::Of(records[0]).ToText());
  // The repeat adds no row: the first record keeps its place at index 0 and only its receipts go
  // from 1 to 2.
  EXPECT_EQ(Stored(server)[0]["receipts"], 2);
  EXPECT_EQ(Stored(server).size(), records.size());
  // The listing is the operator's.
  EXPECT_EQ(HttpClient::Get(server.Url("/admin/events"), 5).status, 401);
}

TEST_F(WarehouseTest, RecordsThatBreakTheWireFormatGetAClearError) {
  ServerProcess server({});
  // In the wrapper, data is a string that holds JSON text, not a nested object, so changing a
  // field means parsing that string and dumping it again.
  Json good = DataWrapper::Of(QLogFactory::Level(3, "normal", LevelStatus::Pass, 12)).ToJson();
  // Works on a copy of the good wrapper, so each case differs from an accepted record only by its
  // one change and the error can come from nothing else.
  auto withData = [&](const std::function<void(Json&)>& change) {
    Json w = good;
    Json d = *ParseJsonChecked(w["data"].get<std::string>());
    change(d);
    w["data"] = d.dump();
    return w;
  };
  // The answer is a fragment looked for in the response body, not the whole message.
  struct Case {
    const char* what;
    Json wrapper;
    std::string answer;
  };
  Json extra = good;
  extra["more"] = 1;
  Json otherEvent = good;
  // Only the wrapper's event changes; the data is still a level record, so the check for the other
  // kind stops at a member that level records lack.
  otherEvent["event"] = "q_sdk_session_data";
  Json otherTime = good;
  // Changed in the wrapper alone, so it no longer agrees with the send time inside the data.
  otherTime["clientSendTime"] = 5;
  const Case cases[] = {
      {"missing member", withData([](Json& d) { d.erase("duration"); }), "the record has no member duration"},
      {"text for a number", withData([](Json& d) { d["currentLevel$"] = "3"; }),
       "currentLevel$ must be an integer"},
      {"status out of range", withData([](Json& d) { d["status$"] = 9; }), "status$ is out of range"},
      {"unknown member", withData([](Json& d) { d["currentLevel"] = 3; }), "unknown member currentLevel"},
      {"filled reserved member", withData([](Json& d) { d["attributionA1"] = "x"; }),
       "attributionA1 must be null"},
      {"no uuid", withData([](Json& d) { d["uuid"] = "u-1"; }), "uuid must be a GUID"},
      {"suffix missing", withData([](Json& d) {
         d["accountId"] = d["accountId$$"];
         d.erase("accountId$$");
       }),
       "no member accountId$$"},
      {"extra wrapper member", extra, "members other than"},
      {"fields of another kind", otherEvent, "the record has no member gameMode$"},
      {"send time differs", otherTime, "clientSendTime differs"},
  };
  // The data text as sent, byte for byte: with junk after a NUL byte, with a key given twice (the
  // check would read one value and the store keep both).
  auto withDataText = [&](const std::function<void(std::string&)>& change) {
    // Edits the text without parsing it: a parse and dump would keep only one of two equal keys
    // and undo the very thing under test.
    Json w = good;
    std::string text = w["data"].get<std::string>();
    change(text);
    w["data"] = text;
    return w;
  };
  // The explicit length 5 (the NUL and four letters) is needed, since a string built from the bare
  // literal would end at the NUL and add nothing. The second case inserts just before the closing
  // brace, so the text stays well formed apart from the repeated key.
  const Case textCases[] = {
      {"junk after a NUL", withDataText([](std::string& t) { t += std::string("\0junk", 5); }),
       "member data must hold a JSON object (a NUL byte at byte"},
      {"a key given twice", withDataText([](std::string& t) { t.insert(t.size() - 1, R"(,"duration":99)"); }),
       "the key \"duration\" is given twice in one object"},
  };
  for (const auto& c : textCases) {
    SCOPED_TRACE(c.what);
    auto r = PostJson(server.Url("/event-log-v2"), c.wrapper.dump());
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_NE(r.body.find(c.answer), std::string::npos) << r.body;
    // A batch is an array of strings, each the dumped text of one wrapper, hence the two dumps.
    auto batch = PostJson(server.Url("/batch/event-log-v2"), Json::array({c.wrapper.dump()}).dump());
    EXPECT_NE(batch.body.find(R"("failCount":1)"), std::string::npos) << batch.body;
  }
  // A wrapper that names a member twice is refused as well.
  std::string twice = good.dump();
  twice.insert(twice.size() - 1, R"(,"platform":"other")");
  auto r2 = PostJson(server.Url("/event-log-v2"), twice);
  EXPECT_EQ(r2.status, 400) << r2.body;
  EXPECT_NE(r2.body.find("the key \"platform\" is given twice"), std::string::npos) << r2.body;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = PostJson(server.Url("/event-log-v2"), c.wrapper.dump());
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_NE(r.body.find(c.answer), std::string::npos) << r.body;
  }
  // In a batch the good one is stored and each bad one is answered with its reason.
  Json batch = Json::array({good.dump(), cases[0].wrapper.dump(), 7});
  // Three entries: the good wrapper, one without duration, and a bare number that is no wrapper
  // text. That makes one success and two failures, and the first error belongs to the record
  // without duration.
  auto r = PostJson(server.Url("/batch/event-log-v2"), batch.dump());
  auto j = ParseJsonChecked(r.body);
  ASSERT_TRUE(j) << r.body;
  EXPECT_EQ((*j)["successCount"], 1);
  EXPECT_EQ((*j)["failCount"], 2);
  EXPECT_NE((*j)["errors"][0]["exception"].get<std::string>().find("no member duration"), std::string::npos);
  // The same server took every refused post above, so a single stored record also shows that none
  // of those left anything behind.
  EXPECT_EQ(Stored(server).size(), 1u);
}

TEST_F(WarehouseTest, WaitingLogsGoOutAsOneBatchAfterTheFlushInterval) {
  ServerProcess server({});
  PointAt(server, 1.0);
  auto& send = LogSendService::Instance();
  send.Start();
  // Submit takes a function that makes the record, so i is captured by value; a reference could be
  // read after the loop has moved on.
  for (int i = 0; i < 3; ++i) send.Submit([i] { return QLogFactory::Funnel("Level_Funnel", "s", i, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Stored(server).size(), 0u) << "nothing before the interval";
  // Five seconds leave room for a slow machine; the interval itself is one second.
  ASSERT_TRUE(WaitFor([&] { return Stored(server).size() == 3; }, 5));
  EXPECT_EQ(server.Count("batch-event-log"), 1) << "one batch for the three";
  EXPECT_EQ(server.Count("event-log"), 0);
  // The server stores the logs before its answer gets back to the sender, so the queue may empty a
  // moment after the listing shows all three.
  EXPECT_TRUE(WaitFor([&] { return send.WaitingCount() == 0; }, 2)) << "sent logs leave the queue";
  std::vector<int> priorities;
  for (const auto& e : Stored(server)) priorities.push_back(e["data"]["priority$"].get<int>());
  EXPECT_EQ(priorities, (std::vector<int>{0, 1, 2})) << "in the order made";
}

// The warehouse down: logs stay queued through failed flushes and a stop; the next run sends them
// once, and a further run sends nothing again.
TEST_F(WarehouseTest, LogsMadeWhileTheServerIsDownArriveOnceAfterARestart) {
  // This server runs but answers the batch route with 503. It is held by pointer so that it can be
  // stopped in the middle of the test.
  auto down = std::make_unique<ServerProcess>(std::vector<std::string>{"--fail", "batch-event-log=503"});
  PointAt(*down, 15);
  auto& send = LogSendService::Instance();
  for (int i = 0; i < 5; ++i)
    send.Submit([i] { return QLogFactory::Level(i + 1, "normal", LevelStatus::Fail, 3); });
  // Start is not called in this first run; the test drives the queue by hand, with Drain before
  // the flushes. Flush returns how many logs were sent: 0 here, 5 once a working server answers.
  send.Drain();
  EXPECT_EQ(send.Flush(), 0u);
  EXPECT_EQ(send.Flush(), 0u);
  EXPECT_EQ(send.WaitingCount(), 5u) << "a failed batch keeps every log";
  // The stop and the save come before the reset below, as the next run can only load what has
  // reached the data folder.
  send.OnGameStop();
  QDataPool::Instance().Save();
  down.reset();

  // The next run: a fresh process state, the same data folder.
  QuorvelSdk::ResetForTests();
  ServerProcess up({});
  PointAt(up, 15);
  // Must exist before Start, which writes the line about the loaded requests.
  LogCapture log;
  // The reference was taken before the reset, so ResetForTests has to clear the service in place;
  // replacing the instance would leave it dangling.
  send.Start();
  EXPECT_TRUE(log.Contains("Unsent requests Load success : 5 requests"));
  EXPECT_EQ(send.Flush(), 5u);
  Json stored = Stored(up);
  ASSERT_EQ(stored.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stored[i]["data"]["currentLevel$"], i + 1);
    EXPECT_EQ(stored[i]["receipts"], 1);
  }
  // Killed right after that send, before any stop: the stored copy already lost what was sent.
  QuorvelSdk::ResetForTests();
  PointAt(up, 15);
  send.Start();
  // Neither OnGameStop nor Save ran after the successful flush, so an empty queue here means the
  // flush itself updated the stored copy.
  EXPECT_EQ(send.WaitingCount(), 0u);
  EXPECT_EQ(send.Flush(), 0u);
  for (const auto& e : Stored(up)) EXPECT_EQ(e["receipts"], 1) << "nothing was sent twice";
}

TEST_F(WarehouseTest, TheExperimentAnswerIsStoredThroughTheStartUpStep) {
  auto file = store_->dir() / "experiments.json";
  // An ofstream does not create missing folders. The unnamed stream below closes at the end of its
  // statement, so the file is complete before the server starts.
  std::filesystem::create_directories(store_->dir());
  std::ofstream(file) << R"({"runningAbTesting":"panel","abTestingFields":["LevelCompleteVariant"],
      "configs":{"LevelCompleteVariant":2,"f_core_popupUpdate_minVersion_android":"1.5",
                 "f_core_popupUpdate_targetVersion_android":"1.6"}})";
  ServerProcess server({"--experiments", file.string()});
  PointAt(server);
  int updates = 0;
  // Subscribed before Init, so the update cannot be raised before anyone listens.
  QConfigRepo::OnUpdateFromNet().Subscribe([&] { ++updates; });
  QGameObj* host = QGameObj::Create();
  QuorvelMain::RegisterStep("QConfigInit", [] { return std::make_unique<QConfigInit>(); });
  ASSERT_TRUE(QuorvelMain::Init(host));
  // Up to 600 frames of 1/60 s, with at least 3 s of real time from the sleeps: the request needs
  // real time to finish, and the start-up steps need frames to move on.
  for (int i = 0; i < 600 && !QuorvelMain::InitComplete(); ++i) {
    Engine::Step(1.f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(QuorvelMain::InitComplete());
  // One more frame, so an update queued for the main thread as the start-up completed is delivered
  // before the count is checked.
  Engine::Step(1.f / 60);
  EXPECT_EQ(updates, 1) << "raised on the main thread";
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 2);
  EXPECT_EQ(QuorvelConfig::Instance<ForceUpdateConfig>().f_core_popupUpdate_targetVersion_android, "1.6");
  EXPECT_EQ(QConfigRepo::RunningAbTesting(), "panel");
}

#endif
