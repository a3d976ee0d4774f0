#pragma once
// Ad revenue of one paid impression, reported to every sink that takes it: the facade's
// "ad_impression", the attribution wrapper's revenue and, for rewarded videos, the publisher SDK's
// ad log of type Reward.
#include <optional>
#include <string>

namespace sw {

struct AdImpression {
  std::string adNetwork;     // the network that served it
  std::string adUnit;        // "rewarded_video", ...
  std::string instanceName;  // the placement instance
  std::string placement;     // where in the game (AdLocation)
  std::string precision;     // how exact the revenue is
  std::string country;
  double revenue = 0;
  std::optional<double> lifetimeRevenue;
};

class AdRevenue {
 public:
  static constexpr const char* kPlatformName = "desktop_mediation";  // the mediation SDK's platform name
  static constexpr const char* kMediationNetwork = "desktop";        // its network code for attribution
  static constexpr const char* kMediationLabel = "dm";               // its short label for the SDK log
  static void Report(const AdImpression& impression, int currentLevel);
};

}  // namespace sw
