/*
 * Advances the engine's clocks by one real time step, and answers for the wall clock, which can be
 * replaced by a set time that stands still or follows realtimeSinceStartup.
 */
#include "platform/Time.h"

#include <algorithm>

namespace sw {

void Time::Reset() {
  deltaTime = unscaledDeltaTime = smoothDeltaTime = 0;
  timeScale = 1;
  time = unscaledTime = realtimeSinceStartup = 0;
  frameCount = 0;
}

void Time::Advance(float realDt) {
  if (realDt < 0) realDt = 0;
  unscaledDeltaTime = realDt;
  float scale = std::max(0.f, timeScale);
  // The cap comes before the scale: a 2 s stall at timeScale 0.5 gives 0.167 s of game time, while
  // unscaledTime gains the full 2 s.
  deltaTime = std::min(realDt, maximumDeltaTime) * scale;
  smoothDeltaTime = frameCount == 0 ? deltaTime : smoothDeltaTime * 0.8f + deltaTime * 0.2f;
  time += deltaTime;
  unscaledTime += realDt;
  realtimeSinceStartup += realDt;
  ++frameCount;
}

namespace {
std::optional<DeviceClock::TimePoint> gFixed;
double gFixedAtEngineTime = 0;
bool gFollow = false;
}  // namespace

DeviceClock::TimePoint DeviceClock::Now() {
  if (!gFixed) return std::chrono::system_clock::now();
  if (!gFollow) return *gFixed;
  auto passed = std::chrono::duration<double>(Time::realtimeSinceStartup - gFixedAtEngineTime);
  return *gFixed + std::chrono::duration_cast<std::chrono::system_clock::duration>(passed);
}
void DeviceClock::Set(TimePoint fixed) {
  gFixed = fixed;
  gFixedAtEngineTime = Time::realtimeSinceStartup;
}
void DeviceClock::SetFollowsEngine(bool follow) {
  // Fixes the current reading as the new start, so switching modes causes no jump.
  if (gFixed) Set(Now());
  gFollow = follow;
}
void DeviceClock::Advance(std::chrono::milliseconds by) { Set(Now() + by); }
void DeviceClock::UseSystem() {
  gFixed.reset();
  gFollow = false;
}
bool DeviceClock::isReplaced() { return gFixed.has_value(); }

}  // namespace sw
