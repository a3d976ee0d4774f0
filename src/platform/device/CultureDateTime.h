#pragma once
// Date and time as the stored settings keep them: the device culture's general form (short date, then
// long time, in local time), written and read back with the same culture through ICU. Reading is exact
// to the second; a text that cannot be read is a reported failure (nullopt and an error log), never a
// zero date.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class CultureDateTime {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // `culture` empty: the device culture. `timeZone` empty: the local zone (TZ), else an IANA name.
  static std::string Format(TimePoint time, std::string_view culture = {}, std::string_view timeZone = {});
  static std::optional<TimePoint> Parse(std::string_view text, std::string_view culture = {},
                                        std::string_view timeZone = {});
  // The same without the error log, for callers that expect failures.
  static std::optional<TimePoint> TryParse(std::string_view text, std::string_view culture = {},
                                           std::string_view timeZone = {});
};

}  // namespace sw
