#pragma once
// A moment of the device clock given as a local calendar time, for tests of time-based rules.
#include <chrono>
#include <ctime>

#include "platform/Time.h"

namespace sw::testing {

inline DeviceClock::TimePoint LocalTime(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace sw::testing
