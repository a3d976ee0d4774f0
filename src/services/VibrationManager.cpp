#include "services/VibrationManager.h"

#include "platform/device/Vibrator.h"
#include "services/GamePreferences.h"

namespace sw {

void VibrationManager::Vibrate(int64_t milliseconds) {
  // Unlike the sound switches (only 1 is off), any non-zero value silences vibration.
  if (GamePreferences::Vibrate() != 0) return;
  Vibrator::Vibrate(milliseconds);
}

}  // namespace sw
