/*
 * Writes in-app events and ad revenue as JSON records to one attribution log, each tagged with
 * customerUserId. Awake claims the single instance, Start fills in the id, and the static Event
 * forwards to that instance. Both log methods do nothing while isOn is false.
 */
#include "services/analytics/AttributionManager.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "sdk/QuorvelManager.h"

namespace sw {

ServiceLogFile& AttributionManager::Service() {
  // Built on first use and shared by every instance; the log methods test isOn first, so they
  // never create it while switched off.
  static ServiceLogFile log("attribution");
  return log;
}

void AttributionManager::Awake() { ClaimSingleInstance(this, instance); }

void AttributionManager::Start() {
  // A copy that lost the claim in Awake must not start. Records written before Start carry
  // whatever id the field held until then.
  if (instance.get() != this || !isOn) return;
  // The desktop service answers its own requests at once; the response handlers only log the status.
  customerUserId = QuorvelManager::DeviceId();
  started = true;
  Debug::LogVerbose("Attribution started (ad revenue module on, debug output)");
}

void AttributionManager::OnDestroy() {
  // Only the owner clears the pointer, so destroying a duplicate leaves the live one reachable.
  if (instance.get() == this) instance = nullptr;
}

namespace {
Json ToJson(const AttributionManager::Params& params) {
  Json o = Json::object();
  for (const auto& [k, v] : params) o[k] = v;
  return o;
}
}  // namespace

void AttributionManager::LogEvent(const std::string& eventName, const Params& params) {
  if (!isOn) return;
  if (Service().Write(Json{{"type", "event"},
                           {"event", eventName},
                           {"customerUserId", customerUserId},
                           {"parameters", ToJson(params)}}))
    Debug::LogVerbose("attribution in-app event " + eventName + ": status 200");
}

void AttributionManager::LogRevenue(const std::string& adNetwork, const std::string& mediationNetwork,
                                    double eventRevenue, const std::string& revenueCurrency,
                                    const Params& additionalParameters) {
  if (!isOn) return;
  Service().Write(Json{{"type", "revenue"},
                       {"adNetwork", adNetwork},
                       {"mediationNetwork", mediationNetwork},
                       {"eventRevenue", eventRevenue},
                       {"revenueCurrency", revenueCurrency},
                       {"customerUserId", customerUserId},
                       {"parameters", ToJson(additionalParameters)}});
}

void AttributionManager::Event(const std::string& eventName, const Params& params) {
  // Without an instance the event is dropped silently.
  if (auto* a = instance.get()) a->LogEvent(eventName, params);
}

}  // namespace sw
