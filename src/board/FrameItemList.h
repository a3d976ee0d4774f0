#pragma once
// A frame's layered stack: the layers front first and the parent object of every item of the frame.
#include <vector>

#include "board/BoardTheme.h"
#include "board/ItemList.h"
#include "platform/GameObject.h"

namespace sw {

class FrameMatch3;

class FrameItemList : public Component {
 public:
  std::vector<ItemList> itemStack;                      // front first (template)
  int itemStackLayerIndex = 0;                          // the current layer
  float itemPositionOffset = BoardTheme::kBackRowRise;  // the waiting row above the slots
  Ref<GameObject> ItemFrame;
  bool isFirstStackExist = false, isBackStackExist = false;

  // Shows the waiting layer behind the current one, stepping over empty layers.
  void BackStackItemNotFound();
  // Records an item in the current layer's column entry, only if that entry is empty.
  void AddItemInList(int column, ItemReferance* item);
  // Clears the current layer's column entry.
  void RemoveItemInList(int column);
  // True when the stack object has a child.
  bool IsItemsExistInFrame() const;
  // Advances the layers if the front row is empty; removes an emptied frame.
  void CheckItemStackLayerActive(GameObject* frame);
  // The layer advance: the next non-empty layer slides forward into the slots.
  void FirstStackItemNotFound(GameObject* frame);
  // Child items that are still alive.
  std::vector<ItemReferance*> ChildItems() const;
};

}  // namespace sw
