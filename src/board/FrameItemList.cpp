/*
 * Moves a frame's layers forward as its front row empties. CheckItemStackLayerActive stops while a
 * touchable item remains in front; otherwise FirstStackItemNotFound slides the next filled layer
 * into the slots, BackStackItemNotFound shows the one behind it, and the frame is queued for a
 * match check. itemStackLayerIndex is the shared cursor: it only grows here, and AddItemInList and
 * RemoveItemInList work on the layer it points at.
 */
#include "board/FrameItemList.h"

#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

namespace sw {

std::vector<ItemReferance*> FrameItemList::ChildItems() const {
  std::vector<ItemReferance*> out;
  for (Transform* ch : transform().children()) {
    GameObject& go = ch->gameObject();
    if (!go.IsAlive() || go.isPendingDestroy()) continue;
    if (auto* ir = go.GetComponent<ItemReferance>(); ir && !ir->matched) out.push_back(ir);
  }
  return out;
}

bool FrameItemList::IsItemsExistInFrame() const { return transform().childCount() > 0; }

void FrameItemList::AddItemInList(int column, ItemReferance* item) {
  if (itemStackLayerIndex < 0 || itemStackLayerIndex >= static_cast<int>(itemStack.size())) return;
  auto& entries = itemStack[itemStackLayerIndex].item;
  if (column < 0) return;
  // Grown on demand: column 2 in a row of one entry makes it three long, with column 1 left empty.
  if (column >= static_cast<int>(entries.size())) entries.resize(column + 1);
  if (!entries[column]) entries[column] = item;
}

void FrameItemList::RemoveItemInList(int column) {
  if (itemStackLayerIndex < 0 || itemStackLayerIndex >= static_cast<int>(itemStack.size())) return;
  auto& entries = itemStack[itemStackLayerIndex].item;
  if (column < 0 || column >= static_cast<int>(entries.size())) return;
  // The entry is emptied, not erased, so the other columns keep their indices.
  if (entries[column]) entries[column].reset();
}

// Ends with the cursor on the last layer or directly before a layer that holds an item. From 0,
// with layer 1 empty and layer 2 filled, the cursor moves to 1 and row 2 is shown.
void FrameItemList::BackStackItemNotFound() {
  while (true) {
    int last = static_cast<int>(itemStack.size()) - 1;
    if (itemStackLayerIndex >= last) return;
    bool any = false;
    for (auto& r : itemStack[itemStackLayerIndex + 1].item)
      if (r) {
        r->gameObject().SetActive(true);
        any = true;
      }
    if (any) return;
    ++itemStackLayerIndex;
  }
}

void FrameItemList::CheckItemStackLayerActive(GameObject* frame) {
  auto items = ChildItems();
  FrameMatch3* f = frame ? frame->GetComponent<FrameMatch3>() : nullptr;
  // FrameDisable does nothing unless isFrameDistroy is set, and the method goes on to the layer
  // advance either way.
  if (items.empty() && f) f->FrameDisable();
  for (auto* ir : items)
    if (ir->TouchOn()) return;  // the front row is not empty
  ItemFrame = frame;
  FirstStackItemNotFound(frame);
}

void FrameItemList::FirstStackItemNotFound(GameObject* frame) {
  FrameMatch3* f = frame ? frame->GetComponent<FrameMatch3>() : nullptr;
  while (true) {
    isFirstStackExist = false;
    if (itemStackLayerIndex + 1 >= static_cast<int>(itemStack.size())) return;
    ++itemStackLayerIndex;
    auto& layer = itemStack[itemStackLayerIndex].item;

    // One sequence for the row: each item slides down in turn, growing to the front row's size.
    auto seq = Tween::Sequence();
    // Append waits for the item before and Join runs beside it, so a row of three takes 0.15
    // seconds. The slots are filled below without waiting for the slide.
    for (auto& r : layer)
      if (r) {
        Transform* t = &r->transform();
        seq.Append(Tween::LocalMoveY(t, t->localPosition().y - itemPositionOffset, 0.05f));
        r->restScale = 1;
        seq.Join(Tween::Scale(t, {1, 1, 1}, 0.05f));
      }

    for (int c = 0; c < static_cast<int>(layer.size()) && c < kFrameSlots; ++c) {
      ItemReferance* ir = layer[c].get();
      if (!ir) continue;
      ir->gameObject().SetActive(true);
      ItemDropSlot* s = f ? f->slot(c) : nullptr;
      if (auto* d = ir->dragAndDrop.get()) {
        d->itemPlacedSlot = s ? &s->gameObject() : nullptr;
        d->isShowOnFrame = true;
      }
      if (s) {
        s->isSlotEmpty = false;
        s->item = ir;
      }
      ir->SetTouch(true);
      ir->SetColorAndOrder(Color::white(), SortingOrder::kFrontItem);
      if (ir->objectRopeLock) ir->objectRopeLock->RopeLockFrontActive();
      isFirstStackExist = true;
    }
    if (isFirstStackExist) {
      // The row behind is shown first, as the match check may run at once and advance the layers
      // again.
      BackStackItemNotFound();
      // A row can come forward already matched: it is cleared as soon as what brought it is done.
      DragAndDropObject* reg = f ? f->gameObject().GetComponentInParent<DragAndDropObject>() : nullptr;
      if (!reg) reg = SceneContext::Near<DragAndDropObject>(*this);
      if (reg)
        reg->RowCameForward(f);
      else if (f)
        f->CheckForMatch();
      return;
    }
  }
}

}  // namespace sw
