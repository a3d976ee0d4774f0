/*
 * Checks that a moment can be written as text in a culture's own form and read back to the same
 * second. The tests pass a time, a culture and a zone to Format and feed its text to Parse, which
 * gives an empty result and logs an error when the text does not fit. When no culture is given,
 * both fall back to the one set in DeviceLocale, which is shared state that a test must put back.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Locale.h"

using namespace sw;
using Clock = std::chrono::system_clock;

namespace {
const Clock::time_point kWinter =
    Clock::time_point(std::chrono::seconds(1736003045));  // 2025-01-04 15:04:05 UTC
const Clock::time_point kSummer =
    Clock::time_point(std::chrono::seconds(1751641445));  // 2025-07-04 15:04:05 UTC
const std::string kNarrowSpace = "\u202F";                // ICU puts it between the time and AM/PM
}  // namespace

// Short date, then long time, in each culture's own words, and back to the same second.
TEST(CultureDateTime, EachCultureWritesItsGeneralFormAndReadsItBack) {
  struct Case {
    const char* culture;
    const char* zone;
    Clock::time_point time;
    std::string text;
  };
  std::vector<Case> cases = {
      {"en-US", "America/New_York", kWinter, "1/4/25, 10:04:05" + kNarrowSpace + "AM EST"},
      {"en-US", "America/New_York", kSummer, "7/4/25, 11:04:05" + kNarrowSpace + "AM EDT"},
      {"en-GB", "Europe/London", kWinter, "04/01/2025, 15:04:05 GMT"},
      {"en-GB", "Europe/London", kSummer, "04/07/2025, 16:04:05 BST"},
      {"de-DE", "Europe/Berlin", kWinter, "04.01.25, 16:04:05 MEZ"},
      {"de-DE", "Europe/Berlin", kSummer, "04.07.25, 17:04:05 MESZ"},
      {"fr-FR", "Europe/Paris", kWinter, "04/01/2025 16:04:05 UTC+1"},
      {"ja-JP", "Asia/Tokyo", kWinter, "2025/01/05 0:04:05 JST"},
      {"pt-BR", "America/Sao_Paulo", kSummer, "04/07/2025, 12:04:05 BRT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.culture);
    std::string text = CultureDateTime::Format(c.time, c.culture, c.zone);
    EXPECT_EQ(text, c.text);
    auto back = CultureDateTime::Parse(text, c.culture, c.zone);
    // An empty result must not be dereferenced below, so the test stops here when the text cannot
    // be read.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.time);
  }
  // Seconds are kept, milliseconds are not part of the form.
  auto withMs = kWinter + std::chrono::milliseconds(750);
  // The extra 750 ms are cut off, not rounded up: 15:04:05.750 is written as 15:04:05, which reads
  // back as exactly kWinter.
  EXPECT_EQ(CultureDateTime::Parse(CultureDateTime::Format(withMs, "de-DE", "UTC"), "de-DE", "UTC"), kWinter);
}

TEST(CultureDateTime, DeviceCultureIsTheDefault) {
  DeviceLocale::SetCulture("de-DE");
  EXPECT_EQ(CultureDateTime::Format(kWinter, {}, "Europe/Berlin"), "04.01.25, 16:04:05 MEZ");
  EXPECT_EQ(CultureDateTime::Parse("04.01.25, 16:04:05 MEZ", {}, "Europe/Berlin"), kWinter);
  // The culture is set for the whole process, so it is reset here for the tests that follow.
  DeviceLocale::SetCulture("");
}

TEST(CultureDateTime, TextThatCannotBeReadIsAReportedFailure) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"", "en-US"},
      {"garbage", "en-US"},
      {CultureDateTime::Format(kWinter, "en-US", "America/New_York") + " and more", "en-US"},  // a prefix
      {"04.01.25, 16:04:05 MEZ", "ja-JP"},     // another culture's form
      {"13/45/25, 99:04:05 PM EST", "en-US"},  // no such date
  };
  for (const auto& [text, culture] : cases) {
    SCOPED_TRACE(text);
    // A fresh capture for each case, so an error logged for an earlier text cannot satisfy the
    // check.
    LogCapture log;
    EXPECT_FALSE(CultureDateTime::Parse(text, culture, "America/New_York"));
    EXPECT_TRUE(log.ContainsError("Cannot read the date and time"));
  }
}
