#include "progression/RectSlider.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"

namespace sw {

float RectSlider::width() const { return rectProgress ? rectProgress->sizeDelta.x : 0.f; }

void RectSlider::SetWidth(float w) {
  if (RectTransform* rt = rectProgress.get()) rt->sizeDelta.x = w;
}

void RectSlider::OnEnable() {
  if (started_) return;
  started_ = true;
  // A value set before the bar was first shown keeps its target.
  SetWidth(static_cast<float>(StartFrom));
  if (value_ <= 0) CurrentProgress = static_cast<float>(StartFrom);
}

void RectSlider::SetValue(float val) {
  value_ = std::clamp(val, 0.f, 1.f);
  // Offset and span straight from the template widths, so a value set while the bar is hidden holds.
  CurrentProgress = static_cast<float>(EndAt - StartFrom) * value_ + static_cast<float>(StartFrom);
  snapped_ = false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", CurrentProgress);
  Debug::LogVerbose(LogVal + " CURRENT PROGRESS === " + buf);
}

void RectSlider::Update() {
  float w = width();
  if (w >= static_cast<float>(EndAt)) {
    if (!completed_) {
      completed_ = true;
      if (onSliderComplete) onSliderComplete();
    }
    return;
  }
  if (w < CurrentProgress) {
    SetWidth(std::min(CurrentProgress, w + kSpeed * Time::unscaledDeltaTime));
  } else if (!snapped_) {
    SetWidth(CurrentProgress);
    snapped_ = true;
  }
}

void RectSlider::ResetSlider() {
  SetWidth(static_cast<float>(StartFrom));
  completed_ = false;
  snapped_ = true;
  value_ = 0;
  CurrentProgress = static_cast<float>(StartFrom);
}

}  // namespace sw
