#pragma once
// The player's country: the device culture's region, and the IP-geolocation answer the loading
// scene stores at every start.
#include <optional>
#include <string>

#include "content/ApiRecords.h"

namespace sw {

// The geolocation service's answer (IpApiData); nullopt when the text is not a JSON object, is
// larger than any such answer, or names no country.
std::optional<IpApiData> IpApiDataFromJSON(const std::string& text);

class CountryInfoManager {
 public:
  // Two-letter region code of the device culture; "Unknown" when it has none (error logged).
  static std::string GetCountryCode();
  // That region's display name; "Unknown" when it has none (error logged).
  static std::string GetCountryName();
  // Stores "COUNTRY_OF_PLAYER" and "COUNTRY_CODE_OF_PLAYER" from a geolocation answer; false (nothing
  // stored) when the body cannot be read.
  static bool StoreGeolocation(const std::string& body);
};

}  // namespace sw
