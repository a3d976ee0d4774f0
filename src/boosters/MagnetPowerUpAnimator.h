#pragma once
// The magnet animation object's component.
#include <functional>

#include "platform/Animator.h"
#include "platform/GameObject.h"

namespace sw {

// The magnet animation object's component: plays "IN", whose events call back.
class MagnetPowerUpAnimator : public Component {
 public:
  Ref<Animator> PowerUpAnimator;
  std::function<void()> CallBack, halfAnimationCallBack;

  void Awake() override;
  // Stores both continuations and plays "IN".
  void AnimateMagnet(std::function<void()> OnAnimationHalf, std::function<void()> OnAnimationComplete);
  // Event of "IN": the half point.
  void vibrateOnAnimation();
  // Event of "IN": the end.
  void OnAnimationComplete();
};

}  // namespace sw
