/*
 * Works out whether the current moment lies inside a daily window and counts down to its end. Init
 * parses both times, places them on today's local date and compares the stored window end with the
 * clock to spot a new day. With the window open it starts Countdown, which reads the clock again
 * on each pass and hands over to Finish once the time leaves the window. The window bounds and
 * isOfferRunning are the state these steps share, so Init must set them before the routine starts.
 */
#include "progression/DayOfferChecker.h"

#include <cstdio>
#include <ctime>

#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/device/CultureDateTime.h"
#include "platform/store/Prefs.h"

namespace sw {

using namespace std::chrono;

// Negative spans count as zero. 90061 seconds gives "1d:01h", and 86399 gives "23:59:59".
std::string TimePrinter::Format(seconds remaining) {
  long long s = remaining.count() < 0 ? 0 : remaining.count();
  char buf[48];
  if (s >= 24 * 3600)
    std::snprintf(buf, sizeof buf, "%lldd:%02lldh", s / 86400, (s % 86400) / 3600);
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
  return buf;
}

std::optional<int> DayOfferChecker::ParseTimeOfDay(const std::string& t) {
  // Exactly "hh:mm:ss AM" or "hh:mm:ss PM".
  if (t.size() != 11 || t[2] != ':' || t[5] != ':' || t[8] != ' ') return std::nullopt;
  // Gives -1 for anything but two digits, which the range checks below then reject.
  auto two = [&](size_t at) -> int {
    if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
  };
  int h = two(0), m = two(3), s = two(6);
  std::string tt = t.substr(9);
  bool am = tt == "AM" || tt == "am", pm = tt == "PM" || tt == "pm";
  if (h < 1 || h > 12 || m < 0 || m > 59 || s < 0 || s > 59 || (!am && !pm)) return std::nullopt;
  // Twelve becomes 0 before the PM shift, so "12:30:00 PM" gives 12 * 3600 + 30 * 60 = 45000 and
  // "12:00:00 AM" gives 0.
  if (h == 12) h = 0;
  if (pm) h += 12;
  return h * 3600 + m * 60 + s;
}

DayOfferChecker::TimePoint DayOfferChecker::OnDayOf(TimePoint day, int secondsOfDay) {
  std::time_t tt = system_clock::to_time_t(day);
  std::tm local{};
  localtime_r(&tt, &local);
  local.tm_hour = secondsOfDay / 3600;
  local.tm_min = (secondsOfDay % 3600) / 60;
  local.tm_sec = secondsOfDay % 60;
  // Lets mktime decide whether summer time applies at the new time; the flag taken from `day` may
  // differ when the clocks change that day.
  local.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&local));
}

// Can be called again: the old countdown is stopped first, so two never report side by side. When
// the window is open, UpdateTime gets its first text before isOfferInited runs.
void DayOfferChecker::Init(std::function<void(bool, bool)> isOfferInited) {
  if (countdown_.value) StopCoroutine(countdown_);
  countdown_ = {};
  isOfferRunning = false;
  finished_ = false;
  auto start = ParseTimeOfDay(startTime), end = ParseTimeOfDay(endTime);
  TimePoint now = DeviceClock::Now();
  if (!start || !end) {
    Debug::LogError("OFFER CHECKER " + OfferName + ": the window \"" + startTime + "\" to \"" + endTime +
                    "\" is not of the form hh:mm:ss AM/PM");
    if (isOfferInited) isOfferInited(false, true);
    return;
  }
  startTimeOfDay = OnDayOf(now, *start);
  endTimeOfDay = OnDayOf(now, *end);
  if (now > startTimeOfDay && now < endTimeOfDay) {
    Debug::LogVerbose("OFFER CHECKER Offer is running");
    std::string key = StoredKey();
    // Stays empty both when nothing is stored and when the stored text can't be read. HasKey tells
    // the two apart, so the very first open window is not reported as a new day.
    std::optional<TimePoint> seen;
    if (Prefs::HasKey(key)) seen = CultureDateTime::TryParse(Prefs::GetString(key));
    // An unreadable stored end tells nothing of the last day: it counts as a new one.
    bool newDay = Prefs::HasKey(key) && (!seen || now > *seen);
    TimePoint keep = seen && *seen > endTimeOfDay ? *seen : endTimeOfDay;
    Prefs::SetString(key, CultureDateTime::Format(keep));
    isOfferRunning = true;
    if (UpdateTime) UpdateTime(TimePrinter::Format(duration_cast<seconds>(endTimeOfDay - now)));
    countdown_ = StartCoroutine(Countdown());
    if (isOfferInited) isOfferInited(true, newDay);
    return;
  }
  Debug::LogVerbose("OFFER CHECKER Offer is not running");
  if (isOfferInited) isOfferInited(false, true);
}

Routine DayOfferChecker::Countdown() {
  while (isOfferRunning) {
    co_await RealSeconds{0.5f};
    TimePoint now = DeviceClock::Now();
    // The end reached, or a clock turned back before the start (or forward past the end).
    if (now >= endTimeOfDay || now < startTimeOfDay) {
      Finish();
      co_return;
    }
    if (UpdateTime) UpdateTime(TimePrinter::Format(duration_cast<seconds>(endTimeOfDay - now)));
  }
}

// The flags change before the callbacks run, so these already see the offer as over. finished_
// limits the callbacks to one run per Init.
void DayOfferChecker::Finish() {
  isOfferRunning = false;
  if (finished_) return;
  finished_ = true;
  if (UpdateTime) UpdateTime(TimePrinter::Format(seconds{0}));
  if (onOfferFinished) onOfferFinished();
}

}  // namespace sw
