#pragma once
// Short haptic pulses, honouring the "Vibrate" switch (any non-zero value means off).
#include <cstdint>

namespace sw {

class VibrationManager {
 public:
  // One pulse of the given length, unless vibration is switched off.
  static void Vibrate(int64_t milliseconds);
};

}  // namespace sw
