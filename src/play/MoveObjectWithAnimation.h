#pragma once
// Curved flights of coins and effects: the object glides to a point on a bent path (a random side,
// a random bend), optionally swelling to 1.5 times its scale half-way, eased by GetAnimatedT.
//
//   owner->StartCoroutine(mover.MoveObject(coin, x, y, 0.8f, 0, AnimationType::EaseIn, done, true));
#include <functional>

#include "platform/Routine.h"

namespace sw {

class MoveObjectWithAnimation {
 public:
  enum class AnimationType {
    Linear = 0,
    EaseIn = 1,
    EaseOut = 2,
    EaseInOut = 3,
    Bounce = 4,
    Elastic = 5,
    Quadratic = 6,
    Cubic = 7,
    Quartic = 8,
    Quintic = 9,
  };

  // The flight as a routine for an owner to run: waits delay seconds of real time, then flies for
  // timeToTravel seconds of game time and calls onComplete. A destroyed object ends it silently.
  static Routine MoveObject(GameObject* object, float endX, float endY, float timeToTravel, float delay,
                            AnimationType animationType, std::function<void()> onComplete, bool scaleEnabled);
  // Progress along the path for t in 0..1. Every type but Bounce and Elastic ends with a smoothstep,
  // so even Linear eases in and out.
  static float GetAnimatedT(float t, AnimationType animationType);
};

}  // namespace sw
