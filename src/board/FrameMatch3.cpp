/*
 * Runs one frame of slots: it lays out the stack, finds a row of one kind, clears it, and opens
 * locks and curtains. Start registers the frame and calls SetObjectPosition, which also serves a
 * shuffle. CheckForMatch marks the items matched, starts their shrinking and brings the next row
 * forward at once, while AfterMatch tidies up later. A slot keeps two separate facts, the item it
 * refers to and whether it is free; blocking a frame leaves the first alone, so the second can be
 * worked out from it again.
 */
#include "board/FrameMatch3.h"

#include <cmath>
#include <string>

#include "board/BoardBoosters.h"
#include "board/BoardFeedback.h"
#include "board/BoardLevel.h"
#include "board/BoardOnboarding.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "board/WrapMover.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {
namespace {
// A registry above the frame in the hierarchy wins over the scene's own, so the frame joins the
// board it sits in.
DragAndDropObject* RegistryOf(const Component* c) {
  if (auto* r = c->gameObject().GetComponentInParent<DragAndDropObject>()) return r;
  return SceneContext::Near<DragAndDropObject>(*c);
}

Color StackColor(const Component& from) {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(from);
  return gm ? gm->stackItemColor : Color::white();
}

// Counts waiting rows as well as the front one. Matched items drop out as soon as they are marked,
// though they are still shrinking.
int LiveItemCount(const Component& from) {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(from);
  if (!gm) return 0;
  int n = 0;
  for (auto& r : gm->GoodsItemsObject)
    if (r && !r->matched) ++n;
  return n;
}
}  // namespace

ItemDropSlot* FrameMatch3::slot(int column) const {
  if (column < 0 || column >= kFrameSlots || !frameSlot[column]) return nullptr;
  return frameSlot[column]->GetComponent<ItemDropSlot>();
}

void FrameMatch3::Start() {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  if (gm && gm->Frame_1)
    if (auto* r = GetComponent<SpriteRenderer>()) r->sprite = gm->Frame_1;

  // Curtain and lock are created before SetObjectPosition, which closes or opens the curtain
  // through the animator found here.
  if (isFrameCurtain && gm && gm->FrameCurtain) {
    if (GameObject* c = gm->FrameCurtain(&transform())) {
      FrameCurtain = c;
      FrameCurtainAnimator = c->GetComponentInChildren<Animator>(true);
    }
  }
  if (isFrameBlocked && gm && gm->FrameChainLock) {
    if (GameObject* lock = gm->FrameChainLock(&transform())) {
      if (auto* cl = lock->GetComponentInChildren<sw::FrameChainLock>(true)) {
        frameLock = cl->textCounterMain;
        frameUnlockEffect = cl->frameUnlockEffect;
        lockedMatchCountText = cl->lockedMatchCountText;
      }
      lockedFrame = lock;
      lock->SetActive(true);
      if (lockedMatchCountText) lockedMatchCountText->text = std::to_string(lockedCount);
    }
  }
  Vector3 p = transform().position();
  if (isMoveHorizontal) {
    startPosition = {startPositionX, p.y, p.z};
    endPosition = {endPositionX, p.y, p.z};
    if (frameItemList) frameItemList->transform().SetPosition(p);
  }
  if (isMoveVertical) {
    // For a vertical mover startPositionX and endPositionX hold y values.
    startPosition = {p.x, startPositionX, p.z};
    endPosition = {p.x, endPositionX, p.z};
    if (frameItemList) frameItemList->transform().SetPosition(p);
  }
  if (isFrameDistroy) {
    body_ = GetComponent<RigidBody2D>();
    // No gravity until StartFalling sets it to 1, the value LateUpdate tests for.
    if (body_) body_->gravityScale = 0;
    if (frameItemList) frameItemList->transform().SetPosition(p);
    if (gm) gm->GetGameplayBottomMaxValue();
  }
  if (DragAndDropObject* reg = RegistryOf(this)) reg->FrameList.push_back(this);
  SetObjectPosition(false);
}

void FrameMatch3::LateUpdate() {
  Transform& t = transform();
  if (isMoveHorizontal || isMoveVertical) {
    Vector3 p = WrapMoverStep(t.position(), startPosition, endPosition, moveSpeed, Time::deltaTime);
    t.SetPosition(p);
    if (frameItemList) frameItemList->transform().SetPosition(p);
  } else if (isFrameDistroy && body_ && body_->gravityScale == 1) {
    if (frameItemList) frameItemList->transform().SetPosition(t.position());
  }
}

// Slots and items are appended to DropTarget and GoodsItemsObject without clearing them, so laying
// out the same frame again adds them twice unless the lists were emptied before. The steps depend
// on each other: slots are emptied first, then all items hidden, then placed, and only then are
// the front row and the one behind it switched on.
void FrameMatch3::SetObjectPosition(bool isShuffle) {
  FrameItemList* stack = frameItemList.get();
  if (!stack) return;
  DragAndDropObject* reg = RegistryOf(this);
  if (!reg) return;
  if (isShuffle) reg->ModelOutOfStep("a shuffle");
  for (int c = 0; c < kFrameSlots; ++c) {
    ItemDropSlot* s = slot(c);
    if (!s) continue;
    s->isSlotEmpty = true;
    s->item.reset();
    reg->DropTarget.push_back(s);
    s->slotIndex = static_cast<int>(reg->DropTarget.size()) - 1;
    s->parentSlotIndex = c;
  }
  if (stack->itemStack.empty()) return;

  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  // Index of this frame's first slot, which holds only when all its slots were pushed above. With
  // three slots a frame, the second frame leaves 6 in the list, so base is 3 and column 2 gets
  // index 5.
  int base = static_cast<int>(reg->DropTarget.size()) - kFrameSlots;
  for (auto& layer : stack->itemStack) {
    for (int c = 0; c < static_cast<int>(layer.item.size()) && c < kFrameSlots; ++c) {
      ItemReferance* ir = layer.item[c].get();
      if (!ir) continue;
      // A shuffle can deal in an item from another frame. Its entry there is cleared, or both
      // stacks would list it.
      if (isShuffle && ir->transform().parent() != &stack->transform()) {
        Transform* oldParent = ir->transform().parent();
        if (auto* other = oldParent ? oldParent->gameObject().GetComponent<FrameItemList>() : nullptr)
          for (auto& l : other->itemStack)
            for (auto& e : l.item)
              if (e.get() == ir) e.reset();
        ir->transform().SetParent(&stack->transform());
      }
      ir->gameObject().SetActive(false);
      ir->SetTouch(false);
      if (auto* d = ir->dragAndDrop.get()) {
        d->isShowOnFrame = false;
        d->currentSlotIndex = base + c;
      }
      ir->SetColorAndOrder(StackColor(*this), SortingOrder::kStackItem);
      if (ir->objectRopeLock) ir->objectRopeLock->RopeLockBackActive();
      if (gm) gm->GoodsItemsObject.push_back(ir);
    }
  }

  // Every layer behind the first non-empty one sits in the waiting row, one offset above the slots and
  // at the waiting size.
  int k = 0;
  while (k < static_cast<int>(stack->itemStack.size()) && !stack->itemStack[k].HasAnyItem()) ++k;
  // With layer 0 empty and layer 1 filled, k is 1: layer 1 goes to the slots and the later ones
  // wait above.
  for (int l = 0; l < static_cast<int>(stack->itemStack.size()); ++l) {
    auto& layer = stack->itemStack[l];
    for (int c = 0; c < static_cast<int>(layer.item.size()) && c < kFrameSlots; ++c) {
      ItemReferance* ir = layer.item[c].get();
      ItemDropSlot* s = slot(c);
      if (!ir || !s) continue;
      const bool waiting = l != k;
      Vector3 target = s->transform().position();
      if (waiting) target.y += stack->itemPositionOffset;
      Transform* t = &ir->transform();
      float size = waiting ? BoardTheme::kBackScale : 1.f;
      if (isShuffle) {
        // A moving frame carries its stack along, so a tween to a fixed world point would pull the
        // items off it.
        if (isMoveHorizontal || isMoveVertical)
          t->SetPosition(target);
        else
          Tween::Move(t, target, 0.2f).SetEase(Ease::OutQuad);
        ir->restScale = size;  // the pop ends there
        if (ir->dragAndDrop) ir->dragAndDrop->DoAnimation();
      } else {
        t->SetPosition(target);
        ir->SetRestScale(size);
      }
    }
  }

  stack->itemStackLayerIndex = 0;
  SetFirstViewItemPosition();
  if (stack->itemStack.size() > 1) stack->BackStackItemNotFound();
  // Follows the placing of the front row, as it locks the items the slots refer to by now.
  if (isFrameBlocked) FrameBlocked();
  if (isFrameCurtain) {
    if (FrameCurtain) FrameCurtain->SetActive(true);
    if (isDefaultCurtainClose)
      CurtainClose();
    else
      CurtainOpen();
  }
  if (isFrameDistroy) {
    Ref<FrameMatch3> self = this;
    Wait(this, MatchTiming::kFrameSettle, [self] {
      if (self) self->StartFalling();
    });
  }
}

void FrameMatch3::StartFalling() {
  if (!body_) body_ = GetComponent<RigidBody2D>();
  if (body_) body_->gravityScale = 1;
}

// Fills the slots from the first layer that has an item and moves the layer index there;
// BackStackItemNotFound then starts from that index.
void FrameMatch3::SetFirstViewItemPosition() {
  FrameItemList* stack = frameItemList.get();
  if (!stack) return;
  // A stack with no item left keeps its current layer (later landings are listed there).
  for (int index = stack->itemStackLayerIndex; index < static_cast<int>(stack->itemStack.size()); ++index) {
    bool any = false;
    auto& layer = stack->itemStack[index].item;
    for (int c = 0; c < static_cast<int>(layer.size()) && c < kFrameSlots; ++c) {
      ItemReferance* ir = layer[c].get();
      ItemDropSlot* s = slot(c);
      if (!ir || !s) continue;
      if (auto* d = ir->dragAndDrop.get()) {
        d->itemPlacedSlot = &s->gameObject();
        d->isShowOnFrame = true;
      }
      s->isSlotEmpty = false;
      s->item = ir;
      ir->SetTouch(true);
      ir->SetColorAndOrder(Color::white(), SortingOrder::kFrontItem);
      if (ir->objectRopeLock) ir->objectRopeLock->RopeLockFrontActive();
      ir->gameObject().SetActive(true);
      any = true;
    }
    if (any) {
      stack->itemStackLayerIndex = index;
      return;
    }
  }
}

// Marks the slots as taken, which makes CheckLevelFail count them as full, and sets the lock flag
// on the items in them. The item references stay, as FrameUnBlocked needs them.
void FrameMatch3::FrameBlocked() {
  for (int c = 0; c < kFrameSlots; ++c) {
    ItemDropSlot* s = slot(c);
    if (!s) continue;
    if (s->item && s->item->dragAndDrop) s->item->dragAndDrop->isLocked = true;
    s->isSlotEmpty = false;
  }
}

// Availability is worked out from the item reference: a slot with an item stays taken, and one
// without opens.
void FrameMatch3::FrameUnBlocked() {
  for (int c = 0; c < kFrameSlots; ++c) {
    ItemDropSlot* s = slot(c);
    if (!s) continue;
    if (s->item) {
      if (s->item->dragAndDrop) s->item->dragAndDrop->isLocked = false;
    } else {
      s->isSlotEmpty = true;
    }
  }
}

bool FrameMatch3::IsObjectExistInFrame() const {
  return frameItemList && !frameItemList->ChildItems().empty();
}

void FrameMatch3::CheckForMatch() {
  ItemReferance* items[kFrameSlots];
  for (int c = 0; c < kFrameSlots; ++c) {
    ItemDropSlot* s = slot(c);
    items[c] = s ? s->item.get() : nullptr;
    // The matched test keeps a row that is still shrinking in its slots from being counted a
    // second time.
    if (!items[c] || items[c]->matched || items[c]->gameObject().isPendingDestroy()) return;
  }
  // Each pair is compared both ways round, so the answer does not rest on SameKind being
  // symmetric.
  for (int a = 0; a < kFrameSlots; ++a)
    for (int b = 0; b < kFrameSlots; ++b)
      if (a != b && !ItemReferance::SameKind(items[a], items[b])) return;

  DragAndDropObject* reg = RegistryOf(this);
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  BoardBoosters* pm = SceneContext::Near<BoardBoosters>(*this);
  // Rows this match brings forward are checked once it is resolved.
  Ref<DragAndDropObject> regRef = reg;
  // Above 0 while this match is worked through, so RowCameForward only queues rows; the matching
  // decrement is at the end.
  if (reg) ++reg->settling;

  if (isFrameDistroy && frameItemList) {
    int count = 0;
    for (auto& l : frameItemList->itemStack)
      for (auto& e : l.item)
        if (e && !e->matched) ++count;
    // The items of this match are not yet marked and so are in the count. A count of kFrameSlots
    // means nothing waits behind them, and the frame leaves the registry now, before it is
    // destroyed.
    if (count <= kFrameSlots && reg) {
      reg->RemoveFrame(this);
      if (reg->FrameList.size() > 2) reg->CheckForLevelFailDialogOpen();
    }
  }
  if (pm) {
    pm->RestartLastPairTimer();
    pm->MagnetHighlighteDisable();
  }
  // Marked before the count below, so the last three items of a board give 0 there.
  for (auto* ir : items) ir->matched = true;
  // This match clears the board.
  if (LiveItemCount(*this) == 0) {
    // Taken at the match itself, so the hold covers the shrinking and the wait for AfterMatch.
    InputLock::Take(InputHolder::kLevelEnd);
    if (gm) gm->LastMatchMade();
    if (pm) pm->DisablePowerUPBtn();
  }
  BoardFeedback::Vibrate(75);
  for (int c = 0; c < kFrameSlots; ++c) {
    // The slot is free at once, yet still refers to the shrinking item until another replaces it
    // or it is destroyed.
    if (ItemDropSlot* s = slot(c)) s->isSlotEmpty = true;
    if (auto* anim = items[c]->GetComponent<Animator>(); anim && anim->HasState("hit")) anim->Play("hit");
    ItemDestroyAnim(items[c]);
  }
  if (reg) reg->FrameLockedCheck();
  Vector3 here = transform().position();
  if (gm) {
    int n = gm->ComboEnable();
    // Half the combo count, rounded up: 1 gives 1, 3 gives 2, 4 gives 2.
    gm->SpawnCoin(here, static_cast<int>(std::ceil(n * 0.5)));
  }
  if (pm) pm->FillMagicSlider(here);
  AdvanceAfterMatch();
  Ref<FrameMatch3> self = this;
  Wait(this, MatchTiming::kAfterMatch, [self] {
    if (self) self->AfterMatch();
  });
  // Only the outermost match brings the counter to 0 and checks the queued rows; inside
  // RunForwardedChecks it stays at 1 and that loop picks them up.
  if (regRef && --regRef->settling == 0) regRef->RunForwardedChecks();
}

void FrameMatch3::AdvanceAfterMatch() {
  // At once, while the matched items shrink: the row behind slides forward (a player may grab it
  // or drop beside it right away), a closed curtain holds it, and few items left open every curtain.
  if (FrameItemList* stack = frameItemList.get()) {
    // ChildItems leaves matched items out, so a touchable item here belongs to a front row still
    // in use.
    auto items = stack->ChildItems();
    bool frontTaken = false;
    for (auto* ir : items) frontTaken = frontTaken || ir->TouchOn();
    if (!items.empty() && !frontTaken) stack->FirstStackItemNotFound(&gameObject());
  }
  // A match that takes the board from 6 items to 3 opens every curtain; one from 9 to 6 does not.
  if (LiveItemCount(*this) < 4) {
    if (DragAndDropObject* reg = RegistryOf(this)) reg->FrameAllCurtainOpen();
  } else if (isFrameCurtain && !isCurtainOpen) {
    FrameBlocked();  // the row that just came forward is locked behind the curtain too
  }
}

void FrameMatch3::ItemDestroyAnim(ItemReferance* item) {
  if (!item) return;
  if (item->objectRopeLock) item->objectRopeLock->RopeLockDistroy();
  // A matched item can no longer be picked up: one destroyed in the hand would leave the board held.
  item->SetTouch(false);
  // A squash still running would write the same scale as the shrink below.
  if (item->dragAndDrop) item->dragAndDrop->KillScaleTween();
  Ref<ItemReferance> ref = item;
  Tween::Scale(&item->transform(), 0.f, MatchTiming::kShrink).SetEase(Ease::Flash).OnComplete([ref] {
    if (!ref) return;
    if (BoardLevel* gm = SceneContext::Near<BoardLevel>(*ref)) {
      Vector3 p = ref->transform().position();
      gm->ShowMatchEffect({p.x, p.y + 0.4f, p.z}, ref->transform().rotation());
    }
    Destroy(&ref->gameObject());
  });
}

void FrameMatch3::AfterMatch() {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  // An emptied falling frame goes once its last items have shrunk away. Items still in its slots keep
  // it: a row that came forward at this match, or a later match still shrinking (its own end removes
  // the frame).
  bool itemsInSlots = false;
  // By now the player may have landed items or made another match, so the slots are read afresh.
  for (int c = 0; c < kFrameSlots; ++c)
    if (ItemDropSlot* s = slot(c); s && s->item && !s->item->gameObject().isPendingDestroy())
      itemsInSlots = true;
  if (frameItemList && frameItemList->ChildItems().empty() && !itemsInSlots) FrameDisable();
  if (gm) {
    gm->RemoveItemReferance();
    gm->CheckLevelComplated();
  }
  if (BoardLevelSequence* lm = SceneContext::Near<BoardLevelSequence>(*this); lm && lm->IsInOnBording())
    if (BoardTutorial* ob = SceneContext::Near<BoardTutorial>(*this)) ob->CallLevel1();
}

// Only a frame with isFrameDistroy is removed. CheckForMatch may have taken it off the lists
// already, in which case RemoveFrame finds nothing of it left.
void FrameMatch3::FrameDisable() {
  Debug::LogVerbose("Frame disable call...");
  if (!isFrameDistroy) return;
  DragAndDropObject* reg = RegistryOf(this);
  if (reg) reg->RemoveFrame(this);
  Destroy(&gameObject());
  if (reg && reg->FrameList.size() > 2) reg->CheckForLevelFailDialogOpen();
}

// A count of 2 falls to 1 and only the badge changes; from 1 it falls to 0 and the frame opens.
void FrameMatch3::FrameLockedCountDecrease() {
  lockedCount -= 1;
  // The frame takes landings and gives its items as soon as the count runs out; the badge and the
  // chains show it after their pulse.
  bool opens = lockedCount <= 0 && isFrameBlocked;
  if (opens) {
    FrameUnBlocked();
    isFrameBlocked = false;
    // The lock's press target (the video offer) no longer stands between the finger and the items.
    if (lockedFrame)
      for (auto* c : lockedFrame->GetComponentsInChildren<BoxCollider2D>(true)) c->SetEnabled(false);
    if (DragAndDropObject* reg = RegistryOf(this)) reg->CheckForLevelFailDialogOpen();
  }
  Ref<FrameMatch3> self = this;
  // Reads the count when the pulse ends, so two quick matches leave the badge at the latest
  // number, never below 0.
  auto finish = [self, opens] {
    if (!self) return;
    FrameMatch3* f = self.get();
    if (f->lockedMatchCountText) f->lockedMatchCountText->text = std::to_string(std::max(0, f->lockedCount));
    if (opens) {
      if (f->frameUnlockEffect) {
        Transform* parent = f->transform().parent();
        if (GameObject* fx = f->frameUnlockEffect(parent)) {
          fx->transform().SetPosition(f->transform().position());
          fx->transform().SetRotation(0);
          Ref<GameObject> fxRef = fx;
          Wait(f, MatchTiming::kUnlockBurst, [fxRef] {
            if (fxRef) Destroy(fxRef.get());
          });
        }
      }
      if (f->lockedFrame) f->lockedFrame->SetActive(false);
    }
    if (f->frameLock) Tween::Scale(&f->frameLock->transform(), 1.f, 0.4f);
  };
  if (frameLock)
    Tween::Scale(&frameLock->transform(), 1.6f, MatchTiming::kUnlockPop).OnComplete(finish);
  else
    Wait(this, MatchTiming::kUnlockPop, finish);
}

void FrameMatch3::WatchRVForUnlockFrame() {
  // A lock at count 0 is opening already: a video would only hold the board.
  if (InputLock::Held() || !isFrameBlocked || lockedCount <= 0) return;
  Debug::LogVerbose("Watch RV video for unlock frame");
  Ref<FrameMatch3> self = this;
  auto show = [self] {
    if (!self) return;
    BoardFeedback::ShowRewardedVideo("Gameplay_Locked_Frame_Unlock", [self](bool granted) {
      if (!granted || !self) return;
      // Marked before the change, as a lock opened by a video is not a move played on the model.
      if (DragAndDropObject* reg = RegistryOf(self.get())) reg->ModelOutOfStep("a video opened a chain lock");
      // Set to 1 so that the one decrease below opens the lock whatever was left: 4 becomes 1,
      // then 0.
      self->lockedCount = 1;
      self->FrameLockedCountDecrease();
    });
  };
  if (frameLock) {
    Transform* badge = &frameLock->transform();
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(badge, 0.8f, 0.2f)).Append(Tween::Scale(badge, 1.f, 0.1f)).AppendCallback(show);
  } else {
    show();
  }
}

// Returning early leaves isCurtainOpen as it was, so the next toggle tries to close it again.
void FrameMatch3::CurtainClose() {
  if (!IsObjectExistInFrame()) return;  // an empty frame's curtain never closes
  FrameBlocked();
  isCurtainOpen = false;
  if (FrameCurtainAnimator) FrameCurtainAnimator->Play("CurtainClose");
}

void FrameMatch3::CurtainOpen() {
  FrameUnBlocked();
  isCurtainOpen = true;
  if (FrameCurtainAnimator) FrameCurtainAnimator->Play("CurtainOpen");
}

void FrameMatch3::CurtainOpenClose() {
  if (isCurtainOpen)
    CurtainClose();
  else
    CurtainOpen();
}

}  // namespace sw
