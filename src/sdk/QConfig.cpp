/*
 * Fetches the experiment configuration from the web service, checks it and keeps it in the data
 * pool, from which the accessors read it. Each accessor parses the stored answer afresh, so it
 * reflects the latest Store and works from the previous session's answer if the pool still has it.
 * UpdateFromWeb sends the device, the player and the previous answer's state, and replaces the
 * stored answer only after the new one has parsed completely. It then raises OnUpdateFromNet
 * through QThreadService. The From functions turn loosely typed JSON entries into typed settings,
 * keeping defaults for missing names.
 */
#include "sdk/QConfig.h"

#include <sstream>

#include "platform/formats/Random.h"
#include "sdk/QActions.h"
#include "sdk/QDataPool.h"
#include "sdk/QLogger.h"
#include "sdk/QRepos.h"
#include "sdk/QThreadService.h"
#include "sdk/QuorvelSettings.h"

namespace sw {
namespace {
constexpr size_t kMaxEntries = 10000;
std::mutex gConfigMutex;  // storing an answer and emptying the cache happen together

// Gives nullopt both when nothing is stored and when the stored value does not parse; the second
// case also leaves a warning. Callers treat the two alike, as no answer.
std::optional<ConfigResponse> FromStored() {
  auto stored = QDataPool::Instance().Get(QConfigRepo::kStoreKey);
  if (!stored) return std::nullopt;
  // The pool may hold the answer as JSON or as a string containing JSON. Both become text, so the
  // same checks in Parse apply to either.
  std::string text = stored->is_string() ? stored->get<std::string>() : DumpJson(*stored);
  std::string why;
  auto answer = ConfigResponse::Parse(text, &why);
  if (!answer)
    QDataPool::Instance().WarnWrongType(QConfigRepo::kStoreKey, *stored, "an experiment answer (" + why + ")",
                                        "no answer");
  return answer;
}

// Accepts the loose forms a remote value may take: true, a nonzero integer such as 2, or "TRUE" in
// whatever case. Other values, such as 1.5 or "yes", give the fallback.
bool AsBool(const Json& v, bool fallback) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>() != 0;
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
  }
  return fallback;
}

int AsInt(const Json& v, int fallback) {
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    // A number outside int gives the fallback instead of being cut down: 3000000000 is above
    // INT32_MAX.
    return n < INT32_MIN || n > INT32_MAX ? fallback : static_cast<int>(n);
  }
  if (v.is_string()) {
    try {
      size_t used = 0;
      int n = std::stoi(v.get<std::string>(), &used);
      // std::stoi stops at the first character it cannot use, so the whole length must be
      // consumed: "12" gives 12, but "12abc" uses 2 of 5 characters and gives the fallback.
      return used == v.get<std::string>().size() ? n : fallback;
    } catch (...) {
      return fallback;
    }
  }
  return fallback;
}

std::string AsText(const Json& v) { return v.is_null() ? std::string() : QConfigRepo::ValueText(v); }

// A value that cannot be read as a boolean leaves the field as it was, so the default set by the
// struct survives.
void ReadBool(const Json& e, const char* name, bool& field) {
  if (e.is_object() && e.contains(name)) field = AsBool(e[name], field);
}
// Unlike ReadBool, a present value always replaces the default: null makes the field empty, and a
// number becomes its JSON text.
void ReadText(const Json& e, const char* name, std::string& field) {
  if (e.is_object() && e.contains(name)) field = AsText(e[name]);
}
}  // namespace

// All or nothing: the first field of a wrong type rejects the whole answer, so callers do not see
// a half-filled one. Missing and null fields keep their defaults, and unknown names are ignored.
// The reason is written only on failure, and error may be null.
std::optional<ConfigResponse> ConfigResponse::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ConfigResponse> {
    if (error) *error = why;
    return std::nullopt;
  };
  JsonLimits limits;
  limits.maxBytes = 1u << 20;
  std::string reason;
  auto j = ParseJsonChecked(text, &reason, limits);
  if (!j) return fail(reason);
  if (!j->is_object()) return fail("the answer is not a JSON object");
  ConfigResponse r;
  if (auto it = j->find("runningAbTesting"); it != j->end() && !it->is_null()) {
    if (!it->is_string()) return fail("runningAbTesting must be a string");
    r.runningAbTesting = it->get<std::string>();
  }
  if (auto it = j->find("abTestingFields"); it != j->end() && !it->is_null()) {
    // The count is checked before anything is copied; 10000 entries pass and 10001 are refused.
    if (!it->is_array() || it->size() > kMaxEntries)
      return fail("abTestingFields must be an array of strings");
    for (const auto& f : *it) {
      if (!f.is_string()) return fail("abTestingFields must be an array of strings");
      r.abTestingFields.push_back(f.get<std::string>());
    }
  }
  if (auto it = j->find("campaignMeta"); it != j->end() && !it->is_null()) {
    if (!it->is_object() || it->size() > kMaxEntries)
      return fail("campaignMeta must be an object of booleans");
    for (const auto& [k, v] : it->items()) {
      // Strict, unlike AsBool: a 1 or "true" here refuses the whole answer.
      if (!v.is_boolean()) return fail("campaignMeta must be an object of booleans");
      r.campaignMeta[k] = v.get<bool>();
    }
  }
  if (auto it = j->find("configs"); it != j->end() && !it->is_null()) {
    if (!it->is_object() || it->size() > kMaxEntries) return fail("configs must be an object");
    // The values inside are kept with whatever type they came in; conversion waits until a typed
    // config reads them.
    r.configs = *it;
  }
  return r;
}

// Writes the names Parse reads, so a stored answer can be read back. A missing experiment becomes
// null, which Parse takes as absent again.
Json ConfigResponse::ToJson() const {
  return Json{{"runningAbTesting", runningAbTesting ? Json(*runningAbTesting) : Json(nullptr)},
              {"abTestingFields", abTestingFields},
              {"campaignMeta", campaignMeta},
              {"configs", configs}};
}

// A string comes out without JSON quotes, while other types keep their JSON form.
std::string QConfigRepo::ValueText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // JSON's own number and boolean forms are culture-free ("1.5", "true").
  return DumpJson(v);
}

std::optional<std::string> QConfigRepo::RunningAbTesting() {
  auto r = FromStored();
  // An empty result covers both no stored answer and an answer that names no experiment.
  return r ? r->runningAbTesting : std::nullopt;
}

Json QConfigRepo::Configs() {
  auto r = FromStored();
  return r ? r->configs : Json::object();
}

// Picks the configs that are under test. With abTestingFields [a, b] and configs {a: 1, c: 2} the
// result is {a: 1}; b is skipped because it has no value.
Json QConfigRepo::TestingConfigs() {
  Json out = Json::object();
  auto r = FromStored();
  if (!r) return out;
  for (const auto& f : r->abTestingFields)
    if (r->configs.contains(f)) out[f] = r->configs[f];
  return out;
}

// The other half of the split made by TestingConfigs: in the same example this gives {c: 2}.
Json QConfigRepo::NonTestConfigs() {
  Json out = Json::object();
  auto r = FromStored();
  if (!r) return out;
  for (const auto& [k, v] : r->configs.items())
    if (std::find(r->abTestingFields.begin(), r->abTestingFields.end(), k) == r->abTestingFields.end())
      out[k] = v;
  return out;
}

Json QConfigRepo::CampaignMeta() {
  auto r = FromStored();
  return r ? Json(r->campaignMeta) : Json::object();
}

// Joins the tested values into one text: a = 2 and b = "red" give "a:2_b:red". The text is empty
// when no test applies.
std::string QConfigRepo::AbTestingValue() {
  std::string out;
  // Held in a named variable because items() refers to the object, and a temporary would be gone
  // before the loop ran.
  const Json testing = TestingConfigs();
  for (const auto& [k, v] : testing.items()) {
    if (!out.empty()) out += "_";
    out += k + ":" + ValueText(v);
  }
  return out;
}

void QConfigRepo::Store(const ConfigResponse& answer) {
  std::lock_guard lock(gConfigMutex);
  // The new answer goes in before the cache is emptied. In the other order, a reader could refill
  // the cache from the old answer in between, and it would stay there.
  QDataPool::Instance().Set(kStoreKey, answer.ToJson());
  QuorvelConfig::ClearCache();
}

Json QConfigRepo::BuildRequest(int64_t nowMs) {
  QDeviceInfo d = QDeviceInfoRepo::Get();
  auto& pool = QDataPool::Instance();
  auto running = RunningAbTesting();
  Json props = Json::object();
  props["platform"] = d.platform;
  props["appversion"] = d.appVersion;
  props["deviceId"] = d.deviceId;
  props["deviceName"] = d.deviceName;
  props["deviceOs"] = d.operatingSystem;
  props["firstLogin"] = QPlayerInfoRepo::CreateDateMs();
  props["installVersion"] = QPlayerInfoRepo::InstallVersion();
  props["accountId"] = QPlayerInfoRepo::AccountId();
  props["level"] = QPlayerInfoRepo::MaxLevel();
  auto ltv = QPlayerInfoRepo::AdLtv();
  // An unknown value is sent as null, which keeps it distinct from a real zero.
  props["adLtv"] = ltv ? Json(*ltv) : Json(nullptr);
  props["interAdCount"] = pool.GetInt("Analytic_SDK_Data_Inter_Count", 0);
  props["rewardAdCount"] = pool.GetInt("Analytic_SDK_Data_Reward_Count", 0);
  props["inAppCount"] = 0;
  props["inAppMax"] = 0;
  props["inAppTotal"] = 0;
  props["inAppCurrency"] = nullptr;
  props["retentionDay"] = QPlayerInfoRepo::RetentionDay(nowMs);
  const Json selfDefined = QPlayerInfoRepo::SelfDefinedProperties();
  // Added last, so a self-defined property replaces a built-in one of the same name, for instance
  // "level".
  for (const auto& [k, v] : selfDefined.items()) props[k] = v;
  return Json{{"runningAbTesting", running ? Json(*running) : Json(nullptr)},
              {"packageName", d.packageName},
              {"abTestingConfigs", TestingConfigs()},
              {"campaignMeta", CampaignMeta()},
              {"properties", props}};
}

// Blocks the calling thread until the service answers, so it belongs on a background thread, as
// Init does it. Each failure is thrown, and one before Store leaves the previous answer in use.
void QConfigRepo::UpdateFromWeb() {
  // One copy of the settings serves the whole call, so the address and the timeout belong
  // together.
  QuorvelSettings s = QuorvelSettings::Current();
  if (s.experimentURL.empty()) throw std::runtime_error("no experiment service address is set");
  std::string body = DumpJson(BuildRequest(QClock::NowMs()));
  QLogger::Config().Log("Config request: " + body);
  QHttpRequest request(HttpMethod::Post,
                       s.experimentURL + "/kapigateway/abtestingservice/sdk-request/get-config", body,
                       {{"Content-Type", "application/json"}}, s.requestTimeoutSeconds);
  request.Invoke();
  // Invoke does not throw, so without this line a failed request would go on as an empty answer
  // and its real cause would be lost.
  if (auto e = request.Exception()) std::rethrow_exception(e);
  std::string answer = request.Result().value_or("");
  QLogger::Config().Log("Config answer: " + answer);
  std::string why;
  auto parsed = ConfigResponse::Parse(answer, &why);
  if (!parsed) throw std::runtime_error("unreadable experiment answer: " + why);
  Store(*parsed);
  // Raised after Store, so a handler that asks for configs gets the new ones. An exception in a
  // handler goes to the log, not to this caller.
  QThreadService::Invoke(
      [] { OnUpdateFromNet().Raise([](std::exception_ptr e) { QLogger::Config().LogException(e); }); });
}

QEvent<>& QConfigRepo::OnUpdateFromNet() {
  static QEvent<> e;
  return e;
}

// A missing or unreadable variant keeps the default declared in the struct.
AbTestingConfig AbTestingConfig::From(const Json& e) {
  AbTestingConfig c;
  if (e.is_object() && e.contains("LevelCompleteVariant"))
    c.LevelCompleteVariant = AsInt(e["LevelCompleteVariant"], c.LevelCompleteVariant);
  return c;
}

AnalyticConfig AnalyticConfig::From(const Json& e) {
  AnalyticConfig c;
  ReadBool(e, "qCoreAnalyticShouldNotSendLogToServer", c.qCoreAnalyticShouldNotSendLogToServer);
  ReadBool(e, "qCoreAnalyticActionLogEnable", c.qCoreAnalyticActionLogEnable);
  return c;
}

ForceUpdateConfig ForceUpdateConfig::From(const Json& e) {
  ForceUpdateConfig c;
  ReadText(e, "f_core_popupUpdate_url_store_android", c.f_core_popupUpdate_url_store_android);
  ReadText(e, "f_core_popupUpdate_url_store_ios", c.f_core_popupUpdate_url_store_ios);
  ReadText(e, "f_core_popupUpdate_minVersion_android", c.f_core_popupUpdate_minVersion_android);
  ReadText(e, "f_core_popupUpdate_minVersion_ios", c.f_core_popupUpdate_minVersion_ios);
  ReadText(e, "f_core_popupUpdate_targetVersion_android", c.f_core_popupUpdate_targetVersion_android);
  ReadText(e, "f_core_popupUpdate_targetVersion_ios", c.f_core_popupUpdate_targetVersion_ios);
  return c;
}

std::mutex& QuorvelConfig::Mutex() {
  static std::mutex m;
  return m;
}

// Maps each config type to its object. A shared_ptr<void> made from a typed shared_ptr remembers
// the real deleter, so erasing an entry destroys the object correctly.
std::map<std::type_index, std::shared_ptr<void>>& QuorvelConfig::Cache() {
  static std::map<std::type_index, std::shared_ptr<void>> cache;
  return cache;
}

// The request blocks, so it runs on a background thread while this routine checks Done once a
// frame instead of calling WaitDone, which would stall the frames. Both sides share ownership of
// the action. A failure is only logged and Init still finishes, leaving the stored answer as it
// was.
Routine QConfigInit::Init() {
  auto action = std::make_shared<UnitAction<bool>>([] {
    QConfigRepo::UpdateFromWeb();
    return true;
  });
  QBackground::Run(action);
  while (!action->Done()) co_await NextFrame{};
  if (auto e = action->Exception())
    QLogger::Config().LogWarning("Experiment configuration not updated: " + QLogger::MessageOf(e));
}

}  // namespace sw
