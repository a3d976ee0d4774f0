/*
 * Pops a panel in when it is enabled and shrinks it away on request, in real time so that held
 * game time does not stop it. Enabling locks the clickable buttons and starts PopIn, whose
 * finished tween unlocks them. ClosePanel shrinks the panel and then runs the callback but leaves
 * the object active, so hiding it is the caller's part.
 */
#include "play/PanelAnimation.h"

#include <exception>

#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Tween.h"

namespace sw {

void PanelAnimation::OnEnable() {
  // The panel's own name, with its parent's when the animation sits on a generic child ("Panel").
  Transform* up = transform().parent();
  FrameStats::Note("panel opened: " + (up ? up->gameObject().name + "/" : std::string()) + gameObject().name);
  for (auto& b : clickable)
    if (b) b->interactable = false;
  // Keeps the panel invisible until PopIn has set its scale to 0 at the end of the frame;
  // otherwise it could show at full size for a moment.
  if (auto* g = GetComponent<CanvasGroup>()) g->alpha = 0;
  opening_ = true;
  StartCoroutine(PopIn(this));
}

Routine PanelAnimation::PopIn(PanelAnimation* self) {
  co_await EndOfFrame{};
  Transform* t = &self->transform();
  Tween::Kill(&self->gameObject());
  t->SetLocalScale({0, 0, 1});
  if (auto* g = self->GetComponent<CanvasGroup>()) g->alpha = 1;
  self->FadeCloseButton(1, 0.2f, Ease::OutSine);
  // The component can be gone when the tween completes, so the callback holds a Ref instead of
  // self.
  Ref<PanelAnimation> ref = self;
  Tween::Scale(t, self->PanelScale, kOpenSeconds).SetEase(Ease::OutBack).SetUpdate(true).OnComplete([ref] {
    if (!ref) return;
    ref->opening_ = false;
    // A panel reopened after ClosePanel gets its close button back.
    if (ref->closeBtn)
      if (auto* b = ref->closeBtn->GetComponent<Button>()) b->interactable = true;
    for (auto& b : ref->clickable)
      if (b) b->interactable = true;
  });
}

void PanelAnimation::FadeCloseButton(float to, float seconds, Ease ease) {
  GameObject* btn = closeBtn.get();
  Image* image = btn ? btn->GetComponent<Image>() : nullptr;
  if (!image) return;
  // A fade-in starts from transparent, while a fade-out goes on from the current alpha, so closing
  // during the fade-in does not make the button jump.
  if (to > 0) image->color.a = 0;
  Tween::Kill(image);
  Tween::Float(
      image, [image] { return image->color.a; }, [image](float a) { image->color.a = a; }, to, seconds)
      .SetEase(ease)
      .SetUpdate(true);
}

// The buttons in clickable keep their state here, so callers guard against presses during the
// close, as LevelPause does with quitStep.
void PanelAnimation::ClosePanel(std::function<void()> callBack) {
  if (closeBtn)
    if (auto* b = closeBtn->GetComponent<Button>()) b->interactable = false;
  FadeCloseButton(0, 0.15f, Ease::InSine);
  Tween::Kill(&gameObject());
  opening_ = false;
  Tween::Scale(&transform(), 0.f, kCloseSeconds)
      .SetEase(Ease::InBack)
      .SetUpdate(true)
      .OnComplete([cb = std::move(callBack)] { SafeCall("panel close", cb); });
}

}  // namespace sw
