/*
 * Coordinates one board: it hands the registered slots to a picked-up item, passes a landing to
 * the chosen slot, and runs the checks that a landing or a match sets off. Frames add themselves
 * and their slots to the shared lists, and RemoveFrame takes them out again. Landings given to
 * ModelLanding are also played on a rules model; once marked out of step, it is rebuilt from
 * BoardAsLevel before the next landing. Rows that slide forward wait in a queue while settling is
 * above 0, so one match finishes before the next is looked for.
 */
#include "board/DragAndDropObject.h"

#include <algorithm>
#include <array>
#include <optional>

#include "board/BoardFeedback.h"
#include "board/BoardLevel.h"
#include "board/DragAndDrop.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "platform/Log.h"
#include "platform/Routine.h"

namespace sw {

void DragAndDropObject::Awake() {
  if (SceneContext* context = SceneContext::OfObject(gameObject())) context->Provide<DragAndDropObject>(this);
}

void DragAndDropObject::StartModel(const LevelTemplate& level) {
  model_ = std::make_unique<LevelModel>(level);
}

// The rebuild reads the board before the move is applied, so a landing has to be reported while
// its item is still recorded in its old place; otherwise the move would be played on a board that
// already contains it. Without a model the result is Illegal and events is left empty.
LevelModel::Outcome DragAndDropObject::ModelLanding(const SolverMove& move, std::vector<BoardEvent>& events) {
  events.clear();
  if (stale_ && !placedFrames.empty()) {
    model_ = std::make_unique<LevelModel>(BoardAsLevel());
    stale_ = false;
    Debug::LogVerbose("board model made again from the board");
  }
  if (!model_ || stale_) return LevelModel::Outcome::Illegal;
  auto outcome = model_->Apply(move, events, false);
  if (outcome == LevelModel::Outcome::Illegal) ModelOutOfStep("a landing the model does not allow");
  return outcome;
}

void DragAndDropObject::ModelOutOfStep(const std::string& why) {
  if (!model_ || stale_) return;
  Debug::LogVerbose("board model out of step: " + why);
  stale_ = true;
}

LevelTemplate DragAndDropObject::BoardAsLevel() const {
  // Only what the model reads: each item's kind and whether a rope holds it. Matched items still
  // shrinking away are no longer on the board.
  auto item = [](const ItemReferance* ir) -> std::optional<ItemDef> {
    if (!ir || ir->matched) return std::nullopt;
    ItemDef d;
    d.sprite = ir->IdentityName();
    d.isRopeLock = ir->isRopeLock;
    return d;
  };
  LevelTemplate level;
  level.file = "current-board";
  for (const auto& ref : placedFrames) {
    FrameMatch3* f = ref.get();
    FrameDef fd;
    bool listed = false;
    // A frame that has left FrameList is still written, with no stack, so the frames after it keep
    // their level-file numbers.
    for (auto& r : FrameList) listed = listed || (f && r.get() == f);
    FrameItemList* st = listed ? f->frameItemList.get() : nullptr;
    fd.hasStack = st != nullptr;
    if (st) {
      fd.isFrameBlocked = f->isFrameBlocked && f->lockedCount > 0;
      fd.lockedCount = fd.isFrameBlocked ? f->lockedCount : 0;
      fd.isFrameCurtain = f->isFrameCurtain && !isAllCurtainOpen;
      fd.isDefaultCurtainClose = fd.isFrameCurtain && !f->isCurtainOpen;
      fd.isFrameDistroy = f->isFrameDistroy;
      std::array<std::optional<ItemDef>, 3> front;
      for (int c = 0; c < 3; ++c) {
        ItemDropSlot* sl = f->slot(c);
        front[c] = item(sl ? sl->item.get() : nullptr);
      }
      fd.layers.push_back(front);
      // The current layer was taken from the slots above, so the stack is read from the next one
      // on. At index 1 of 4 layers, rows 2 and 3 follow the front row.
      for (size_t l = static_cast<size_t>(std::max(0, st->itemStackLayerIndex)) + 1; l < st->itemStack.size();
           ++l) {
        std::array<std::optional<ItemDef>, 3> row;
        const auto& entries = st->itemStack[l].item;
        for (size_t c = 0; c < 3 && c < entries.size(); ++c) row[c] = item(entries[c].get());
        fd.layers.push_back(row);
      }
    }
    level.frames.push_back(std::move(fd));
  }
  for (const auto& ref : placedBuckets) {
    BucketDef bd;
    if (ItemBucket* b = ref.get(); b && b->bucketItemsList)
      for (auto& r : b->bucketItemsList->bucketItems)
        if (auto d = item(r.get())) bd.items.push_back(*d);  // top first
    level.buckets.push_back(std::move(bd));
  }
  return level;
}

void DragAndDropObject::OnDragStart(DragAndDrop* d) {
  if (!d) return;
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  if (gm && !gm->startTimer) gm->startTimer = true;  // the first pick-up starts the clock
  BoardFeedback::Play("objectTap");
  BoardFeedback::Vibrate(35);
  d->SquashTween();
  ItemReferance* ir = d->item();
  // Read before the order is raised below; OnDropEnd puts this value back.
  spriteSortingOrder = ir ? ir->Order() : 0;
  if (!ir) return;
  if (gm && gm->isLevelOnBording) {
    if (auto* r = ir->GetComponent<SpriteRenderer>()) r->sortingOrder = SortingOrder::kHeldInTutorial;
  } else if (ir->isHiddenItem) {
    ir->SetOrder(SortingOrder::kHeld);
  } else if (auto* r = ir->GetComponent<SpriteRenderer>()) {
    r->sortingOrder = SortingOrder::kHeld;
  }
  d->SetDropTarget(DropTarget);
}

void DragAndDropObject::OnDropEnd(DragAndDrop* d) {
  if (!d) return;
  // The slot's OnDrop may end in the item being destroyed, so the reference is tested before d is
  // used again.
  Ref<DragAndDrop> keep = d;
  if (ItemDropSlot* s = dropTargetSlot.get()) s->OnDrop(&d->gameObject());
  dropTargetSlot.reset();
  isDragging = false;
  if (!keep) return;
  d->EndGlide();
  ItemReferance* ir = d->item();
  if (!ir) return;
  if (ir->isHiddenItem)
    ir->SetOrder(spriteSortingOrder);
  else if (auto* r = ir->GetComponent<SpriteRenderer>())
    r->sortingOrder = spriteSortingOrder;
}

// CheckForMatch calls this as it resolves a match. With two locks at 3 and 2, the first three
// matches open the first lock and the next two the second.
void DragAndDropObject::FrameLockedCheck() {
  // Only the first chain-locked frame whose count has not yet run out counts down.
  for (auto& f : FrameList)
    if (f && f->isFrameBlocked && f->lockedCount > 0) {
      f->FrameLockedCountDecrease();
      return;
    }
}

void DragAndDropObject::FrameCurtainOpenClose() {
  if (isAllCurtainOpen) return;
  auto frames = FrameList;
  for (auto& f : frames)
    if (f && f->isFrameCurtain) f->CurtainOpenClose();
}

void DragAndDropObject::FrameAllCurtainOpen() {
  auto frames = FrameList;
  for (auto& f : frames)
    if (f && f->isFrameCurtain) {
      // The flag stops later toggles; it stays false when no listed frame has a curtain.
      isAllCurtainOpen = true;
      f->CurtainOpen();
    }
}

void DragAndDropObject::RowCameForward(FrameMatch3* frame) {
  if (!frame) return;
  forwarded.push_back(frame);
  if (settling == 0) RunForwardedChecks();
}

void DragAndDropObject::RunForwardedChecks() {
  // Holding the counter up keeps a nested match from starting this loop again: CheckForMatch takes
  // it from 1 to 2 and back to 1, not to 0, so new rows are only appended.
  ++settling;
  // A check may bring yet another row forward: it joins the end of the list.
  for (size_t i = 0; i < forwarded.size(); ++i) {
    // A copy of the reference, since an append during the check can move the vector's storage.
    Ref<FrameMatch3> f = forwarded[i];
    if (f) f->CheckForMatch();
  }
  forwarded.clear();
  --settling;
}

void DragAndDropObject::CheckForLevelFailDialogOpen(bool stuckAlready) {
  Ref<DragAndDropObject> self = this;
  Wait(this, 0.5f, [self, stuckAlready] {
    if (!self || !(stuckAlready || self->CheckLevelFail())) return;
    if (BoardLevel* gm = SceneContext::Near<BoardLevel>(*self)) gm->LevelFailed("shuffle");
  });
}

// Chain-locked and closed-curtain frames count as full, because FrameBlocked marks their slots not
// empty. An empty FrameList also gives true.
bool DragAndDropObject::CheckLevelFail() const {
  for (auto& f : FrameList) {
    if (!f) continue;
    for (int c = 0; c < kFrameSlots; ++c)
      if (ItemDropSlot* s = f->slot(c); s && s->isSlotEmpty) return false;
  }
  return true;
}

void DragAndDropObject::RemoveFrame(FrameMatch3* frame) {
  if (!frame) return;
  std::erase_if(DropTarget, [frame](const Ref<ItemDropSlot>& s) { return !s || s->frame() == frame; });
  std::erase_if(FrameList, [frame](const Ref<FrameMatch3>& f) { return !f || f.get() == frame; });
}

}  // namespace sw
