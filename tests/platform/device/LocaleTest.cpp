/*
 * Checks how the device's culture name, language and country are worked out from the LC_ALL and
 * LANG environment variables, and how SetCulture takes their place. Environment sets both
 * variables for a scope, so a case runs against known values and the real ones come back
 * afterwards. A locale without a country gives Unknown for the country and logs errors.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Log.h"
#include "platform/device/Locale.h"

using namespace sw;

namespace {
// Sets LC_ALL and LANG for the test's duration.
class Environment {
 public:
  Environment(const char* lcAll, const char* lang) {
    Save("LC_ALL");
    Save("LANG");
    Set("LC_ALL", lcAll);
    Set("LANG", lang);
  }
  ~Environment() {
    for (auto& [name, value] : saved_) Set(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  void Save(const char* name) {
    const char* v = std::getenv(name);
    // The value is copied because setenv may invalidate getenv's pointer. An empty optional marks
    // a variable that was not set, so that it is unset again instead of becoming empty.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  static void Set(const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
}  // namespace

TEST(DeviceLocale, CultureLanguageAndCountryComeFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lang;
    std::string culture, language, code, name;
  };
  // The encoding and the modifier are cut off and the underscore becomes a hyphen:
  // en_GB.UTF-8@euro gives en-GB. C carries no country, so it ends as plain en.
  std::vector<Case> cases = {
      {nullptr, "de_DE.UTF-8", "de-DE", "German", "DE", "Germany"},
      {nullptr, "pt_BR.UTF-8", "pt-BR", "Portuguese", "BR", "Brazil"},
      {"fr_FR.UTF-8", "en_US.UTF-8", "fr-FR", "French", "FR", "France"},  // LC_ALL wins
      {nullptr, "ja_JP.UTF-8", "ja-JP", "Japanese", "JP", "Japan"},
      {nullptr, "zh_CN.UTF-8", "zh-CN", "ChineseSimplified", "CN", "China"},
      {nullptr, "zh_TW.UTF-8", "zh-TW", "ChineseTraditional", "TW", "Taiwan"},
      {nullptr, "en_GB.UTF-8@euro", "en-GB", "English", "GB", "United Kingdom"},
      {nullptr, "nb_NO.UTF-8", "nb-NO", "Norwegian", "NO", "Norway"},
      {nullptr, "C.UTF-8", "en", "English", "Unknown", "Unknown"},
      {nullptr, nullptr, "en", "English", "Unknown", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "(none)");
    Environment env(c.lcAll, c.lang);
    LogCapture log;
    EXPECT_EQ(DeviceLocale::CultureName(), c.culture);
    EXPECT_EQ(DeviceLocale::SystemLanguage(), c.language);
    EXPECT_EQ(CountryInfo::GetCountryCode(), c.code);
    EXPECT_EQ(CountryInfo::GetCountryName(), c.name);
    if (c.code == "Unknown") {
      EXPECT_TRUE(log.ContainsError("Error getting country code: "));
      EXPECT_TRUE(log.ContainsError("Error getting country name: "));
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

TEST(DeviceLocale, SetCultureOverridesTheEnvironment) {
  Environment env(nullptr, "en_US.UTF-8");
  DeviceLocale::SetCulture("ko_KR");
  EXPECT_EQ(DeviceLocale::CultureName(), "ko-KR");
  EXPECT_EQ(DeviceLocale::SystemLanguage(), "Korean");
  EXPECT_EQ(CountryInfo::GetCountryName(), "South Korea");
  // The environment set at the top still holds, so dropping the override brings back en-US.
  DeviceLocale::SetCulture("");
  EXPECT_EQ(DeviceLocale::CultureName(), "en-US");
  // A script or region tells the two written forms of Chinese apart, so plain zh stays Chinese.
  EXPECT_EQ(DeviceLocale::LanguageOf("zh"), "Chinese");
  EXPECT_EQ(DeviceLocale::LanguageOf("zh-Hant-HK"), "ChineseTraditional");
  EXPECT_EQ(DeviceLocale::LanguageOf("vi-VN"), "Vietnamese");
}
