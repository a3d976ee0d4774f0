/*
 * Turns each call into a QuorvelLog with all values as text and appends it to the in-memory list,
 * which nothing here trims. A call made while isOn is false leaves no record.
 */
#include "services/analytics/QuorvelManager.h"

#include "platform/Scene.h"

namespace sw {

void QuorvelManager::Awake() { ClaimSingleInstance(this, instance); }

void QuorvelManager::QuorvelResourceLog(FlowType flowType, const std::string& itemType,
                                        const std::string& currency, const std::string& itemId,
                                        int64_t amount, int /*currentLevel*/) {
  if (!isOn) return;
  // The amount is written as passed, sign included; the direction of the flow is told by flowType
  // alone.
  logs.push_back({"resource",
                  {{"flowType", flowType == FlowType::Source ? "Source" : "Sink"},
                   {"itemType", itemType},
                   {"currency", currency},
                   {"itemId", itemId},
                   {"amount", std::to_string(amount)}}});
}

void QuorvelManager::QuorvelLevelLog(int level, const std::string& difficulty, QuorvelLevelStatus status,
                                     int seconds, int wave) {
  if (!isOn) return;
  logs.push_back({"level",
                  {{"level", std::to_string(level)},
                   {"difficulty", difficulty},
                   {"status", status == QuorvelLevelStatus::Complete ? "complete" : "fail"},
                   {"duration", std::to_string(seconds)},
                   {"wave", std::to_string(wave)}}});
}

void QuorvelManager::QuorvelSessionLog(const std::string& gameMode, double seconds, int level) {
  if (!isOn) return;
  // std::to_string writes a double with six decimals, so a session of 12.5 seconds is stored as
  // "12.500000", unlike the whole seconds of a level log.
  logs.push_back(
      {"session",
       {{"gameMode", gameMode}, {"duration", std::to_string(seconds)}, {"level", std::to_string(level)}}});
}

}  // namespace sw
