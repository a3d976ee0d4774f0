#pragma once
// Engine time, advanced once per update by the engine loop, and the device's wall clock.
#include <chrono>
#include <cstdint>
#include <optional>

namespace sw {

class Time {
 public:
  static inline float deltaTime = 0;          // game time of this update (scaled)
  static inline float unscaledDeltaTime = 0;  // real time of this update
  static inline float smoothDeltaTime = 0;    // deltaTime smoothed over recent updates
  static inline float timeScale = 1;          // 0 stops game time; real time runs on
  static inline double time = 0;              // game time since start
  static inline double unscaledTime = 0;      // real time since start, as the engine counts it
  static inline double realtimeSinceStartup = 0;
  static inline float maximumDeltaTime = 1.f / 3.f;  // a long stall is cut to this much game time
  static inline int64_t frameCount = 0;
  static inline float fixedDeltaTime = 1.f / 60.f;

  static void Reset();
  static void Advance(float realDt);  // called by the engine loop at the start of an update
};

// The device's local wall clock. Tests and the headless driver replace it with a set time that
// only moves when told to (or with the engine's real time, see Follow).
class DeviceClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();
  static void Set(TimePoint fixed);           // from now on Now() starts at this point...
  static void SetFollowsEngine(bool follow);  // ...and, when following, moves with engine real time
  static void Advance(std::chrono::milliseconds by);
  static void UseSystem();  // back to the real clock
  static bool isReplaced();
};

}  // namespace sw
