/*
 * Moves the bar in two steps: SetValue only records a target width, and Update brings the
 * rectangle towards it each frame and reports completion. The width lives in the object's own
 * RectTransform, so without one the bar reads as 0 and does not move.
 */
#include "progression/RectSliderPrgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"

namespace sw {

void RectSliderPrgress::Awake() { ResetSlider(); }

float RectSliderPrgress::width() const {
  auto* rt = GetComponent<RectTransform>();
  return rt ? rt->sizeDelta.x : 0;
}

void RectSliderPrgress::SetWidth(float w) {
  if (auto* rt = GetComponent<RectTransform>()) rt->sizeDelta.x = w;
}

void RectSliderPrgress::SetValue(float v) {
  v = std::clamp(v, 0.f, 1.f);
  // With the default widths, v = 0.5 gives a target of 400, reached from empty in 0.8 seconds at
  // speed 500.
  target_ = StartFrom + v * (EndAt - StartFrom);
  atTarget_ = false;
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  Debug::LogVerbose(std::string("Slider progess set :") + text);
}

void RectSliderPrgress::ResetSlider() {
  SetWidth(StartFrom);
  target_ = 0;
  // Marks the bar as settled, so Update leaves it at StartFrom until the next SetValue, although
  // the target is 0.
  atTarget_ = true;
  completed_ = false;
}

void RectSliderPrgress::Update() {
  float w = width();
  if (!atTarget_) {
    if (w < target_) {
      w = std::min(target_, w + speed * Time::deltaTime);
      SetWidth(w);
    }
    if (w >= target_) {
      // A target below the present width also ends here, so the bar shrinks in one jump and only
      // growth is animated.
      SetWidth(target_);  // exactly the target, once
      atTarget_ = true;
      w = target_;
    }
  }
  // An empty range would count as full at once, hence the last test. The flag is set before the
  // callback, so a ResetSlider called inside it stays in force.
  if (!completed_ && w >= EndAt && EndAt > StartFrom) {
    completed_ = true;
    if (onSliderComplete) onSliderComplete();
  }
}

}  // namespace sw
