#pragma once
// The video mania progress bar: a UI rectangle whose width grows at 250 units a second towards the
// target set by SetValue (StartFrom at 0, EndAt at 1). Reaching EndAt calls onSliderComplete once.
#include <functional>
#include <string>

#include "platform/GameObject.h"

namespace sw {

class RectTransform;

class RectSlider : public Component {
 public:
  static constexpr float kSpeed = 250;  // units per second of real time

  int StartFrom = 0, EndAt = 600;  // widths (scene template)
  Ref<RectTransform> rectProgress;
  std::function<void()> onSliderComplete;
  std::string LogVal = "VIDEO MANIA";
  float CurrentProgress = 0;  // the target width

  void OnEnable() override;
  void Update() override;
  void SetValue(float val);  // 0..1
  void ResetSlider();
  float width() const;

 private:
  void SetWidth(float w);
  bool started_ = false, completed_ = false, snapped_ = true;
  float value_ = 0;
};

}  // namespace sw
