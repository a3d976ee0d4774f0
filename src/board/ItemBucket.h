#pragma once
// An item bucket: a pile of items at one pick-up spot. Only the top item can be taken; buckets take
// nothing back and have no slots in the registry.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class ItemReferance;

// The pile: its own object, the parent of the pile's items.
class BucketItemList : public Component {
 public:
  std::vector<Ref<ItemReferance>> bucketItems;  // top first
};

class ItemBucket : public Component {
 public:
  Ref<GameObject> itemSlot;     // the pick-up spot (template)
  Ref<GameObject> box_1_close;  // closed-box picture shown when empty (template)
  Ref<BucketItemList> bucketItemsList;
  float itemPositionOffset = -0.1f;
  int modelIndex = -1;      // its number in the level file and the board model
  Ref<Text> itemCountText;  // count of items left (template)
  bool isMoveHorizontal = false, isMoveVertical = false;
  float moveSpeed = 0.3f;
  float StartPosition = 0, EndPosition = 5;  // template
  Vector3 startPosition, endPosition;

  void Start() override;
  void LateUpdate() override;  // movers move, wrap and carry the pile
  // Lays out the pile and registers its items in the live-item list.
  void SetObjectPosition();
  // Takes an item out of the pile.
  void RemoveItemInList(ItemReferance* item);
  // Brings the next item up when no item of the pile is pickable.
  void CheckItemStackLayerActive();
  int Count() const;  // live items left in the pile
};

}  // namespace sw
