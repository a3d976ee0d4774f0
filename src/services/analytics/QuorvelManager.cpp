#include "services/analytics/QuorvelManager.h"

#include "platform/Scene.h"

namespace sw {

void QuorvelManager::Awake() { ClaimSingleInstance(this, instance); }

void QuorvelManager::QuorvelResourceLog(FlowType flowType, const std::string& itemType,
                                        const std::string& currency, const std::string& itemId,
                                        int64_t amount, int /*currentLevel*/) {
  if (!isOn) return;
  logs.push_back({"resource",
                  {{"flowType", flowType == FlowType::Source ? "Source" : "Sink"},
                   {"itemType", itemType},
                   {"currency", currency},
                   {"itemId", itemId},
                   {"amount", std::to_string(amount)}}});
}

}  // namespace sw
