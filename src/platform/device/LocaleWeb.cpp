// The device culture in the browser: navigator.language, with names and regions from Intl.
#include <cstdlib>
#include <mutex>

#include "platform/Log.h"
#include "platform/device/Locale.h"

namespace sw {
namespace {
// Guards gOverride only; calls into the page are made without holding it.
std::mutex gMutex;
// A canonical tag, or empty when no override is set.
std::string gOverride;

// Takes ownership of heap text from the page: copies it, then frees it. Null becomes an empty
// string, so callers test for emptiness only.
std::string Take(char* text) {
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

extern "C" {
char* shelfwise_canonical_tag(const char* name);  // src/platform/web/library.js
char* shelfwise_browser_language();
char* shelfwise_tag_part(const char* name, const char* part);
char* shelfwise_english_name(const char* code, const char* type);
}
char* CanonicalTag(const char* name) { return shelfwise_canonical_tag(name); }
char* BrowserLanguage() { return shelfwise_browser_language(); }
char* TagPart(const char* name, const char* part) { return shelfwise_tag_part(name, part); }
char* EnglishName(const char* code, const char* type) { return shelfwise_english_name(code, type); }

std::string Part(const std::string& culture, const char* part) {
  return Take(TagPart(culture.c_str(), part));
}
}  // namespace

// In this form the "environment" is the browser's language; no variable is read.
std::string DeviceLocale::CultureFromEnvironment() {
  return Take(CanonicalTag(Take(BrowserLanguage()).c_str()));
}

std::string DeviceLocale::CultureName() {
  {
    std::lock_guard lock(gMutex);
    if (!gOverride.empty()) return gOverride;
  }
  return CultureFromEnvironment();
}

// The override is stored in canonical form, so CultureName can return it as is. If the canonical
// form comes back empty, the override is cleared, just as for an empty name.
void DeviceLocale::SetCulture(const std::string& name) {
  std::string tag = name.empty() ? std::string() : Take(CanonicalTag(name.c_str()));
  std::lock_guard lock(gMutex);
  gOverride = tag;
}

// Special cases come first, then the English name looked up by language code. The input is made
// canonical again because callers may pass a raw name.
std::string DeviceLocale::LanguageOf(const std::string& culture) {
  std::string tag = Take(CanonicalTag(culture.c_str()));
  std::string lang = Part(tag, "language");
  if (lang.empty()) return "Unknown";
  if (lang == "zh") {
    std::string script = Part(tag, "script"), region = Part(tag, "region");
    // An explicit script wins over the region: "zh-Hans-HK" is ChineseSimplified, while "zh-HK"
    // without a script is ChineseTraditional. With neither a script nor a listed region, plain
    // "Chinese" is returned.
    if (script == "Hans" || (script.empty() && (region == "CN" || region == "SG")))
      return "ChineseSimplified";
    if (script == "Hant" || (script.empty() && (region == "TW" || region == "HK" || region == "MO")))
      return "ChineseTraditional";
    return "Chinese";
  }
  // Several codes share one answer here, so they must be caught before the lookup by single code.
  if (lang == "nb" || lang == "nn" || lang == "no") return "Norwegian";
  if (lang == "sr" || lang == "hr" || lang == "bs") return "SerboCroatian";
  std::string name = Take(EnglishName(lang.c_str(), "language"));
  // A name equal to the code means that the lookup knew no English name for it.
  if (name.empty() || name == lang) return "Unknown";
  std::string out;  // one word, as enumeration names are ("Modern Greek" -> "ModernGreek")
  for (char c : name)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string DeviceLocale::SystemLanguage() { return LanguageOf(CultureName()); }

// No region is guessed from the language: "en-US" gives "US", while "en" logs an error and gives
// "Unknown".
std::string CountryInfo::CodeOf(const std::string& culture) {
  std::string region = Part(Take(CanonicalTag(culture.c_str())), "region");
  if (region.empty()) {
    Debug::LogError("Error getting country code: the culture \"" + culture + "\" has no region");
    return "Unknown";
  }
  return region;
}

std::string CountryInfo::NameOf(const std::string& culture) {
  std::string region = Part(Take(CanonicalTag(culture.c_str())), "region");
  // The lookup is skipped without a region. A region for which no name comes back ends in the same
  // error and "Unknown".
  std::string name = region.empty() ? std::string() : Take(EnglishName(region.c_str(), "region"));
  if (name.empty()) {
    Debug::LogError("Error getting country name: the culture \"" + culture + "\" has no region");
    return "Unknown";
  }
  return name;
}

std::string CountryInfo::GetCountryCode() { return CodeOf(DeviceLocale::CultureName()); }
std::string CountryInfo::GetCountryName() { return NameOf(DeviceLocale::CultureName()); }

}  // namespace sw
