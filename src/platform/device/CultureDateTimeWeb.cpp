// Date and time in the culture's general form through the browser's Intl (short date, long time);
// reading is exact: only a text that formats back to itself is accepted (web/library.js).
#include <cmath>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Locale.h"

namespace sw {
namespace {

extern "C" {
// The returned text is on the heap and belongs to the caller, which frees it.
char* shelfwise_format_date(double ms, const char* culture, const char* zone);  // web/library.js
double shelfwise_parse_date(const char* text, const char* culture, const char* zone);
}

// Only an empty culture is filled in here; an empty zone goes to the page as an empty string.
std::string CultureOr(std::string_view culture) {
  return culture.empty() ? DeviceLocale::CultureName() : std::string(culture);
}
}  // namespace

// The temporary strings behind the c_str() pointers live until the call's full expression ends,
// which is long enough because the result is separate heap text.
std::string CultureDateTime::Format(TimePoint time, std::string_view culture, std::string_view timeZone) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  char* text = shelfwise_format_date(static_cast<double>(ms), CultureOr(culture).c_str(),
                                     std::string(timeZone).c_str());
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

std::optional<CultureDateTime::TimePoint> CultureDateTime::TryParse(std::string_view text,
                                                                    std::string_view culture,
                                                                    std::string_view timeZone) {
  if (text.empty()) return std::nullopt;
  double ms = shelfwise_parse_date(std::string(text).c_str(), CultureOr(culture).c_str(),
                                   std::string(timeZone).c_str());
  // NaN or infinity means the text was not readable. It has to be caught before the cast below,
  // since converting such a value to an integer is undefined.
  if (!std::isfinite(ms)) return std::nullopt;
  return TimePoint(std::chrono::milliseconds(static_cast<int64_t>(ms)));
}

// Adds only the log to TryParse; the message names the culture actually used, so an empty argument
// shows up as the device culture.
std::optional<CultureDateTime::TimePoint> CultureDateTime::Parse(std::string_view text,
                                                                 std::string_view culture,
                                                                 std::string_view timeZone) {
  auto result = TryParse(text, culture, timeZone);
  if (!result)
    Debug::LogError("Cannot read the date and time \"" + std::string(text) + "\" in culture " +
                    CultureOr(culture));
  return result;
}

}  // namespace sw
