#pragma once
// The focus highlight of tutorials and booster teaching: the object is lifted above everything (its
// own drawing layer at order 500 that also takes presses), the screen behind it dims, an arrow
// points at it and its message fades in.
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class ObjectFocus : public Component {
 public:
  static constexpr int kFocusOrder = 500;
  Ref<GameObject> animObject;             // the pointing arrow
  Ref<GameObject> animInstantiateParent;  // the full-screen dimming image
  Ref<CanvasGroup> objectMsg;             // optional message group

  // Lifts and highlights the object; the message text is not used (the group shows its own).
  void EnableFocus(const std::string& message, bool arrow);
  // Puts the object back in its place and hides the arrow and the dimming.
  void DisableFocus();
  bool isFocused() const { return static_cast<bool>(layer_); }
  // The arrow stays on the object while it moves (a panel popping in carries its buttons along).
  void LateUpdate() override;

 private:
  void PlaceArrow();
  Ref<Canvas> layer_;  // the lifting layer while focused
  bool isArrowShown_ = false;
};

}  // namespace sw
