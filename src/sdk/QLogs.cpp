/*
 * Builds the analytics records and the text that carries them. A QLogFactory method logs its
 * arguments, reports negative numbers, lets Make fill the common block, then adds its own members,
 * often with counters kept in QDataPool. DataWrapper::Of dumps a record to text and encodes it
 * once, and BatchText joins the encoded wrappers into an array. The order of counter updates and
 * Make matters, since the common block copies some counters when it is built. Action also relies
 * on in-memory run state, which ResetRun starts afresh.
 */
#include "sdk/QLogs.h"

#include <cmath>
#include <mutex>

#include "platform/formats/Random.h"
#include "sdk/QConfig.h"
#include "sdk/QDataPool.h"
#include "sdk/QJsonText.h"
#include "sdk/QLogger.h"
#include "sdk/QRepos.h"
#include "sdk/QuorvelSettings.h"

namespace sw {
namespace {

// Guards the three run values below, which Action must read and replace as one step.
std::mutex gRunMutex;
std::string gLastAction = "GameStart";
// Zero means no start time is known yet; Action then uses its own record's time.
int64_t gLastActionMs = 0;
std::string gSessionUid;

Json Opt(const std::optional<int>& v) { return v ? Json(*v) : Json(nullptr); }
Json Opt(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// The common block, in wire order. `sortKeys` of the kind add "$" to their own members later.
Json CommonBlock(const std::string& kind, int64_t now, const std::string& uuid) {
  QDeviceInfo d = QDeviceInfoRepo::Get();
  auto& pool = QDataPool::Instance();
  auto running = QConfigRepo::RunningAbTesting();
  // Numbers the records of each kind separately: the first gets 0, the next 1, and so on across
  // restarts once the pool is saved. A stored value that is not an integer starts the count again
  // at 0.
  int64_t apiId = pool.Compute(kind + "app_id",
                               [](bool has, const Json& v) {
                                 return Json(has && v.is_number_integer() ? v.get<int64_t>() + 1 : 0);
                               })
                      .get<int64_t>();
  Json j = Json::object();
  j["uuid"] = uuid;
  j["appVersion$"] = d.appVersion;
  j["abTestingValue$"] = QConfigRepo::AbTestingValue();
  j["abTestingVariable$"] = running ? Json(*running) : Json(nullptr);
  j["accountId$$"] = QPlayerInfoRepo::AccountId();
  j["installVersion$"] = QPlayerInfoRepo::InstallVersion();
  j["installDay$"] = QPlayerInfoRepo::FirstDate();
  j["retentionDay$"] = QPlayerInfoRepo::RetentionDay(now);
  j["deviceId"] = d.deviceId;
  j["gameId"] = d.packageName;
  j["gameName"] = d.productName;
  j["platform"] = d.platform;
  j["level"] = QPlayerInfoRepo::MaxLevel();
  j["sdkVersion"] = QDeviceInfoRepo::kSdkVersion;
  j["clientCreateDate"] = now;
  j["inAppCount"] = 0;
  // Read when the block is built, so a counter that should include the current event has to be
  // raised before Make.
  j["adCount"] = pool.GetInt("Analytic_SDK_Data_Ad_Count", 0);
  j["apiId"] = apiId;
  j["advertisingId"] = d.advertisingId;
  j["idFv"] = d.idFv;
  j["deviceOs"] = d.operatingSystem;
  j["deviceName"] = d.deviceName;
  j["deviceModel"] = d.deviceModel;
  j["screenWidth"] = d.screenWidth;
  j["screenHeight"] = d.screenHeight;
  j["screenDpi"] = d.screenDpi;
  j["deviceGpu"] = d.graphicsName;
  j["deviceCpu"] = d.processorName;
  j["language"] = d.language;
  // These members are present as null, so the record has them even though no value is set here.
  for (const auto& name : ReservedAttributionFields()) j[name] = nullptr;
  return j;
}

// Takes the id and the time once and uses them both in the record and in its common block, so the
// two cannot disagree. Calling it uses up one apiId of the kind.
QRecord Make(const std::string& kind, const std::string& event) {
  QRecord r;
  r.kind = kind;
  r.event = event;
  r.uuid = NewGuid();
  r.clientCreateDate = QClock::NowMs();
  r.data = CommonBlock(kind, r.clientCreateDate, r.uuid);
  return r;
}

// The creation arguments as one line: "QLevelLog : [ 3 | normal | null | ]".
void LogArguments(const std::string& kind, const std::vector<std::optional<std::string>>& args) {
  std::string line = kind + " : [ ";
  for (const auto& a : args) line += (a ? *a : "null") + " | ";
  line += "]";
  QLogger::Analytics().Log(line);
}

// Reports a negative value but does not stop or correct it: the caller still builds the record
// with the number as given.
template <class N>
void CheckNonNegative(const std::string& kind, const char* field, N value) {
  if (value < 0)
    QLogger::Analytics().LogError(std::string("Dwh Log invalid field: the value of field ") + field + " of " +
                                  kind + " must be non-negative, input value '" + std::to_string(value) +
                                  "'");
}

// Uses the JSON number form, so 12.5 prints as "12.5" and not as the "12.500000" of
// std::to_string.
std::string Num(double v) {
  Json j = v;
  return j.dump();
}

// Cuts toward zero: 59.9 gives 59.
int64_t WholeSeconds(double seconds) { return static_cast<int64_t>(std::trunc(seconds)); }

// Adds to a stored counter in one locked step and returns the new total. A missing or non-integer
// value counts as 0, and adding 0 reads the total while making sure the key exists.
int64_t AddTo(const std::string& key, int64_t add) {
  return QDataPool::Instance()
      .Compute(key,
               [add](bool has, const Json& v) {
                 return Json((has && v.is_number_integer() ? v.get<int64_t>() : 0) + add);
               })
      .get<int64_t>();
}

}  // namespace

// Gives 25 names, attributionA1 to attributionA16 and then attributionB1 to attributionB9, built
// on the first call and shared after that.
const std::vector<std::string>& ReservedAttributionFields() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 1; i <= 16; ++i) n.push_back("attributionA" + std::to_string(i));
    for (int i = 1; i <= 9; ++i) n.push_back("attributionB" + std::to_string(i));
    return n;
  }();
  return names;
}

DataWrapper DataWrapper::Of(const QRecord& record) {
  QDeviceInfo d = QDeviceInfoRepo::Get();
  DataWrapper w;
  w.data = DumpJson(record.data);
  // The send time is the record's creation time, not the moment the wrapper is made or sent.
  w.clientSendTime = record.clientCreateDate;
  w.event = record.event;
  w.packageName = d.packageName;
  w.platform = d.platform;
  w.uuid = record.uuid;
  // Must come last, because it encodes the fields set above.
  w.Encode();
  return w;
}

// Keeps the wrapper's text as a quoted JSON string, ready to be copied into a batch. A field
// changed afterwards does not show in the batch until this runs again.
void DataWrapper::Encode() { element_ = JsonString(ToText()); }

std::string DataWrapper::ToText() const {
  // Written by hand: this runs for every log of every batch (DumpJson of the same object is several
  // times slower). The member order is the one ToJson gives.
  std::string out;
  // An estimate that spares most regrowth: an eighth more for escaped characters, and 160 bytes
  // for the other members. Longer text still fits, as the string grows.
  out.reserve(data.size() + data.size() / 8 + 160);
  out += "{\"data\":";
  AppendJsonString(out, data);
  out += ",\"clientSendTime\":";
  out += std::to_string(clientSendTime);
  out += ",\"event\":";
  AppendJsonString(out, event);
  out += ",\"packageName\":";
  AppendJsonString(out, packageName);
  out += ",\"platform\":";
  AppendJsonString(out, platform);
  out += '}';
  return out;
}

Json DataWrapper::ToJson() const {
  return Json{{"data", data},
              {"clientSendTime", clientSendTime},
              {"event", event},
              {"packageName", packageName},
              {"platform", platform}};
}

// Rebuilds a wrapper from its JSON form, giving nullopt when a member is missing or has the wrong
// type.
std::optional<DataWrapper> DataWrapper::FromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  for (const char* name : {"data", "event", "packageName", "platform"})
    if (!j.contains(name) || !j[name].is_string()) return std::nullopt;
  if (!j.contains("clientSendTime") || !j["clientSendTime"].is_number_integer()) return std::nullopt;
  DataWrapper w;
  w.data = j["data"].get<std::string>();
  w.clientSendTime = j["clientSendTime"].get<int64_t>();
  w.event = j["event"].get<std::string>();
  w.packageName = j["packageName"].get<std::string>();
  w.platform = j["platform"].get<std::string>();
  // The uuid is not a member of the wrapper's JSON, so it is recovered from the record inside
  // data; a record without a text uuid is refused.
  auto record = ParseJsonChecked(w.data);
  if (!record || !record->is_object() || !record->contains("uuid") || !(*record)["uuid"].is_string())
    return std::nullopt;
  w.uuid = (*record)["uuid"].get<std::string>();
  w.Encode();
  return w;
}

std::string BatchText(const std::vector<DataWrapper>& wrappers) {
  // Two brackets and one byte per wrapper for commas, one more than needed: three elements of 100
  // bytes reserve 305 and use 304. No wrappers give "[]".
  size_t size = 2 + wrappers.size();
  for (const auto& w : wrappers) size += w.BatchElement().size();
  std::string out;
  out.reserve(size);
  out += '[';
  for (size_t i = 0; i < wrappers.size(); ++i) {
    if (i) out += ',';
    // A wrapper that was never encoded is encoded here for this batch, without storing the result.
    out += wrappers[i].BatchElement().empty() ? JsonString(wrappers[i].ToText()) : wrappers[i].BatchElement();
  }
  out += ']';
  return out;
}

QRecord QLogFactory::Level(int currentLevel, const std::string& difficulty, LevelStatus status,
                           double durationSeconds, std::optional<int> wave) {
  const std::string kind = "QLevelLog";
  // Logged before the status is adjusted below, so this line shows the status the caller passed.
  LogArguments(kind, {std::to_string(currentLevel), difficulty, std::to_string(static_cast<int>(status)),
                      Num(durationSeconds), wave ? std::optional(std::to_string(*wave)) : std::nullopt});
  CheckNonNegative(kind, "currentLevel", currentLevel);
  CheckNonNegative(kind, "duration", durationSeconds);
  QRecord r = Make(kind, "q_sdk_level_data");
  auto& pool = QDataPool::Instance();
  // Level and difficulty together make the key, so passing level 3 on "normal" does not count as
  // passing it on "hard".
  std::string levelId = std::to_string(currentLevel) + "_Difficulty_" + difficulty;
  // On a fresh pool, a fail, a pass and another fail of one level are sent as Fail, Pass and
  // ReplayFail, with failCount 1, 1, 2 and playCount 1, 2, 3.
  if (pool.HasKey("HasPassedLevel_" + levelId)) {
    if (status == LevelStatus::Fail) status = LevelStatus::ReplayFail;
    if (status == LevelStatus::Pass) status = LevelStatus::ReplayPass;
  } else if (status == LevelStatus::Pass) {
    pool.Set("HasPassedLevel_" + levelId, r.clientCreateDate);
    QPlayerInfoRepo::RaiseMaxLevel(currentLevel);
    // Make copied the maximum level before it was raised, so the member is written again to cover
    // this pass.
    r.data["level"] = QPlayerInfoRepo::MaxLevel();
  }
  bool failed = status == LevelStatus::Fail || status == LevelStatus::ReplayFail;
  // Adding 0 after a pass leaves the count alone but still returns it for the record.
  int64_t failCount = AddTo("Fail_Count_Level_" + levelId, failed ? 1 : 0);
  int64_t playCount = AddTo("Play_Count_Level_" + levelId, 1);
  r.data["currentLevel$"] = currentLevel;
  r.data["difficulty$"] = difficulty;
  r.data["status$"] = static_cast<int>(status);
  r.data["duration"] = WholeSeconds(durationSeconds);
  r.data["wave"] = Opt(wave);
  r.data["failCount"] = failCount;
  r.data["playCount"] = playCount;
  return r;
}

QRecord QLogFactory::Resource(FlowType flowType, const std::string& itemType, const std::string& currency,
                              const std::string& itemId, int64_t amount, std::optional<int> currentLevel) {
  const std::string kind = "QResourceLog";
  LogArguments(
      kind, {std::to_string(static_cast<int>(flowType)), itemType, currency, itemId, std::to_string(amount),
             currentLevel ? std::optional(std::to_string(*currentLevel)) : std::nullopt});
  CheckNonNegative(kind, "amount", amount);
  QRecord r = Make(kind, "q_sdk_resource_data");
  r.data["flowType$"] = static_cast<int>(flowType);
  r.data["itemType$"] = itemType;
  r.data["currency$"] = currency;
  r.data["itemId"] = itemId;
  r.data["amount"] = amount;
  r.data["currentLevel"] = Opt(currentLevel);
  return r;
}

QRecord QLogFactory::Session(const std::string& gameMode, double sessionSeconds, int currentLevel) {
  const std::string kind = "QSessionLog";
  LogArguments(kind, {gameMode, Num(sessionSeconds), std::to_string(currentLevel)});
  CheckNonNegative(kind, "sessionTime", sessionSeconds);
  CheckNonNegative(kind, "currentLevel", currentLevel);
  QRecord r = Make(kind, "q_sdk_session_data");
  int64_t seconds = WholeSeconds(sessionSeconds);
  r.data["gameMode$"] = gameMode;
  r.data["sessionId"] = QPlayerInfoRepo::SessionCount();
  r.data["sessionTime"] = seconds;
  r.data["currentLevel"] = currentLevel;
  // Sums whole seconds per game mode, with fractions already cut: sessions of 59.9 and 30.5
  // seconds give totals of 59 and then 89.
  r.data["modeTotalTime"] = AddTo("Session_Total_" + gameMode, seconds);
  return r;
}

QRecord QLogFactory::Property(const std::string& pName, const std::string& pValue, int priority,
                              int currentLevel) {
  const std::string kind = "QPropertyLog";
  LogArguments(kind, {pName, pValue, std::to_string(priority), std::to_string(currentLevel)});
  CheckNonNegative(kind, "priority", priority);
  CheckNonNegative(kind, "currentLevel", currentLevel);
  QRecord r = Make(kind, "q_sdk_property_data");
  r.data["pName$"] = pName;
  r.data["pValue$"] = pValue;
  r.data["priority"] = priority;
  r.data["currentLevel"] = currentLevel;
  return r;
}

QRecord QLogFactory::Funnel(const std::string& funnelName, const std::string& action, int priority,
                            int currentLevel) {
  const std::string kind = "QFunnelLog";
  LogArguments(kind, {funnelName, action, std::to_string(priority), std::to_string(currentLevel)});
  CheckNonNegative(kind, "priority", priority);
  CheckNonNegative(kind, "currentLevel", currentLevel);
  QRecord r = Make(kind, "q_sdk_funnel_data");
  auto& pool = QDataPool::Instance();
  std::string stepKey = "Funnel_Step_" + funnelName + "_";
  // Step 2 expects the stored key of step 1. A gap is logged as an error, yet the record is still
  // made and the step stored; step 0 has nothing before it to check.
  if (priority > 0 && !pool.HasKey(stepKey + std::to_string(priority - 1)))
    QLogger::Analytics().LogError("Dwh Log invalid logic : Funnel " + funnelName +
                                  " not created in order in this device instance");
  // Keeps the time the step was first reached; repeating the step does not move it.
  pool.ComputeIfAbsent(stepKey + std::to_string(priority), [&] { return Json(r.clientCreateDate); });
  std::string day = QPlayerInfoRepo::DateOf(r.clientCreateDate);
  // The first step 0 fixes the funnel's day. If it ran on Monday, a step 1 on Wednesday still
  // reports Monday as funnelDay$.
  if (priority == 0) pool.ComputeIfAbsent("Funnel_Day_" + funnelName, [&] { return Json(day); });
  r.data["funnelName$"] = funnelName;
  // Falls back to this record's own day when no step 0 has been stored.
  r.data["funnelDay$"] = pool.GetText("Funnel_Day_" + funnelName, day);
  r.data["priority$"] = priority;
  r.data["action"] = action;
  r.data["currentLevel"] = currentLevel;
  return r;
}

QRecord QLogFactory::Ad(AdType type, const std::string& adWhere, int currentLevel,
                        const std::string& adPrecision, const std::string& adCountry,
                        const std::string& adNetwork, const std::string& adMediation, double adRev,
                        std::optional<double> adLtv) {
  const std::string kind = "QAdLog";
  LogArguments(kind, {std::to_string(static_cast<int>(type)), adWhere, std::to_string(currentLevel),
                      adPrecision, adCountry, adNetwork, adMediation, Num(adRev),
                      adLtv ? std::optional(Num(*adLtv)) : std::nullopt});
  CheckNonNegative(kind, "currentLevel", currentLevel);
  CheckNonNegative(kind, "adRev", adRev);
  if (adLtv) {
    CheckNonNegative(kind, "adLtv", *adLtv);
    QPlayerInfoRepo::SetAdLtv(*adLtv);
  }
  // Counters are raised before Make, so the adCount in the common block includes this ad: the
  // third interstitial or reward ad reports 3. Other types raise their own type count but leave
  // adCount as it was.
  int64_t typeCount = AddTo("Ad_Type_Count_" + std::to_string(static_cast<int>(type)), 1);
  if (type == AdType::Interstitial || type == AdType::Reward) {
    AddTo("Analytic_SDK_Data_Ad_Count", 1);
    AddTo(type == AdType::Interstitial ? "Analytic_SDK_Data_Inter_Count" : "Analytic_SDK_Data_Reward_Count",
          1);
  }
  QRecord r = Make(kind, "q_sdk_ads_data");
  r.data["type$"] = static_cast<int>(type);
  r.data["adWhere$"] = adWhere;
  r.data["currentLevel"] = currentLevel;
  r.data["adPrecision"] = adPrecision;
  r.data["adCountry"] = adCountry;
  r.data["adNetwork"] = adNetwork;
  r.data["adMediation"] = adMediation;
  r.data["adRev"] = adRev;
  r.data["typeCount"] = typeCount;
  r.data["adLtv"] = Opt(adLtv);
  return r;
}

QRecord QLogFactory::Action(const std::string& to) {
  const std::string kind = "QActionLog";
  LogArguments(kind, {to});
  QRecord r = Make(kind, "q_sdk_action_data");
  // Held to the end, so two threads cannot both leave from the same last action; each record's
  // aFrom$ is the aTo$ of the one handled before it.
  std::lock_guard lock(gRunMutex);
  // Made on the first action after a start or reset, then shared by the actions that follow.
  if (gSessionUid.empty()) gSessionUid = NewGuid();
  if (gLastActionMs == 0) gLastActionMs = r.clientCreateDate;  // the session start
  r.data["aFrom$"] = gLastAction;
  r.data["aTo$"] = to;
  // Milliseconds to whole seconds by integer division: 2500 ms gives 2. The first action without a
  // known start gives 0.
  r.data["aTime"] = (r.clientCreateDate - gLastActionMs) / 1000;
  r.data["sessionId"] = QPlayerInfoRepo::SessionCount();
  r.data["sessionUid"] = gSessionUid;
  gLastAction = to;
  gLastActionMs = r.clientCreateDate;
  return r;
}

QRecord QLogFactory::Retention(int day, const std::string& localDate) {
  const std::string kind = "QRetentionLog";
  LogArguments(kind, {std::to_string(day), localDate});
  CheckNonNegative(kind, "day", day);
  QRecord r = Make(kind, "q_sdk_retention_data");
  r.data["day"] = day;
  r.data["localDate"] = localDate;
  return r;
}

void QLogFactory::ResetRun() {
  std::lock_guard lock(gRunMutex);
  gLastAction = "GameStart";
  // The next action is timed from this reset, with "GameStart" as its origin and a new sessionUid.
  gLastActionMs = QClock::NowMs();
  gSessionUid.clear();
}

}  // namespace sw
