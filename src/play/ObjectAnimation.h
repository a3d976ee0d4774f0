#pragma once
// A curve-driven pop-in: while enabled, the object's scale follows two curves of time, the width by
// X_value and the height by animationCurve, each played once (held at its last value), times the
// final scale. Used by panel pieces that pop in with a squash and stretch.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sw {

// A curve through keys (time, value) with Hermite tangents; before the first key and after the last
// it holds the end value (played once).
class AnimationCurve {
 public:
  struct Key {
    float time, value, inTangent = 0, outTangent = 0;
  };
  std::vector<Key> keys;  // in time order

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Key> k) : keys(std::move(k)) {}
  float Evaluate(float t) const;
  float length() const { return keys.empty() ? 0.f : keys.back().time; }
  // The pop of the height: up past 1, back under it and to rest in 0.5 s.
  static AnimationCurve PopIn();
  // The width lags the height a little, for the stretch.
  static AnimationCurve PopInWidth();
};

class ObjectAnimation : public Component {
 public:
  AnimationCurve animationCurve = AnimationCurve::PopIn();  // height factor over time
  AnimationCurve X_value = AnimationCurve::PopInWidth();    // width factor over time
  Vector3 finalScale{1, 1, 1};
  float time = 0;  // elapsed real seconds since enabled

  void OnEnable() override;
  void Update() override;
  void Pose();
};

}  // namespace sw
