#pragma once
// A press trigger for scene pictures with a touch target (BoxCollider2D): fires as a button (on a
// release over it) or at once on the press.
#include "platform/GameObject.h"
#include "play/GameEvent.h"

namespace sw {

class SpriteClick : public Component {
 public:
  enum class ClickType { Button = 0, Collider = 1 };
  bool Interactable = true;
  ClickType clickAs = ClickType::Button;
  GameEvent OnClick;

  void OnMouseDown() override;        // fires for Collider
  void OnMouseUpAsButton() override;  // fires for Button
};

}  // namespace sw
