#pragma once
// The vibrator. A desktop has none, so both forms record each pulse (tests and the headless driver
// read them); HasVibrator tells the truth about the hardware.
#include <cstdint>
#include <vector>

namespace sw {

class Vibrator {
 public:
  static void Vibrate(int64_t milliseconds);  // negative durations are ignored
  static bool HasVibrator();                  // false on a desktop, true in the recording form
  static std::vector<int64_t> Recorded();     // durations in the order asked
  static void ClearRecorded();
};

}  // namespace sw
