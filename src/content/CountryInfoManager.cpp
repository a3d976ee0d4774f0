#include "content/CountryInfoManager.h"

#include "platform/device/Locale.h"
#include "platform/store/Prefs.h"

namespace sw {
namespace {
// A geolocation answer is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxAnswerBytes = 16 * 1024;
constexpr size_t kMaxFieldChars = 128;
}  // namespace

std::optional<IpApiData> IpApiDataFromJSON(const std::string& text) {
  if (text.empty() || text.size() > kMaxAnswerBytes) return std::nullopt;
  auto parsed = ParseRecord<IpApiData>(text);
  if (!parsed) return std::nullopt;
  // Neither field: the answer was not a geolocation record (an error object, say).
  if (!parsed->country_name && !parsed->country_code) return std::nullopt;
  if (parsed->country_name.value_or("").size() > kMaxFieldChars ||
      parsed->country_code.value_or("").size() > kMaxFieldChars)
    return std::nullopt;
  return parsed;
}

std::string CountryInfoManager::GetCountryCode() { return CountryInfo::GetCountryCode(); }
std::string CountryInfoManager::GetCountryName() { return CountryInfo::GetCountryName(); }

bool CountryInfoManager::StoreGeolocation(const std::string& body) {
  auto data = IpApiDataFromJSON(body);
  if (!data) return false;
  Prefs::SetString("COUNTRY_OF_PLAYER", data->country_name.value_or(""));
  Prefs::SetString("COUNTRY_CODE_OF_PLAYER", data->country_code.value_or(""));
  return true;
}

}  // namespace sw
