/*
 * Raises OnClick on press or on release, as clickAs selects, while Interactable is set.
 */
#include "play/SpriteClick.h"

namespace sw {

void SpriteClick::OnMouseDown() {
  if (Interactable && clickAs == ClickType::Collider) OnClick.Invoke();
}

void SpriteClick::OnMouseUpAsButton() {
  if (Interactable && clickAs == ClickType::Button) OnClick.Invoke();
}

}  // namespace sw
