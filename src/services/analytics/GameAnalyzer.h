#pragma once
// The game's analytics facade: every game event goes through here to the app-analytics service.
// It is the seam the publisher-SDK work extends (product analytics and attribution wrappers).
//
// Event names lose every blank before they are sent ("level start" arrives as "levelstart"). While
// remote configuration runs in testing mode nothing is sent at all.
#include <functional>
#include <string>
#include <vector>

#include "platform/Service.h"
#include "services/analytics/AppAnalytics.h"

namespace sw {

// Whether this run is in testing mode, as remote configuration answers it (content's
// RemoteConfigManager registers itself: Service<TestingMode>); none registered means live.
class TestingMode {
 public:
  virtual ~TestingMode() = default;
  virtual bool IsTestingMode() const = 0;
  static bool IsOn();  // the registered answer; false with none (a failing answer reads live)
};

class GameAnalyzer {
 public:
  // Name only; an error of the service is swallowed.
  static void LogTheEvent(const std::string& eventName);
  // Name with typed parameters, in order; errors of the service reach the caller.
  static void LogTheEvent(const std::string& eventName, const std::vector<Parameter>& parameters);
  // Name with one text parameter; errors of the service reach the caller.
  static void LogTheEvent(const std::string& eventName, const std::string& key, const std::string& value);

  // The name as it is sent: every blank removed.
  static std::string WithoutBlanks(const std::string& name);
  static bool IsGateOpen();  // false in testing mode
};

}  // namespace sw
