/*
 * Runs the flight as one coroutine that moves the object a step each frame. GetAnimatedT turns
 * elapsed time into progress u, which drives both the straight path and a sideways sine arc, and
 * also the optional swelling. The object may be destroyed during a wait, so its Ref is tested
 * after each one before the transform is touched.
 */
#include "play/MoveObjectWithAnimation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace sw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Smooth(float x) {
  x = std::clamp(x, 0.f, 1.f);
  return 3 * x * x - 2 * x * x * x;
}

// 0 -> 1 -> 0 as u goes 0 -> 0.5 -> 1 (a ping-pong of 2u over length 1), repeating beyond.
float PingPong(float t) {
  // The remainder r lies in 0..2, also for negative t: t = 0.5 and t = 1.5 both give 0.5.
  float r = t - 2 * std::floor(t / 2);
  return 1 - std::abs(r - 1);
}

}  // namespace

float MoveObjectWithAnimation::GetAnimatedT(float t, AnimationType type) {
  switch (type) {
    case AnimationType::EaseIn:
    case AnimationType::Cubic:
      return Smooth(t * t * t);
    case AnimationType::EaseOut: {
      float u = 1 - t;
      return Smooth(1 - u * u * u);
    }
    case AnimationType::Quadratic:
      return Smooth(std::min(t * t, 1.f));
    case AnimationType::Quartic:
      return Smooth(t * t * t * t);
    case AnimationType::Quintic:
      return Smooth(t * t * t * t * t);
    case AnimationType::Bounce:
      return std::abs((1 - t) * std::sin(t * 6 * kPi));
    case AnimationType::Elastic:
      if (t == 0 || t == 1) return t;
      // Overshoots 1 on its way, so callers must allow for results outside 0..1.
      return std::pow(2.f, -10 * t) * std::sin((t - 0.075f) * 2 * kPi / 0.3f) + 1;
    case AnimationType::Linear:
    case AnimationType::EaseInOut:
    default:
      return Smooth(t);
  }
}

Routine MoveObjectWithAnimation::MoveObject(GameObject* object, float endX, float endY, float timeToTravel,
                                            float delay, AnimationType type, std::function<void()> onComplete,
                                            bool scaleEnabled) {
  Ref<GameObject> target = object;
  if (delay > 0) co_await RealSeconds{delay};
  if (!target) co_return;
  Transform& tr = target->transform();
  // Read after the delay, so an object moved in the meantime flies from where it is now.
  const Vector3 start = tr.position();
  const Vector2 delta{endX - start.x, endY - start.y};
  const float length = delta.Magnitude();
  // With start and end together there is no direction; zero avoids the division and leaves no arc.
  const Vector2 dir = length < 1e-5f ? Vector2{0, 0} : delta / length;
  Vector2 side{dir.y, -dir.x};
  if (Random::value() > 0.4f) side = side * -1.f;
  const float bend = Random::Range(0.3f, 0.7f);
  const float s0 = tr.localScale().x;
  const float peak = 1.5f * s0;
  float elapsed = 0;
  // A timeToTravel of 0 or less skips the loop: the object lands at once and onComplete still
  // runs.
  while (elapsed < timeToTravel) {
    elapsed += Time::deltaTime;
    float t = std::clamp(elapsed / timeToTravel, 0.f, 1.f);
    float u = GetAnimatedT(t, type);
    float along = std::clamp(u, 0.f, 1.f);
    // Zero at u = 0 and u = 1 and widest at 0.5, where the offset equals bend in world units.
    float arc = std::sin(u * kPi) * bend;
    tr.SetPosition(
        {start.x + delta.x * along + side.x * arc, start.y + delta.y * along + side.y * arc, start.z});
    if (scaleEnabled) {
      float s = s0 + PingPong(2 * u) * (peak - s0);
      tr.SetLocalScale({s, s, s});
    }
    co_await NextFrame{};
    if (!target) co_return;
  }
  // Bounce eases back to 0 at t = 1, so the exact end point is set here.
  tr.SetPosition({endX, endY, start.z});
  if (scaleEnabled) tr.SetLocalScale({s0, s0, s0});
  if (onComplete) {
    try {
      onComplete();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("flight completion failed: ") + e.what());
    }
  }
}

}  // namespace sw
