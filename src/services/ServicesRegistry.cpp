#include "services/ServicesRegistry.h"

#include "services/LocalizationManager.h"
#include "services/Toast.h"
#include "services/analytics/AppAnalytics.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

void ResetServicesRegistrations() {
  Service<Toast>::Clear();
  Service<LanguageListener>::Clear();
  Service<TestingMode>::Clear();
  Service<AnalyticsDelivery>::Clear();
}

}  // namespace sw
