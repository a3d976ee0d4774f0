#pragma once
// The attribution wrapper: in-app events and ad revenue. A scene object of the loading scene that
// survives scene changes; it sends only while `isOn`. The desktop service behind it writes every
// request to <data folder>/attribution.log; its customer user id is the publisher SDK's device id.
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "services/analytics/ServiceLogFile.h"

namespace sw {

class AttributionManager : public Component {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;
  static inline Ref<AttributionManager> instance;
  bool isOn = true;          // scene template
  std::string developerKey;  // deployment value (settings); never logged
  std::string customerUserId;
  bool started = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void LogEvent(const std::string& eventName, const Params& params);
  void LogRevenue(const std::string& adNetwork, const std::string& mediationNetwork, double eventRevenue,
                  const std::string& revenueCurrency, const Params& additionalParameters);

  static ServiceLogFile& Service();
  // Reaches the instance when there is one.
  static void Event(const std::string& eventName, const Params& params = {});
};

}  // namespace sw
