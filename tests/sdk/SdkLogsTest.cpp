// The analytics records, their wire form, the experiment answer and the typed configurations.
#include <gtest/gtest.h>

#include "sdk/LogSendService.h"
#include "sdk/QConfig.h"
#include "sdk/QDataPool.h"
#include "sdk/QJsonText.h"
#include "sdk/QLogs.h"
#include "sdk/QRepos.h"
#include "sdk/QuorvelManager.h"
#include "sdk/SdkFixture.h"

using namespace sw;

namespace {
// Follows analytics data out and configuration data in. QLogFactory builds a record from the
// settings, the player's counters and the running experiment; DataWrapper turns it into wire text,
// and LogSendService queues records until they can go. In the other direction ConfigResponse
// checks an answer, QConfigRepo stores it and QuorvelConfig fills cached typed objects from it,
// and the experiment's labels then appear in later records. Counters and the stored answer live in
// QDataPool, so saving and unloading it stands in for a restart.
Json Data(const QRecord& r) { return r.data; }
// A refused answer marks the test as failed but goes on with an empty response, so the caller
// never reads an empty optional.
ConfigResponse Answer(const std::string& text) {
  auto a = ConfigResponse::Parse(text);
  EXPECT_TRUE(a) << text;
  return a.value_or(ConfigResponse{});
}
}  // namespace

TEST_F(SdkTest, ACommonBlockHasEveryMemberWithItsWarehouseSuffix) {
  QuorvelSettings s;
  s.appVersion = "1.4.0";
  s.packageName = "com.example.game";
  QuorvelSettings::Set(s);
  QRecord r = QLogFactory::Level(3, "normal", LevelStatus::Pass, 42.9);
  Json d = Data(r);
  // contains asks only whether a member is there, so one that is present but null, such as
  // abTestingVariable$ here, still passes.
  for (const char* name : {"uuid",         "appVersion$",     "abTestingValue$",  "abTestingVariable$",
                           "accountId$$",  "installVersion$", "installDay$",      "retentionDay$",
                           "deviceId",     "gameId",          "gameName",         "platform",
                           "level",        "sdkVersion",      "clientCreateDate", "inAppCount",
                           "adCount",      "apiId",           "advertisingId",    "idFv",
                           "deviceOs",     "deviceName",      "deviceModel",      "screenWidth",
                           "screenHeight", "screenDpi",       "deviceGpu",        "deviceCpu",
                           "language"})
    EXPECT_TRUE(d.contains(name)) << name;
  for (const auto& reserved : ReservedAttributionFields()) EXPECT_TRUE(d[reserved].is_null()) << reserved;
  EXPECT_EQ(ReservedAttributionFields().size(), 25u);
  EXPECT_EQ(d["appVersion$"], "1.4.0");
  EXPECT_EQ(d["gameId"], "com.example.game");
  EXPECT_EQ(d["sdkVersion"], "2.3.0");
  EXPECT_TRUE(d["abTestingVariable$"].is_null()) << "no experiment on a first start";
  EXPECT_EQ(d["currentLevel$"], 3);
  EXPECT_EQ(d["difficulty$"], "normal");
  EXPECT_EQ(d["status$"], 1);
  // The fraction is cut off, not rounded: 42.9 becomes 42.
  EXPECT_EQ(d["duration"], 42) << "whole seconds";
  EXPECT_TRUE(d["wave"].is_null()) << "the wave is not passed on";
  EXPECT_EQ(d["level"], 3) << "a first pass raises the highest passed level";
  DataWrapper w = DataWrapper::Of(r);
  Json wire = w.ToJson();
  EXPECT_EQ(wire["event"], "q_sdk_level_data");
  // The send time is the record's creation time, so waiting in the queue does not change it.
  EXPECT_EQ(wire["clientSendTime"], d["clientCreateDate"]);
  EXPECT_EQ(wire["packageName"], "com.example.game");
  // The record is JSON inside a JSON string, so it has to be parsed a second time before its
  // members can be compared.
  EXPECT_EQ(*ParseJsonChecked(wire["data"].get<std::string>()), d) << "data is the record as one string";
  auto batch = ParseJsonChecked(BatchText({w, w}));
  ASSERT_TRUE(batch && batch->is_array());
  ASSERT_EQ(batch->size(), 2u);
  // The elements are strings, not objects, so a reader of the batch has to parse each one again.
  EXPECT_EQ((*batch)[0], w.ToText()) << "a batch holds the wrappers' texts";
}

TEST_F(SdkTest, SerialNumbersCountPerKindFromZero) {
  // Each call that makes a record uses up a number, even when the record is never sent.
  EXPECT_EQ(Data(QLogFactory::Level(1, "normal", LevelStatus::Fail, 1))["apiId"], 0);
  EXPECT_EQ(Data(QLogFactory::Level(1, "normal", LevelStatus::Fail, 1))["apiId"], 1);
  EXPECT_EQ(Data(QLogFactory::Session("CORE_GAMEPLAY", 5, 1))["apiId"], 0) << "each kind counts on its own";
  // The counter must reach the file before the pool is unloaded; otherwise the next number would
  // start again from 0.
  QDataPool::Instance().Save();
  QDataPool::Instance().Unload();
  EXPECT_EQ(Data(QLogFactory::Level(1, "normal", LevelStatus::Fail, 1))["apiId"], 2) << "across restarts";
}

TEST_F(SdkTest, ReplaysAreMarkedAndFailsAndPlaysAreCounted) {
  struct Case {
    LevelStatus given;
    // The status sent depends on the level's history: 0 and 1 for a fail and a pass while the
    // level was not yet passed, 2 and 3 for a pass and a fail after that.
    int sent, failCount, playCount;
  };
  // Level 4: fail, pass (first), pass again, fail again.
  const Case cases[] = {{LevelStatus::Fail, 0, 1, 1},
                        {LevelStatus::Pass, 1, 1, 2},
                        {LevelStatus::Pass, 2, 1, 3},
                        {LevelStatus::Fail, 3, 2, 4}};
  // The rows build on one another, so their order matters. playCount grows with every attempt,
  // while failCount moves only in the first and last rows.
  for (const auto& c : cases) {
    Json d = Data(QLogFactory::Level(4, "normal", c.given, 10));
    EXPECT_EQ(d["status$"], c.sent);
    EXPECT_EQ(d["failCount"], c.failCount);
    EXPECT_EQ(d["playCount"], c.playCount);
  }
  EXPECT_EQ(Data(QLogFactory::Level(4, "hard", LevelStatus::Pass, 10))["status$"], 1)
      << "another difficulty is another level";
  // A pass on a lower level after level 4, which must not pull the stored maximum down.
  QLogFactory::Level(2, "normal", LevelStatus::Pass, 10);
  EXPECT_EQ(QPlayerInfoRepo::MaxLevel(), 4) << "the highest passed level is only raised";
}

TEST_F(SdkTest, AFunnelStepOutOfOrderIsLoggedAndStillMade) {
  LogCapture log;
  // A funnel may start at step 0 without complaint, and this also fixes the day that later steps
  // report.
  QRecord zero = QLogFactory::Funnel("Level_Funnel", "LVL_1_TO_5", 0, 0);
  EXPECT_FALSE(log.ContainsError("not created in order"));
  // Step 1 was never logged, so going from 0 to 2 breaks the order. The error is only a report:
  // the record comes back with its own values.
  QRecord two = QLogFactory::Funnel("Level_Funnel", "LVL_11_TO_20", 2, 0);
  EXPECT_TRUE(log.ContainsError(
      "Dwh Log invalid logic : Funnel Level_Funnel not created in order in this device instance"));
  EXPECT_EQ(Data(two)["action"], "LVL_11_TO_20");
  EXPECT_EQ(Data(two)["priority$"], 2);
  EXPECT_EQ(Data(two)["funnelDay$"], Data(zero)["funnelDay$"]) << "the day step 0 was first logged";
  EXPECT_EQ(Data(two)["funnelName$"], "Level_Funnel");
}

TEST_F(SdkTest, NegativeNumbersAreReportedAndKept) {
  LogCapture log;
  QRecord r = QLogFactory::Resource(FlowType::Sink, "Life_Purchase", "Coins", "Coins", -5);
  EXPECT_TRUE(
      log.ContainsError("Dwh Log invalid field: the value of field amount of QResourceLog must be "
                        "non-negative, input value '-5'"));
  // The value is not clamped to 0, so the record and the log line both show -5.
  EXPECT_EQ(Data(r)["amount"], -5);
  EXPECT_EQ(Data(r)["flowType$"], 1);
  EXPECT_TRUE(Data(r)["currentLevel"].is_null()) << "the level is not passed on";
  EXPECT_TRUE(log.Contains("QResourceLog : [ 1 | Life_Purchase | Coins | Coins | -5 | null | ]"));
}

TEST_F(SdkTest, SessionsAddUpPerModeAndAdsCountPerType) {
  // Beginning twice makes this the second session, hence the sessionId of 2 below.
  QPlayerInfoRepo::BeginSession();
  QPlayerInfoRepo::BeginSession();
  Json a = Data(QLogFactory::Session("CORE_GAMEPLAY", 30.7, 2));
  Json b = Data(QLogFactory::Session("CORE_GAMEPLAY", 12, 2));
  EXPECT_EQ(a["sessionId"], 2);
  EXPECT_EQ(a["sessionTime"], 30);
  // The mode's total comes from 30.7 and 12 seconds and is sent as 42, with the fraction dropped.
  EXPECT_EQ(b["modeTotalTime"], 42);
  Json ad1 = Data(QLogFactory::Ad(AdType::Reward, "Revive", 3, "estimated", "US", "net", "dm", 0.01, 0.5));
  // The last argument is the lifetime value and may be missing.
  Json ad2 =
      Data(QLogFactory::Ad(AdType::Reward, "Revive", 3, "estimated", "US", "net", "dm", 0.01, std::nullopt));
  Json banner = Data(QLogFactory::Ad(AdType::Banner, "Home", 3, "", "", "", "", 0, std::nullopt));
  // typeCount runs separately for each ad type, so the banner starts at 1 after two rewarded ads.
  // adCount is one number for the player, which the banner reports but does not raise.
  EXPECT_EQ(ad1["typeCount"], 1);
  EXPECT_EQ(ad2["typeCount"], 2);
  EXPECT_EQ(banner["typeCount"], 1);
  EXPECT_EQ(ad1["adCount"], 1) << "a rewarded ad counts itself";
  EXPECT_EQ(ad2["adCount"], 2);
  EXPECT_EQ(banner["adCount"], 2) << "banners are not counted";
  // The two later ads carry no lifetime value, and the 0.5 from the first one stays.
  EXPECT_EQ(QPlayerInfoRepo::AdLtv(), 0.5);
}

TEST_F(SdkTest, ActionLogsChainFromGameStart) {
  // Starts the chain afresh, so the first action has no predecessor and takes GameStart. Each
  // later action starts where the one before it ended.
  QLogFactory::ResetRun();
  Json first = Data(QLogFactory::Action("GameStop"));
  Json second = Data(QLogFactory::Action("GameContinue"));
  EXPECT_EQ(first["aFrom$"], "GameStart");
  EXPECT_EQ(first["aTo$"], "GameStop");
  EXPECT_EQ(second["aFrom$"], "GameStop");
  EXPECT_EQ(first["sessionUid"], second["sessionUid"]);
}

TEST_F(SdkTest, RetentionCountsCalendarDaysNotDayLengths) {
  constexpr int64_t day = 86400000;
  // 20000 whole days since the epoch, plus one day less a minute.
  int64_t lateEvening = 20000 * day + day - 60000;  // 23:59 UTC
  QDataPool::Instance().Set(QPlayerInfoRepo::kCreateDate, lateEvening);
  // Two minutes on it is 00:01, so the date has changed. The next check is at 23:57 that same day,
  // still short of 24 hours. Dividing the elapsed time by a day's length would give 0 for both.
  EXPECT_EQ(QPlayerInfoRepo::RetentionDay(lateEvening + 120000), 1) << "two minutes later is the next day";
  EXPECT_EQ(QPlayerInfoRepo::RetentionDay(lateEvening + day - 120000), 1);
  EXPECT_EQ(QPlayerInfoRepo::RetentionDay(lateEvening), 0);
}

TEST_F(SdkTest, TheRequestDescribesThePlayerAndSelfDefinedPropertiesWin) {
  QPlayerInfoRepo::BeginSession();
  QPlayerInfoRepo::RaiseMaxLevel(7);
  Json r = QConfigRepo::BuildRequest(QClock::NowMs());
  EXPECT_TRUE(r["runningAbTesting"].is_null());
  const Json& p = r["properties"];
  std::vector<std::string> names;
  for (const auto& [k, v] : p.items()) names.push_back(k);
  // Comparing the lists covers the order as well as the names, so a property added or moved has to
  // be matched here.
  EXPECT_EQ(names, (std::vector<std::string>{"platform", "appversion", "deviceId", "deviceName", "deviceOs",
                                             "firstLogin", "installVersion", "accountId", "level", "adLtv",
                                             "interAdCount", "rewardAdCount", "inAppCount", "inAppMax",
                                             "inAppTotal", "inAppCurrency", "retentionDay"}));
  EXPECT_EQ(p["level"], 7);
  QPlayerInfoRepo::SetSelfDefinedProperty("level", 99);
  QPlayerInfoRepo::SetSelfDefinedProperty("vip", true);
  // The earlier request is a finished object that later changes do not reach, so a new one is
  // built.
  Json again = QConfigRepo::BuildRequest(QClock::NowMs())["properties"];
  EXPECT_EQ(again["level"], 99) << "a self-defined property replaces the computed one";
  EXPECT_EQ(again["vip"], true);
}

TEST_F(SdkTest, AnAnswerSetsTheTypedConfigurationsAndTheExperimentLabels) {
  // This read also fills the cache with the default 1. The same read after Store can give 2 only
  // if storing drops the cached object.
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 1);
  EXPECT_FALSE(QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticActionLogEnable);
  EXPECT_EQ(QConfigRepo::AbTestingValue(), "");
  QConfigRepo::Store(
      Answer(R"({"runningAbTesting":"panel_test","abTestingFields":["LevelCompleteVariant","b"],
      "campaignMeta":{"spring":true},
      "configs":{"LevelCompleteVariant":2,"b":1.5,"qCoreAnalyticActionLogEnable":"true",
                 "f_core_popupUpdate_minVersion_android":"1.5"}})"));
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 2) << "the cache was emptied";
  // The answer holds the text "true", not a boolean, and the typed field still has to read it as
  // true.
  EXPECT_TRUE(QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticActionLogEnable);
  EXPECT_EQ(QuorvelConfig::Instance<ForceUpdateConfig>().f_core_popupUpdate_minVersion_android, "1.5");
  // Each experiment field is written as name:value, joined by underscores, in the order of
  // abTestingFields.
  EXPECT_EQ(QConfigRepo::AbTestingValue(), "LevelCompleteVariant:2_b:1.5");
  EXPECT_EQ(QConfigRepo::RunningAbTesting(), "panel_test");
  // Four entries less the two that belong to the experiment.
  EXPECT_EQ(QConfigRepo::NonTestConfigs().size(), 2u);
  Json d = QLogFactory::Level(1, "normal", LevelStatus::Pass, 1).data;
  EXPECT_EQ(d["abTestingVariable$"], "panel_test");
  EXPECT_EQ(d["abTestingValue$"], "LevelCompleteVariant:2_b:1.5");
  Json request = QConfigRepo::BuildRequest(QClock::NowMs());
  EXPECT_EQ(request["runningAbTesting"], "panel_test");
  // Only the experiment's own entries are sent back, not the whole configuration.
  EXPECT_EQ(request["abTestingConfigs"], (Json{{"LevelCompleteVariant", 2}, {"b", 1.5}}));
  EXPECT_EQ(request["campaignMeta"], (Json{{"spring", true}}));
  // Kept across a restart.
  QDataPool::Instance().Save();
  QDataPool::Instance().Unload();
  // The typed objects are cached apart from the pool, so both must be emptied before this read
  // depends on the file.
  QuorvelConfig::ClearCache();
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 2);
  // No experiment fields: every entry is outside the experiment.
  QConfigRepo::Store(Answer(R"({"runningAbTesting":"x","abTestingFields":[],"configs":{"a":1}})"));
  // The experiment has a name, but without fields there is nothing to label.
  EXPECT_EQ(QConfigRepo::AbTestingValue(), "");
  EXPECT_EQ(QConfigRepo::NonTestConfigs(), (Json{{"a", 1}}));
}

TEST_F(SdkTest, TheVariantIsOneWhileTheSdkIsOff) {
  QConfigRepo::Store(Answer(R"({"configs":{"LevelCompleteVariant":2}})"));
  auto* go = GameObject::Create("QuorvelManager");
  auto* q = go->AddComponent<QuorvelManager>();
  // This flag alone does not touch the variant: the stored 2 still comes back. Only isOn forces
  // the answer to 1.
  q->startSdk = false;
  EXPECT_EQ(q->GetLevelCompleteVariant(), 2);
  q->isOn = false;
  EXPECT_EQ(q->GetLevelCompleteVariant(), 1);
}

TEST(ConfigResponseTest, BadAnswersAreRefusedWithAReason) {
  struct Case {
    std::string text, why;
  };
  // Each row pairs an answer with a piece of the expected reason. The last two go past limits: 70
  // arrays inside one another for the depth, and 2u << 20, or 2097152, letters for the size.
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {"not json", "not valid JSON"},
      {R"({"runningAbTesting":5})", "runningAbTesting must be a string"},
      {R"({"abTestingFields":"a"})", "abTestingFields must be an array of strings"},
      {R"({"abTestingFields":[1]})", "abTestingFields must be an array of strings"},
      {R"({"campaignMeta":{"a":"yes"}})", "campaignMeta must be an object of booleans"},
      {R"({"configs":[]})", "configs must be an object"},
      {std::string(70, '[') + std::string(70, ']'), "nested deeper"},
      {R"({"configs":{"a":")" + std::string(2u << 20, 'x') + R"("}})", "bytes"},
  };
  for (const auto& c : cases) {
    std::string why;
    // The message is cut to 60 characters so that a failure on the largest row does not print
    // megabytes.
    EXPECT_FALSE(ConfigResponse::Parse(c.text, &why)) << c.text.substr(0, 60);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // A null experiment name is accepted and means that none is running, whereas the number 5 above
  // is refused. Configuration values may be nested objects.
  auto ok = ConfigResponse::Parse(R"({"runningAbTesting":null,"configs":{"a":{"b":[1]}}})");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->runningAbTesting);
}

TEST_F(SdkTest, AFirstStartWithoutNetworkKeepsTheDefaults) {
  QuorvelSettings s;
  s.experimentURL = "http://127.0.0.1:1";  // nothing listens there
  // Keeps the test short if the connection hangs instead of being refused.
  s.requestTimeoutSeconds = 2;
  QuorvelSettings::Set(s);
  // The failure reaches the caller as an exception and nothing is stored, so the typed reads below
  // fall back to their defaults.
  EXPECT_THROW(QConfigRepo::UpdateFromWeb(), std::exception);
  EXPECT_EQ(QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant, 1);
  EXPECT_FALSE(QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticShouldNotSendLogToServer);
  EXPECT_FALSE(QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticActionLogEnable);
  EXPECT_FALSE(QDataPool::Instance().HasKey(QConfigRepo::kStoreKey));
}

TEST_F(SdkTest, WithoutAWarehouseLogsWaitAndAreStoredAtTheStop) {
  auto& send = LogSendService::Instance();
  // Each record carries its index as the level, which shows later which ones were kept. The index
  // is captured by value because the function may run after the loop has moved on.
  for (int i = 0; i < 102; ++i) send.Submit([i] { return QLogFactory::Funnel("F", "s", 0, i); });
  // Waits until the submitted functions have made their records, so the counts below are settled.
  send.Drain();
  LogCapture log;
  EXPECT_EQ(send.Flush(), 0u) << "no address: nothing is reported as sent";
  EXPECT_TRUE(log.ContainsError("no data-warehouse address"));
  ASSERT_EQ(send.WaitingCount(), 101u) << "the queue holds the last 101";
  // Records 0 to 101 went in and the queue holds 101, so record 0 was dropped and the oldest now
  // has level 1.
  EXPECT_EQ(ParseJsonChecked(send.Waiting().front().data).value()["currentLevel"], 1);
  send.OnGameStop();
  EXPECT_TRUE(log.Contains("Unsent requests Save success : 101 requests"));
  auto stored = QDataPool::Instance().Get(LogSendService::kStoreKey);
  ASSERT_TRUE(stored && stored->is_array());
  // The failed flush took nothing out of the queue, so all 101 records are stored.
  EXPECT_EQ(stored->size(), 101u);
}

TEST(QJsonTextTest, WritesWhatTheJsonWriterWritesAndReplacesBadBytes) {
  // Mixes valid text with broken UTF-8: a lone byte, a surrogate, a value above the Unicode range
  // and a sequence cut short. The last entry gives its length, 12, because building the string
  // from the literal alone would stop at the zero byte.
  const std::string cases[] = {
      "plain",
      "quote \" backslash \\ slash /",
      std::string("controls \n\r\t\b\f \x01 \x1f end"),
      "utf-8 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      "bad \xC3 lone \xFF \xED\xA0\x80 surrogate \xF4\x90\x80\x80 high \xE2\x82 cut",
      std::string("nul \0 inside", 12),
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    std::string written = JsonString(text);
    auto back = ParseJsonChecked(written);
    ASSERT_TRUE(back && back->is_string()) << written;
    // Both texts are decoded before they are compared, so the two writers may escape a character
    // differently as long as it reads back the same.
    EXPECT_EQ(back->get<std::string>(), ParseJsonChecked(DumpJson(Json(text)))->get<std::string>());
  }
}
