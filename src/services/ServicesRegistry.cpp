/*
 * Clears four service slots one by one and resets the product analytics and attribution services;
 * a registration added to this layer needs its own line here to be cleared too.
 */
#include "services/ServicesRegistry.h"

#include "services/LocalizationManager.h"
#include "services/Toast.h"
#include "services/analytics/AppAnalytics.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/GameAnalyzer.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

void ResetServicesRegistrations() {
  Service<Toast>::Clear();
  Service<LanguageListener>::Clear();
  Service<TestingMode>::Clear();
  Service<AnalyticsDelivery>::Clear();
  ProductAnalyticsManager::Service().Reset();
  AttributionManager::Service().Reset();
}

}  // namespace sw
