#pragma once
// One of a frame's three drop slots.
#include "platform/GameObject.h"

namespace sw {

class ItemReferance;
class FrameMatch3;

class ItemDropSlot : public Component {
 public:
  bool isSlotEmpty = true;  // available: false while it holds an item and while its frame is blocked
  Ref<ItemReferance> item;
  int slotIndex = 0;        // position in the registry's DropTarget
  int parentSlotIndex = 0;  // column in its frame, 0 to 2

  // The slot takes a landed item: stacks updated, old frame advanced, curtains, match check.
  void OnDrop(GameObject* itemObject);
  FrameMatch3* frame() const;  // the frame it belongs to, if any
};

}  // namespace sw
