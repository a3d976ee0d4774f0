/*
 * Turns custom events and level progress into JSON entries for one service log. The static entry
 * points look up the instance and do nothing without one; the member methods build the parameters
 * and end in Send, which drops the entry while the gate is closed. Awake has to claim the instance
 * before Start runs, because Start opens the gate only for the claimed object.
 */
#include "services/analytics/ProductAnalyticsManager.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

ServiceLogFile& ProductAnalyticsManager::Service() {
  static ServiceLogFile log("product analytics");
  return log;
}

void ProductAnalyticsManager::Awake() { ClaimSingleInstance(this, instance); }

void ProductAnalyticsManager::Start() {
  // An object that is not the claimed instance keeps init false, so calls made on it directly are
  // dropped.
  if (instance.get() != this) return;
  if (TestingMode::IsOn()) return;  // closed for the run
  init = true;
  Debug::LogVerbose("Product analytics started");
}

void ProductAnalyticsManager::OnDestroy() {
  // Only the claimed instance clears the pointer; otherwise destroying a duplicate would cut
  // callers off from the live object.
  if (instance.get() == this) instance = nullptr;
}

// Testing mode switched on after Start closes the gate as well. Switched off later, it does not
// open a gate that Start left closed, since init stays false.
bool ProductAnalyticsManager::IsGateOpen() const { return init && !TestingMode::IsOn(); }

void ProductAnalyticsManager::Send(const char* type, const std::string& eventName, Json params) {
  if (!IsGateOpen()) return;
  Service().Write(Json{{"type", type}, {"event", eventName}, {"parameters", std::move(params)}});
}

namespace {
Json ToJson(const ProductAnalyticsManager::Params& params) {
  // Starting from an object makes empty parameters come out as {} and not null. A repeated key
  // keeps its last value.
  Json o = Json::object();
  for (const auto& [k, v] : params) o[k] = v;
  return o;
}
const char* EnvironmentName(LevelEnvironment) { return "MainLevel"; }
}  // namespace

void ProductAnalyticsManager::CustomEvent(const std::string& eventName, const Params& params) {
  Send("custom", eventName, ToJson(params));
}
void ProductAnalyticsManager::CustomEvent(const std::string& eventName, const std::string& value) {
  Send("custom", eventName, Json{{"value", value}});
}
void ProductAnalyticsManager::CustomEvent(const std::string& eventName) {
  Send("custom", eventName, Json::object());
}
void ProductAnalyticsManager::LevelCustomEvent(const std::string& eventName, const Params& params) {
  Send("custom", eventName, ToJson(params));
}
void ProductAnalyticsManager::StartLevel(LevelEnvironment e, const std::string& n) {
  Send("progression", "started", Json{{"environment", EnvironmentName(e)}, {"level", n}});
}
void ProductAnalyticsManager::LevelFailed(LevelEnvironment e, const std::string& n) {
  Send("progression", "failed", Json{{"environment", EnvironmentName(e)}, {"level", n}});
}
void ProductAnalyticsManager::LevelCompletd(LevelEnvironment e, const std::string& n) {
  Send("progression", "completed", Json{{"environment", EnvironmentName(e)}, {"level", n}});
}

void ProductAnalyticsManager::Custom(const std::string& eventName, const Params& params) {
  if (auto* p = instance.get())
    params.empty() ? p->CustomEvent(eventName) : p->CustomEvent(eventName, params);
}
void ProductAnalyticsManager::LevelCustom(const std::string& eventName, const Params& params) {
  if (auto* p = instance.get()) p->LevelCustomEvent(eventName, params);
}
void ProductAnalyticsManager::Progression(const char* kind, const std::string& levelNumber) {
  auto* p = instance.get();
  if (!p) return;
  // A kind that matches none of the three names sends nothing. It must not be null, since a string
  // is built from it.
  std::string k = kind;
  if (k == "started") p->StartLevel(LevelEnvironment::MainLevel, levelNumber);
  if (k == "failed") p->LevelFailed(LevelEnvironment::MainLevel, levelNumber);
  if (k == "completed") p->LevelCompletd(LevelEnvironment::MainLevel, levelNumber);
}

}  // namespace sw
