#include "board/ItemDropSlot.h"

#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/ItemBucket.h"
#include "board/ItemReferance.h"

namespace sw {

FrameMatch3* ItemDropSlot::frame() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<FrameMatch3>() : nullptr;
}

void ItemDropSlot::OnDrop(GameObject* itemObject) {
  DragAndDrop* drag = itemObject ? itemObject->GetComponent<DragAndDrop>() : nullptr;
  ItemReferance* ir = itemObject ? itemObject->GetComponent<ItemReferance>() : nullptr;
  if (!drag || !ir || !isSlotEmpty) return;

  // Out of the place it came from.
  GameObject* placed = drag->itemPlacedSlot.get();
  Transform* placedParent = placed ? placed->transform().parent() : nullptr;
  FrameMatch3* fromFrame = placedParent ? placedParent->gameObject().GetComponent<FrameMatch3>() : nullptr;
  ItemBucket* fromBucket = placedParent ? placedParent->gameObject().GetComponent<ItemBucket>() : nullptr;
  Ref<FrameMatch3> fromFrameRef = fromFrame;
  DragAndDropObject* reg = gameObject().GetComponentInParent<DragAndDropObject>();
  if (!reg) reg = SceneContext::Near<DragAndDropObject>(*this);
  Ref<DragAndDropObject> regRef = reg;
  // The move as the board model numbers it; the model plays it first and judges it.
  FrameMatch3* toFrame = frame();
  LevelModel::Outcome outcome = LevelModel::Outcome::Illegal;
  if (reg) {
    SolverMove move;
    ItemDropSlot* oldSlot = fromFrame && placed ? placed->GetComponent<ItemDropSlot>() : nullptr;
    if (oldSlot) {
      move.fromFrame = fromFrame->modelIndex;
      move.fromColumn = oldSlot->parentSlotIndex;
    } else if (fromBucket) {
      move.fromBucket = fromBucket->modelIndex;
    }
    move.toFrame = toFrame ? toFrame->modelIndex : -1;
    move.toColumn = parentSlotIndex;
    thread_local std::vector<BoardEvent> events;
    outcome = reg->ModelLanding(move, events);
  }
  if (fromFrame) {
    if (auto* oldSlot = placed->GetComponent<ItemDropSlot>()) {
      if (fromFrame->frameItemList) fromFrame->frameItemList->RemoveItemInList(oldSlot->parentSlotIndex);
      oldSlot->isSlotEmpty = true;
      oldSlot->item.reset();
    }
  } else if (fromBucket) {
    fromBucket->RemoveItemInList(ir);
  }

  // Into this slot and under this frame's stack.
  item = ir;
  isSlotEmpty = false;
  if (reg) ++reg->settling;
  if (toFrame && toFrame->frameItemList)
    itemObject->transform().SetParent(&toFrame->frameItemList->transform());

  // The old frame's layer advance always runs before this frame's match check.
  if (fromFrameRef && fromFrameRef->frameItemList)
    fromFrameRef->frameItemList->CheckItemStackLayerActive(&fromFrameRef->gameObject());
  else if (fromBucket)
    fromBucket->CheckItemStackLayerActive();

  drag->itemPlacedSlot = &gameObject();
  if (toFrame && toFrame->frameItemList) toFrame->frameItemList->AddItemInList(parentSlotIndex, ir);

  if (reg) reg->FrameCurtainOpenClose();
  if (toFrame) toFrame->CheckForMatch();
  if (!regRef) return;
  --regRef->settling;
  // The no-move check's first moment is before the rows this landing brought forward are checked
  // for their own match; both moments must leave a free slot. The model in step has judged both.
  bool stuck = regRef->CheckLevelFail();
  regRef->RunForwardedChecks();
  if (!regRef) return;
  if (regRef->model()) stuck = outcome == LevelModel::Outcome::Dead;
  regRef->CheckForLevelFailDialogOpen(stuck);
}

}  // namespace sw
