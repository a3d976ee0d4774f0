#pragma once
// The combo meter: matches made in quick succession count up a combo, each step shortening the time
// to the next one; the bar drains faster at first and slower near its end, and an empty bar ends the
// combo. Each step fills the magic meter of the boosters; the combo's end starts that meter over.
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"

namespace sw {

class ComboMeter : public Component {
 public:
  Ref<SceneContext> context;  // the scene's controllers (the boosters, the pools)
  bool isCombo = false;
  int comboCount = 0;
  int ComboActiveSecond = 7;  // template
  float comboTime = 7;
  float comboCompleteTime = 5;
  Ref<Image> comboSliderFill;        // fill = comboTime / comboCompleteTime (template)
  Ref<Text> comboSliderText;         // "Combo x" + count (template)
  Ref<CanvasGroup> comboSliderMain;  // the combo bar's group (template)

  // A new level starts without a combo.
  void Reset();
  // Advances the combo and returns the new count.
  int Enable();
  // Ends the combo.
  void Disable();
  // One update: the bar drains while nothing holds the board; an empty bar ends the combo.
  void Advance(float dt);
  // Fade the combo bar group in or out.
  void SliderFadeIn();
  void SliderFadeOut();

 private:
  void FadeComboText(float to);
};

}  // namespace sw
