#pragma once
// The loading bar: a UI rectangle whose width grows towards a target at a fixed speed. StartFrom and
// EndAt are widths in canvas units; reaching EndAt calls onSliderComplete once.
#include <functional>

#include "platform/GameObject.h"

namespace sw {

class RectTransform;

class RectSliderPrgress : public Component {
 public:
  float StartFrom = 0;  // template: width when empty
  float EndAt = 800;    // template: width when full
  float speed = 500;    // canvas units per second of frame time
  std::function<void()> onSliderComplete;

  void Awake() override;
  void Update() override;
  // Target width StartFrom + v * (EndAt - StartFrom), v from 0 to 1.
  void SetValue(float v);
  // Back to StartFrom with a target of 0; the completion may fire again.
  void ResetSlider();
  float width() const;
  float targetWidth() const { return target_; }
  bool isCompleted() const { return completed_; }

 private:
  void SetWidth(float w);
  float target_ = 0;
  bool completed_ = false;
  bool atTarget_ = true;
};

}  // namespace sw
