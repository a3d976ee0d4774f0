/*
 * Counts matches made close together and runs down the time left for the next one. Enable starts
 * or extends the combo and refills the bar; Advance lowers the time each update and, at zero, ends
 * the combo as Disable does. Both endings restart the boosters' magic meter, while Reset clears
 * only the flag and the count.
 */
#include "play/ComboMeter.h"

#include <algorithm>
#include <string>

#include "board/BoardFeedback.h"
#include "board/InputLock.h"
#include "platform/Tween.h"
#include "play/LevelFlow.h"
#include "services/LocalizationManager.h"

namespace sw {

void ComboMeter::Reset() {
  isCombo = false;
  comboCount = 0;
}

void ComboMeter::Advance(float dt) {
  if (!isCombo || InputLock::Held()) return;
  float t = comboTime, c = comboCompleteTime;
  // With c = 4, time runs at full speed at t = 3, at 0.7 at t = 1.5 and at 0.4 at t = 0.5. The
  // last branch covers t above c, which can occur after a combo's first match, as that sets
  // comboTime but not comboCompleteTime.
  if (t >= c / 2 && t <= c)
    t -= dt;
  else if (t >= c / 4 && t < c / 2)
    t -= 0.7f * dt;
  else if (t <= c / 4)
    t -= 0.4f * dt;
  else
    t -= dt;
  comboTime = t;
  if (comboSliderFill) comboSliderFill->fillAmount = c > 0 ? std::max(0.f, t / c) : 0;
  if (t <= 0) {
    isCombo = false;
    comboCount = 0;
    FadeComboText(0);
    if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->MagicSliderRestart();
  }
}

void ComboMeter::FadeComboText(float to) {
  Text* t = comboSliderText.get();
  if (!t) return;
  // Ends a fade still running on this text, so two fades do not both write its alpha.
  Tween::Kill(t);
  Tween::Float(
      t, [t] { return t->color.a; }, [t](float a) { t->color.a = a; }, to, 0.2f);
}

int ComboMeter::Enable() {
  if (!isCombo) {
    comboTime = static_cast<float>(ComboActiveSecond);
    comboCount = 1;
    if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->MagicPowerupSliderFill();
    BoardFeedback::Play("combo1");
    FadeComboText(1);
  } else {
    comboCount += 1;
    BoardFeedback::Play(comboCount <= 9 ? "combo" + std::to_string(comboCount) : std::string("combo9"));
    int n = comboCount;
    float a = static_cast<float>(ComboActiveSecond);
    // With 7 seconds as the base, count 2 gives 6.4, 6 gives 5.2, 14 gives 3.5 and 21 gives 2.8.
    // Above 21 the remaining time is kept.
    if (n <= 6)
      comboTime = a - 0.3f * n;
    else if (n <= 14)
      comboTime = a - 0.25f * n;
    else if (n <= 21)
      comboTime = a - 0.2f * n;
    comboCompleteTime = comboTime;
    if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->MagicPowerupSliderFill();
  }
  if (comboSliderFill) comboSliderFill->fillAmount = 1;
  if (comboSliderText)
    comboSliderText->text = LocalizationManager::TextOr("combo", "Combo") + " x" + std::to_string(comboCount);
  LocalizationManager::UseLanguageFont(comboSliderText.get());
  isCombo = true;
  return comboCount;
}

void ComboMeter::Disable() {
  isCombo = false;
  comboCount = 0;
  if (comboSliderFill) comboSliderFill->fillAmount = 0;
  FadeComboText(0);
  if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->MagicSliderRestart();
}

void ComboMeter::SliderFadeIn() {
  if (CanvasGroup* g = comboSliderMain.get())
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1, 0.2f);
}

void ComboMeter::SliderFadeOut() {
  if (CanvasGroup* g = comboSliderMain.get())
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0, 0.2f);
}

}  // namespace sw
