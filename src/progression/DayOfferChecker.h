#pragma once
// The daily window of a free offer, read from the device clock. Init decides whether the window is
// open now and whether a new day has begun for the offer, then drives the countdown text every half
// second until the window ends.
//
// The window is given as two times of day in the form "hh:mm:ss tt" (12-hour clock, AM/PM). The
// offer's stored key (OfferName + "LAST_TIME_OF_END_OFFER", date and time in the device culture's
// form) holds the latest window end seen open; a start of the program after it is a new day. The
// stored end never moves back: a clock turned back and forward again does not make a second new day.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

// Countdown texts: at least a day left "{d}d:{hh}h", else "hh:mm:ss".
struct TimePrinter {
  static std::string Format(std::chrono::seconds remaining);
};

class DayOfferChecker : public Component {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Scene template.
  std::string OfferName;
  std::string startTime = "12:00:00 AM", endTime = "11:59:59 PM";
  std::function<void(const std::string&)> UpdateTime;  // the countdown text
  std::function<void()> onOfferFinished;               // the window is over (once)

  TimePoint startTimeOfDay{}, endTimeOfDay{};
  bool isOfferRunning = false;

  // Decides the window and calls back with (window open, new day).
  void Init(std::function<void(bool, bool)> isOfferInited);

  std::string StoredKey() const { return OfferName + "LAST_TIME_OF_END_OFFER"; }
  // "hh:mm:ss tt" as seconds after midnight; none for any other text.
  static std::optional<int> ParseTimeOfDay(const std::string& text);
  // The local time of day `secondsOfDay` on the day of `day`.
  static TimePoint OnDayOf(TimePoint day, int secondsOfDay);

 private:
  Routine Countdown();
  void Finish();
  RoutineId countdown_{};
  bool finished_ = false;
};

}  // namespace sw
