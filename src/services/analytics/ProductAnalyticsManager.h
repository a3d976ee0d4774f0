#pragma once
// The product-analytics wrapper: custom events with text parameters and level progression events.
// A scene object of the loading scene that survives scene changes. Its gate opens once, when the
// object starts in live mode (testing mode keeps it closed for the run); closed, every call is
// dropped. Names and parameters pass on unchanged, blanks included. The desktop service behind it
// writes each event to <data folder>/product_analytics.log.
#include <map>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "services/analytics/ServiceLogFile.h"

namespace sw {

enum class LevelEnvironment { MainLevel = 0 };

class ProductAnalyticsManager : public Component {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;  // in the order given
  static inline Ref<ProductAnalyticsManager> instance;
  bool init = false;  // the SDK has been started

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void CustomEvent(const std::string& eventName, const Params& params);
  void CustomEvent(const std::string& eventName, const std::string& value);
  void CustomEvent(const std::string& eventName);
  void LevelCustomEvent(const std::string& eventName, const Params& params);
  void StartLevel(LevelEnvironment environment, const std::string& levelNumber);
  void LevelFailed(LevelEnvironment environment, const std::string& levelNumber);
  void LevelCompletd(LevelEnvironment environment, const std::string& levelNumber);

  bool IsGateOpen() const;
  // The service's record (what passed the gate), for tests and the headless driver.
  static ServiceLogFile& Service();

  // Callers that may run without the wrapper: each reaches the instance when there is one.
  static void Custom(const std::string& eventName, const Params& params = {});
  static void LevelCustom(const std::string& eventName, const Params& params);
  static void Progression(const char* kind, const std::string& levelNumber);  // "started", ...

 private:
  void Send(const char* type, const std::string& eventName, Json params);
};

}  // namespace sw
