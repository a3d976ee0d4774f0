/*
 * Resolves a culture name from the override or the environment and derives language and region
 * names from it through ICU. SetCulture stores a normalized tag under the mutex, CultureName
 * prefers it to the environment, and the language and country queries without arguments start from
 * CultureName. Names are turned into ICU locales in one place, with English as the fallback.
 */
#include "platform/device/Locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/Log.h"

namespace sw {
namespace {
std::mutex gMutex;
std::string gOverride;

// "de_DE.UTF-8@euro" -> "de_DE"; "" for C and POSIX.
std::string PosixToIcu(std::string_view value) {
  value = value.substr(0, value.find_first_of(".@"));
  // "C.UTF-8" has lost its suffix by now, so it is caught here too.
  if (value == "C" || value == "POSIX") return {};
  return std::string(value);
}

// Tries the name as a BCP 47 tag first, then in the POSIX form, such as "de_DE". An empty name or
// one without a language gives plain English, which has no region.
icu::Locale ToLocale(const std::string& name) {
  if (name.empty()) return icu::Locale("en");
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(name, status);
  if (U_FAILURE(status) || loc.isBogus() || std::string(loc.getLanguage()).empty())
    loc = icu::Locale::createCanonical(name.c_str());
  if (loc.isBogus() || std::string(loc.getLanguage()).empty()) return icu::Locale("en");
  return loc;
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}
}  // namespace

std::string DeviceLocale::CultureFromEnvironment() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable that is set but empty does not count. The first one with a value decides alone:
    // LC_ALL=C gives "en" even if LANG names German.
    if (!v || !*v) continue;
    std::string posix = PosixToIcu(v);
    if (posix.empty()) return "en";
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::createCanonical(posix.c_str());
    std::string tag = loc.toLanguageTag<std::string>(status);
    // "und" is the tag for an undetermined language.
    if (U_FAILURE(status) || tag.empty() || tag == "und") return "en";
    return tag;
  }
  return "en";
}

std::string DeviceLocale::CultureName() {
  {
    std::lock_guard lock(gMutex);
    if (!gOverride.empty()) return gOverride;
  }
  return CultureFromEnvironment();
}

void DeviceLocale::SetCulture(const std::string& name) {
  std::string tag;
  if (!name.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    // Stores the tag form whatever form was given, so "pt_BR" comes back from CultureName as
    // "pt-BR". An empty name leaves the tag empty, which switches the override off.
    tag = ToLocale(name).toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) tag = "en";
  }
  std::lock_guard lock(gMutex);
  gOverride = tag;
}

std::string DeviceLocale::LanguageOf(const std::string& culture) {
  icu::Locale loc = ToLocale(culture);
  std::string lang = loc.getLanguage();
  if (lang.empty()) return "Unknown";
  if (lang == "zh") {
    std::string script = loc.getScript(), region = loc.getCountry();
    // A script outweighs the region, which is looked at only when no script is given: "zh-Hans-TW"
    // is simplified, "zh-TW" traditional, and "zh" alone just "Chinese".
    if (script == "Hans" || (script.empty() && (region == "CN" || region == "SG")))
      return "ChineseSimplified";
    if (script == "Hant" || (script.empty() && (region == "TW" || region == "HK" || region == "MO")))
      return "ChineseTraditional";
    return "Chinese";
  }
  if (lang == "nb" || lang == "nn" || lang == "no") return "Norwegian";
  if (lang == "sr" || lang == "hr" || lang == "bs") return "SerboCroatian";
  icu::UnicodeString display;
  // Built from the language code alone, so script and region cannot affect the name. ICU returns
  // the code itself when it knows no name, which the check below turns into "Unknown".
  icu::Locale(lang.c_str()).getDisplayLanguage(icu::Locale::getEnglish(), display);
  std::string name = Utf8(display);
  if (name.empty() || name == lang) return "Unknown";
  // One word, as enumeration names are ("Modern Greek" -> "ModernGreek").
  std::string out;
  for (char c : name)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string DeviceLocale::SystemLanguage() { return LanguageOf(CultureName()); }

std::string CountryInfo::CodeOf(const std::string& culture) {
  std::string region = ToLocale(culture).getCountry();
  // The region must be written in the culture: "de" has none and gives "Unknown", with no guess at
  // Germany.
  if (region.empty()) {
    Debug::LogError("Error getting country code: the culture \"" + culture + "\" has no region");
    return "Unknown";
  }
  return region;
}

std::string CountryInfo::NameOf(const std::string& culture) {
  icu::Locale loc = ToLocale(culture);
  std::string region = loc.getCountry();
  icu::UnicodeString display;
  // Without a region the display name stays empty and ends in the same error below.
  if (!region.empty()) loc.getDisplayCountry(icu::Locale::getEnglish(), display);
  std::string name = Utf8(display);
  if (region.empty() || name.empty()) {
    Debug::LogError("Error getting country name: the culture \"" + culture + "\" has no region");
    return "Unknown";
  }
  return name;
}

std::string CountryInfo::GetCountryCode() { return CodeOf(DeviceLocale::CultureName()); }
std::string CountryInfo::GetCountryName() { return NameOf(DeviceLocale::CultureName()); }

}  // namespace sw
