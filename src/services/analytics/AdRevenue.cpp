/*
 * Fans one paid impression out to up to three sinks, in order: the analytics event, the
 * attribution revenue record and the publisher SDK's ad log. The last two are skipped when their
 * instance does not exist.
 */
#include "services/analytics/AdRevenue.h"

#include "sdk/QuorvelManager.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

void AdRevenue::Report(const AdImpression& i, int currentLevel) {
  GameAnalyzer::LogTheEvent("ad_impression",
                            {Parameter("ad_platform", kPlatformName), Parameter("ad_source", i.adNetwork),
                             Parameter("ad_unit_name", i.instanceName), Parameter("ad_format", i.adUnit),
                             Parameter("currency", "USD"), Parameter("value", i.revenue)});
  if (auto* a = AttributionManager::instance.get())
    a->LogRevenue(i.adNetwork, kMediationNetwork, i.revenue, "USD",
                  {{"ad_unit_name", i.instanceName}, {"ad_format", i.adUnit}});
  // Other ad formats stop here; currentLevel, placement, precision, country and lifetimeRevenue
  // reach only this log.
  if (i.adUnit == "rewarded_video")
    if (auto* q = QuorvelManager::instance.get())
      q->QuorvelAdLog(AdType::Reward, i.placement, i.precision, i.country, i.revenue, i.adNetwork,
                      kMediationLabel, currentLevel, i.lifetimeRevenue);
}

}  // namespace sw
