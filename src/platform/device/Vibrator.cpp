/*
 * Keeps a mutex-guarded list of requested pulses in both forms and drives no hardware.
 */
#include "platform/device/Vibrator.h"

#include <mutex>

#include "platform/device/Device.h"

namespace sw {
namespace {
std::mutex gMutex;
std::vector<int64_t> gPulses;
}  // namespace

void Vibrator::Vibrate(int64_t milliseconds) {
  if (milliseconds < 0) return;
  std::lock_guard lock(gMutex);
  // The cap bounds memory in long runs: once 100000 are held, later pulses are dropped until
  // ClearRecorded.
  if (gPulses.size() < 100000) gPulses.push_back(milliseconds);
}

bool Vibrator::HasVibrator() { return Device::IsRecording(); }

std::vector<int64_t> Vibrator::Recorded() {
  std::lock_guard lock(gMutex);
  return gPulses;
}

void Vibrator::ClearRecorded() {
  std::lock_guard lock(gMutex);
  gPulses.clear();
}

}  // namespace sw
