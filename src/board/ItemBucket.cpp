/*
 * Runs a pile of items at one pick-up spot, where one item at a time is shown and touchable. Start
 * dresses the box, works out the mover's path, joins the registry and lays out the pile;
 * LateUpdate then carries a moving bucket and its pile together. When an item leaves,
 * RemoveItemInList must run before CheckItemStackLayerActive, which could otherwise still find the
 * taken item touchable and bring up nothing.
 */
#include "board/ItemBucket.h"

#include <algorithm>

#include "board/BoardLevel.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "board/WrapMover.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {

// An entry whose item is gone reads as null and is not counted, so the result can be below the
// list's size.
int ItemBucket::Count() const {
  if (!bucketItemsList) return 0;
  int n = 0;
  for (auto& r : bucketItemsList->bucketItems)
    if (r) ++n;
  return n;
}

void ItemBucket::Start() {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  if (box_1_close && gm && gm->Box_1_Close)
    if (auto* r = box_1_close->GetComponent<SpriteRenderer>()) r->sprite = gm->Box_1_Close;
  auto* r = GetComponent<SpriteRenderer>();
  if (itemCountText) {
    if (gm) itemCountText->font = gm->TMPro_Font_Asset;
    if (r && gm && gm->Box_1) r->sprite = gm->Box_1;
  } else if (r && gm && gm->Box_2) {
    r->sprite = gm->Box_2;
  }
  Vector3 p = transform().position();
  // Just the moving axis takes the template's end points. With StartPosition 0 and EndPosition 5,
  // a horizontal bucket placed at y 2 runs between (0, 2) and (5, 2).
  if (isMoveHorizontal) {
    startPosition = {StartPosition, p.y, p.z};
    endPosition = {EndPosition, p.y, p.z};
  }
  if (isMoveVertical) {
    startPosition = {p.x, StartPosition, p.z};
    endPosition = {p.x, EndPosition, p.z};
  }
  if ((isMoveHorizontal || isMoveVertical) && bucketItemsList) bucketItemsList->transform().SetPosition(p);
  if (box_1_close) box_1_close->SetActive(Count() == 0);
  DragAndDropObject* reg = gameObject().GetComponentInParent<DragAndDropObject>();
  if (!reg) reg = SceneContext::Near<DragAndDropObject>(*this);
  if (reg) reg->BucketList.push_back(this);
  SetObjectPosition();
}

void ItemBucket::LateUpdate() {
  if (!isMoveHorizontal && !isMoveVertical) return;
  Transform& t = transform();
  Vector3 p = WrapMoverStep(t.position(), startPosition, endPosition, moveSpeed, Time::deltaTime);
  t.SetPosition(p);
  // The pile is a separate object, not a child of the bucket, so it must be moved along
  // explicitly.
  if (bucketItemsList) bucketItemsList->transform().SetPosition(p);
}

void ItemBucket::SetObjectPosition() {
  // Leaving here on an empty pile also keeps the front() call below off an empty list.
  if (!bucketItemsList || Count() == 0) return;
  if (itemCountText) itemCountText->text = std::to_string(Count());
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  Vector3 spot = itemSlot ? itemSlot->transform().position() : transform().position();
  bool first = true;
  for (auto& ref : bucketItemsList->bucketItems) {
    ItemReferance* ir = ref.get();
    if (!ir) continue;
    Vector3 p = spot;
    // With the default offset of -0.1 a waiting item rests 0.1 above the spot;
    // CheckItemStackLayerActive later adds the same -0.1 to its y, which brings it down onto the
    // spot.
    if (!first) p.y -= itemPositionOffset;
    first = false;
    ir->transform().SetPosition(p);
    ir->SetTouch(false);
    if (auto* d = ir->dragAndDrop.get()) {
      d->currentSlotIndex = -1;
      d->itemPlacedSlot = itemSlot;
    }
    ir->SetColorAndOrder(gm ? gm->stackItemColor : Color::white(), SortingOrder::kStackItem);
    ir->gameObject().SetActive(false);
    if (gm) gm->GoodsItemsObject.push_back(ir);
  }
  if (ItemReferance* top = bucketItemsList->bucketItems.front().get()) {
    top->SetTouch(true);
    top->SetColorAndOrder(Color::white(), SortingOrder::kFrontItem);
    top->gameObject().SetActive(true);
  }
}

void ItemBucket::RemoveItemInList(ItemReferance* item) {
  if (!bucketItemsList) return;
  auto& list = bucketItemsList->bucketItems;
  std::erase_if(list, [item](const Ref<ItemReferance>& r) { return r.get() == item; });
  std::erase_if(list, [](const Ref<ItemReferance>& r) { return !r; });
  if (itemCountText) itemCountText->text = std::to_string(Count());
  if (Count() == 0 && box_1_close) box_1_close->SetActive(true);
}

void ItemBucket::CheckItemStackLayerActive() {
  if (!bucketItemsList || Count() == 0) return;
  auto& list = bucketItemsList->bucketItems;
  // While one item is still touchable no other is brought up, so a repeated call changes nothing.
  for (auto& r : list)
    if (r && r->TouchOn()) return;
  ItemReferance* top = nullptr;
  for (auto& r : list)
    if (r) {
      top = r.get();
      break;
    }
  if (!top) return;
  Transform* t = &top->transform();
  Tween::MoveY(t, t->position().y + itemPositionOffset, 0.05f);
  top->SetTouch(true);
  // It pops in from nothing, but the player may take it at once: it is pressed at its full size.
  if (auto* box = top->itemCollider.get()) box->minPressScale = top->restScale;
  if (auto* d = top->dragAndDrop.get()) d->itemPlacedSlot = itemSlot;
  top->SetColorAndOrder(Color::white(), SortingOrder::kFrontItem);
  top->gameObject().SetActive(true);
}

}  // namespace sw
