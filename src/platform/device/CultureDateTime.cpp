/*
 * Turns time points into culture-dependent text and back with ICU formatters that are built once
 * per thread, culture and zone. Format and TryParse get their formatter from the same function, so
 * text written with one culture and zone is read back with the same pattern. Parse adds the error
 * log to TryParse.
 */
#include "platform/device/CultureDateTime.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

#include "platform/Log.h"
#include "platform/device/Locale.h"

namespace sw {
namespace {

// ICU formatters are costly to build and not safe to share between threads: one cache per thread.
icu::DateFormat* Formatter(const std::string& culture, const std::string& zone) {
  thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> cache;
  std::string key = culture + "|" + zone;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(culture, status);
  // A culture ICU cannot read falls back to English instead of failing.
  if (U_FAILURE(status) || loc.isBogus()) loc = icu::Locale("en");
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kLong, loc));
  if (!format) return nullptr;
  // With an empty zone the default is taken when the formatter is built, and the cached formatter
  // keeps it.
  icu::TimeZone* tz = zone.empty() ? icu::TimeZone::createDefault()
                                   : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone));
  // The formatter takes ownership of the zone, so it must not be deleted here.
  format->adoptTimeZone(tz);
  // Strict reading refuses impossible dates; a lenient formatter would roll February 31 over into
  // March.
  format->setLenient(false);
  // Bounds the cache: the 34th distinct key empties it first. This frees all formatters handed out
  // earlier on this thread, so callers use the pointer at once and never keep it.
  if (cache.size() > 32) cache.clear();
  return cache.emplace(key, std::move(format)).first->second.get();
}

std::string CultureOr(std::string_view culture) {
  return culture.empty() ? DeviceLocale::CultureName() : std::string(culture);
}

}  // namespace

std::string CultureDateTime::Format(TimePoint time, std::string_view culture, std::string_view timeZone) {
  auto* format = Formatter(CultureOr(culture), std::string(timeZone));
  if (!format) return {};
  // UDate counts milliseconds since the Unix epoch, so finer parts of the time are cut off.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  icu::UnicodeString text;
  format->format(static_cast<UDate>(ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<CultureDateTime::TimePoint> CultureDateTime::TryParse(std::string_view text,
                                                                    std::string_view culture,
                                                                    std::string_view timeZone) {
  // Empty text is an ordinary failure and needs no formatter.
  if (text.empty()) return std::nullopt;
  auto* format = Formatter(CultureOr(culture), std::string(timeZone));
  if (!format) return std::nullopt;
  icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  UDate value = format->parse(input, position);
  // The whole text must be a date and time; a prefix that happens to read is not enough.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(value))
    return std::nullopt;
  return TimePoint(std::chrono::milliseconds(static_cast<int64_t>(value)));
}

std::optional<CultureDateTime::TimePoint> CultureDateTime::Parse(std::string_view text,
                                                                 std::string_view culture,
                                                                 std::string_view timeZone) {
  auto result = TryParse(text, culture, timeZone);
  // The culture is resolved again for the message, so the log names the device culture when the
  // caller passed none.
  if (!result)
    Debug::LogError("Cannot read the date and time \"" + std::string(text) + "\" in culture " +
                    CultureOr(culture));
  return result;
}

}  // namespace sw
