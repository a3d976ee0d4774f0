/*
 * Scales an object along two curves sampled at the same elapsed time. Enabling resets the clock
 * and poses at once, so the first pose is already the curves' start; each update then advances
 * real time and poses again.
 */
#include "play/ObjectAnimation.h"

#include "platform/Log.h"
#include "platform/Time.h"

namespace sw {

float AnimationCurve::Evaluate(float t) const {
  // The factor 1 leaves the final scale unchanged.
  if (keys.empty()) return 1;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    if (t > b.time) continue;
    float span = b.time - a.time;
    if (span <= 0) return b.value;
    // Flat tangents ease between keys: PopIn at 0.11 s has u = 0.5 and gives 0.575, half of 1.15.
    float u = (t - a.time) / span;
    float u2 = u * u, u3 = u2 * u;
    // Cubic Hermite between the two keys.
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * a.outTangent +
           (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * span * b.inTangent;
  }
  return keys.back().value;
}

AnimationCurve AnimationCurve::PopIn() {
  return AnimationCurve({{0, 0}, {0.22f, 1.15f}, {0.36f, 0.94f}, {0.5f, 1}});
}
AnimationCurve AnimationCurve::PopInWidth() {
  return AnimationCurve({{0, 0}, {0.28f, 1.1f}, {0.42f, 0.97f}, {0.5f, 1}});
}

void ObjectAnimation::OnEnable() {
  // Reset on each enabling, so another final scale must be set afterwards.
  finalScale = {1, 1, 1};
  time = 0;
  Debug::LogVerbose("OnEnable Method call...");
  Pose();
}

void ObjectAnimation::Update() {
  time += Time::unscaledDeltaTime;  // pops also while the game is paused
  Pose();
}

void ObjectAnimation::Pose() {
  transform().SetLocalScale(
      {finalScale.x * X_value.Evaluate(time), finalScale.y * animationCurve.Evaluate(time), 1});
}

}  // namespace sw
