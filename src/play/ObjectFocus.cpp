#include "play/ObjectFocus.h"

#include "platform/Tween.h"

namespace sw {

void ObjectFocus::EnableFocus(const std::string& /*message*/, bool arrow) {
  if (!layer_) {
    Canvas* canvas = gameObject().AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = kFocusOrder;
    canvas->receivesPresses = true;
    layer_ = canvas;
  }
  // Fades run on real time: tutorials may hold game time still.
  if (GameObject* dim = animInstantiateParent.get()) {
    if (auto* image = dim->GetComponent<Image>()) {
      image->color.a = 0;
      dim->SetActive(true);
      Tween::Kill(image);
      Tween::Float(
          image, [image] { return image->color.a; }, [image](float a) { image->color.a = a; }, 0.95f, 0.3f)
          .SetUpdate(true);
    } else {
      dim->SetActive(true);
    }
  }
  isArrowShown_ = arrow && animObject;
  if (arrow)
    if (GameObject* pointer = animObject.get()) {
      pointer->SetActive(true);
      PlaceArrow();
    }
  if (CanvasGroup* group = objectMsg.get()) {
    group->alpha = 0;
    Tween::Kill(group);
    Tween::Float(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.5f)
        .SetUpdate(true);
  }
}

void ObjectFocus::LateUpdate() {
  if (!isArrowShown_ || !layer_) return;
  if (GameObject* pointer = animObject.get(); pointer && pointer->activeSelf()) PlaceArrow();
}

void ObjectFocus::PlaceArrow() {
  GameObject* pointer = animObject.get();
  if (!pointer) return;
  // An arrow made on the object itself is placed (and moved) by its own layout.
  for (Transform* t = pointer->transform().parent(); t; t = t->parent())
    if (t == &transform()) return;
  auto* arrowRt = pointer->GetComponent<RectTransform>();
  auto* ownRt = GetComponent<RectTransform>();
  if (!arrowRt || !ownRt) {
    pointer->transform().SetPosition(transform().position());
    return;
  }
  // Screen UI is laid out by its rectangles, not its transforms: the arrow's pivot goes onto the
  // object's pivot on screen, through the arrow's own scale of canvas units to pixels.
  Affine2 m = arrowRt->CanvasMatrix();
  Vector2 origin = m.Apply({0, 0}), unitX = m.Apply({1, 0}), unitY = m.Apply({0, 1});
  float kx = Vector2::Distance(origin, unitX), ky = Vector2::Distance(origin, unitY);
  if (kx <= 0 || ky <= 0) return;
  Vector2 d = ownRt->ScreenPosition() - origin;
  arrowRt->anchoredPosition = arrowRt->anchoredPosition + Vector2{d.x / kx, d.y / ky};
}

void ObjectFocus::DisableFocus() {
  isArrowShown_ = false;
  if (CanvasGroup* group = objectMsg.get()) {
    Tween::Kill(group);
    group->alpha = 0;
  }
  if (Canvas* canvas = layer_.get()) {
    // Off at once (the component itself goes at the end of the update).
    canvas->overrideSorting = false;
    canvas->receivesPresses = false;
    canvas->SetEnabled(false);
    Destroy(canvas);
  }
  layer_.reset();
  if (GameObject* pointer = animObject.get()) pointer->SetActive(false);
  if (GameObject* dim = animInstantiateParent.get()) dim->SetActive(false);
}

}  // namespace sw
