#pragma once
// The device culture and system language, read from the environment (LC_ALL, then LANG) through ICU,
// and the country of the culture's region.
#include <string>

namespace sw {

class DeviceLocale {
 public:
  // BCP 47 name of the device culture, e.g. "en-US", "pt-BR"; "en" for the C/POSIX locale or none.
  static std::string CultureName();
  // Uses `name` (BCP 47 or POSIX form) instead of the environment; empty goes back to it.
  static void SetCulture(const std::string& name);
  // The culture the environment gives, ignoring SetCulture.
  static std::string CultureFromEnvironment();
  // The system language as an English name: "English", "German", "Portuguese", "Chinese",
  // "ChineseSimplified", "ChineseTraditional", ...; "Unknown" when the culture names none.
  static std::string SystemLanguage();
  // The same for a given culture name.
  static std::string LanguageOf(const std::string& culture);
};

class CountryInfo {
 public:
  // Two-letter region code of the device culture ("DE"); "Unknown" (error logged) when it has none.
  static std::string GetCountryCode();
  // English name of that region ("Germany"); "Unknown" (error logged) when it has none.
  static std::string GetCountryName();
  static std::string CodeOf(const std::string& culture);
  static std::string NameOf(const std::string& culture);
};

}  // namespace sw
