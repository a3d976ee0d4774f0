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
  if (arrow)
    if (GameObject* pointer = animObject.get()) {
      pointer->SetActive(true);
      pointer->transform().SetPosition(transform().position());
    }
  if (CanvasGroup* group = objectMsg.get()) {
    group->alpha = 0;
    Tween::Kill(group);
    Tween::Float(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.5f)
        .SetUpdate(true);
  }
}

void ObjectFocus::DisableFocus() {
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
