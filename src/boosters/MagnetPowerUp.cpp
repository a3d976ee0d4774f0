// The magnet: its animation object and the choice and removal of three items.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <map>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "boosters/BoosterTiming.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerUpSupport.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/GameManager.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "services/DeveloperMode.h"

namespace sw {

using namespace powerups;

// ---------------------------------------------------------------------------------------------------
// Magnet animator

void MagnetPowerUpAnimator::Awake() {
  // An animator that was already assigned is kept; the object's own is only looked up when there
  // is none.
  if (!PowerUpAnimator) PowerUpAnimator = GetComponent<Animator>();
}

void MagnetPowerUpAnimator::AnimateMagnet(std::function<void()> OnAnimationHalf,
                                          std::function<void()> OnAnimationComplete) {
  // Both callbacks are stored before the animation starts. With an animator, they run only when
  // its "IN" state raises the matching events, so an animation without them would never finish the
  // magnet.
  halfAnimationCallBack = std::move(OnAnimationHalf);
  CallBack = std::move(OnAnimationComplete);
  if (Animator* a = PowerUpAnimator.get()) {
    a->Play("IN");
  } else {
    // No animation: both moments at once, in order.
    vibrateOnAnimation();
    this->OnAnimationComplete();
  }
}

void MagnetPowerUpAnimator::vibrateOnAnimation() { SafeCall("magnet half point", halfAnimationCallBack); }

void MagnetPowerUpAnimator::OnAnimationComplete() { SafeCall("magnet end", CallBack); }

// ---------------------------------------------------------------------------------------------------
// Magnet

MagnetBooster::MagnetBooster(PowerUpManager& owner) : Booster(owner, BoosterRow(BoosterKind::Magnet)) {
  unlockLevel = BoosterUnlockLevel(BoosterKind::Magnet);
  teachingArrow = true;
  countBeforeRun = true;
  excludesOthers = true;
}

// Refused while the board is being dealt again.
bool MagnetBooster::BlockedByOthers() const { return owner_.shuffle().Running(); }

// Picks up to kFrameSlots items of the kind that GetHighestShowObjectInFrame names, and lifts them
// above the board. The result is empty without a level or such a kind, and may be shorter than a
// full set.
std::vector<Ref<ItemReferance>> MagnetBooster::ChooseItems() {
  std::vector<Ref<ItemReferance>> chosen;
  GameManager* gm = owner_.Level();
  if (!gm) return chosen;
  std::string target = owner_.GetHighestShowObjectInFrame().first;
  if (target.empty()) return chosen;
  // The passes split on isShowOnFrame, so no item is met twice. With two showing and four not, and
  // room for three, it takes both showing ones and one of the others.
  for (int pass = 0; pass < 2 && chosen.size() < kFrameSlots; ++pass)
    for (auto& r : gm->GoodsItemsObject) {
      ItemReferance* ir = r.get();
      if (chosen.size() >= kFrameSlots) break;
      if (!Alive(ir) || !ir->dragAndDrop) continue;
      if (ir->dragAndDrop->isShowOnFrame != (pass == 0)) continue;
      if (ir->IdentityName() == target) chosen.emplace_back(ir);
    }
  for (auto& r : chosen) {
    ItemReferance* ir = r.get();
    // An item from the second pass may be switched off, and it has to be visible for its flight.
    ir->gameObject().SetActive(true);
    if (ir->isHiddenItem) {
      ir->SetColorAndOrder(Color::white(), SortingOrder::kLifted);
    } else {
      if (ir->isRopeLock && ir->objectRopeLock) ir->objectRopeLock->RopeLockMove();
      if (ir->spriteRenderer) {
        ir->spriteRenderer->color = Color::white();
        ir->spriteRenderer->sortingOrder = SortingOrder::kLifted;
      }
    }
  }
  return chosen;
}

// Takes the chosen items that sit in a bucket out of its pile.
static void TakeOutOfBuckets(const std::vector<Ref<ItemReferance>>& chosen) {
  // Must run while the items still have their slots, because the bucket is found through the slot.
  // Each item leaves the list before the layers are checked, so the check no longer counts it.
  for (auto& r : chosen) {
    ItemReferance* ir = r.get();
    if (!ir || !ir->dragAndDrop || !ir->dragAndDrop->itemPlacedSlot) continue;
    if (auto* b = ir->dragAndDrop->itemPlacedSlot->GetComponentInParent<ItemBucket>()) {
      b->RemoveItemInList(ir);
      b->CheckItemStackLayerActive();
    }
  }
}

// Frees the item's frame slot and destroys it; returns the frame it left, if any.
static FrameMatch3* ReleaseItem(ItemReferance* ir) {
  if (!ir) return nullptr;
  FrameMatch3* frame = nullptr;
  if (ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot) {
    auto* slot = ir->dragAndDrop->itemPlacedSlot->GetComponent<ItemDropSlot>();
    if (slot && slot->frame()) {
      // The item is moved under the registry before it is destroyed, so it no longer hangs under
      // its old parent in the meantime.
      if (DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*ir))
        ir->transform().SetParent(&reg->transform());
      slot->isSlotEmpty = true;
      // Cleared only if the slot still names this item, so another item that has taken the place
      // is not forgotten.
      if (slot->item.get() == ir) slot->item.reset();
      frame = slot->frame();
    }
  }
  Destroy(&ir->gameObject());
  return frame;
}

// Accepts null, which ReleaseItem returns for an item that was in no frame, and skips a frame
// destroyed since.
static void AdvanceFrame(FrameMatch3* frame) {
  if (frame && frame->IsAlive() && frame->frameItemList)
    frame->frameItemList->CheckItemStackLayerActive(&frame->gameObject());
}

static GameObject* DefaultMagnetAnimation(Transform* parent) {
  auto* go = GameObject::Create("MagnetAnimation", parent);
  auto* pic = go->AddComponent<SpriteRenderer>();
  pic->sprite = Sprite::Emoji("magnet", "\xF0\x9F\xA7\xB2", 160);
  pic->sortingOrder = SortingOrder::kEffect;
  auto* anim = go->AddComponent<Animator>();
  // Drops in, shakes while pulling, rises away; the items leave at the half point.
  anim->AddState("IN", 1.6f, false,
                 [](GameObject& g, float t) {
                   // Here t runs from 0 to 1 over the 1.6 s. The magnet grows to 1.6 in the first
                   // fifth (0.8 at t = 0.1), shakes up to 6 degrees either way, and after 0.85
                   // rises by 3 units. The half point at 0.45 comes after about 0.72 s.
                   float s = t < 0.2f ? t / 0.2f * 1.6f : 1.6f;
                   float shake = (t > 0.3f && t < 0.8f) ? std::sin(t * 90) * 6 : 0;
                   float y = t > 0.85f ? (t - 0.85f) * 20 : 0;
                   g.transform().SetLocalScale({s, s, 1});
                   g.transform().SetLocalRotation(shake);
                   g.transform().SetPosition({0, 0.5f + y, 0});
                 })
      .AddEvent(0.45f, "vibrateOnAnimation")
      .AddEvent(1.0f, "OnAnimationComplete");
  auto* m = go->AddComponent<MagnetPowerUpAnimator>();
  m->PowerUpAnimator = anim;
  Ref<MagnetPowerUpAnimator> mr = m;
  // The events arrive by name, so these strings must match the ones given to AddEvent above.
  anim->onEvent.AddListener([mr](const std::string& e) {
    if (!mr) return;
    if (e == "vibrateOnAnimation") mr->vibrateOnAnimation();
    if (e == "OnAnimationComplete") mr->OnAnimationComplete();
  });
  return go;
}

void MagnetBooster::Fire() {
  if (auto* reg = SceneContext::Near<DragAndDropObject>(owner_)) reg->ModelOutOfStep("the magnet");
  owner_.MagnetHighlighteDisable();
  owner_.PowerUpUseLog("Magnet_Booster_Used", "Magnet");
  running = true;
  owner_.DisablePowerUPBtn();
  InputLock::Take(InputHolder::kMagnet);
  // Chosen before the animation starts and kept in selectedItems, so the half point removes the
  // same items that were lifted here.
  selectedItems = ChooseItems();
  GameObject* go = animation ? animation(nullptr) : DefaultMagnetAnimation(nullptr);
  magnet = go;
  // Without an animation object both moments run at once and in order, so the items still go and
  // the input and buttons still come back.
  if (!go) {
    OnHalfAnimation();
    OnAnimationComplete();
    return;
  }
  go->transform().SetPosition({0, 0.5f, 0});
  go->transform().SetRotation(0);
  auto* m = go->GetComponent<MagnetPowerUpAnimator>();
  Ref<PowerUpManager> self = &owner_;
  // The callbacks look the booster up through the controller's reference, so an animation that
  // outlives the controller does nothing.
  auto half = [self] {
    if (self) self->magnet().OnHalfAnimation();
  };
  auto end = [self] {
    if (self) self->magnet().OnAnimationComplete();
  };
  if (m)
    m->AnimateMagnet(half, end);
  else {
    half();
    end();
  }
}

void MagnetBooster::OnHalfAnimation() {
  BoardFeedback::Play("p_magnet1");
  // The piles are updated before the flights, while each item still knows its slot; ReleaseItem
  // destroys the items when they land.
  TakeOutOfBuckets(selectedItems);
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) continue;
    Transform* t = &ir->transform();
    // A scale tween still running on the item would fight the sequence below over its size.
    if (ir->dragAndDrop) ir->dragAndDrop->KillScaleTween();
    Ref<ItemReferance> keep = ir;
    auto seq = Tween::Sequence();
    // Swell, pull and vanish take 0.3 + 0.3 + 0.1 = 0.7 s. Each item then frees its slot and
    // advances its own frame without waiting for the others.
    seq.Append(Tween::Scale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(Tween::Move(t, {0, -2, 0}, 0.3f).SetEase(Ease::InBack))
        .Append(Tween::Scale(t, 0.f, 0.1f).SetEase(Ease::InSine))
        .OnComplete([keep] {
          if (!keep) return;
          AdvanceFrame(ReleaseItem(keep.get()));
        });
  }
}

void MagnetBooster::OnAnimationComplete() {
  GameManager* gm = owner_.Level();
  if (gm) {
    // The combo and its coins are settled as soon as the animation ends, before the wait below.
    int n = gm->ComboEnable();
    gm->SpawnCoin({0, 0, 0}, n);
  }
  Ref<PowerUpManager> self = &owner_;
  // The wait of kMagnetEnd, 1 s, is longer than the 0.7 s flights, so the items have left their
  // slots before the locks and the level's end are checked.
  Wait(&owner_, BoosterTiming::kMagnetEnd, [self] {
    if (!self) return;
    PowerUpManager* p = self.get();
    MagnetBooster& m = p->magnet();
    if (m.magnet) Destroy(m.magnet.get());
    m.magnet.reset();
    GameManager* g = p->Level();
    if (g) g->RemoveItemReferance();
    if (DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*p)) reg->FrameLockedCheck();
    if (g) g->CheckLevelComplated();
    // Dropped before the buttons come back, so the magnet no longer counts as running when they
    // are enabled.
    m.running = false;
    p->EnablePowerUPBtn();
    m.ReleaseInput(InputHolder::kMagnet);
    p->RestartLastPairTimer();
    p->ShuffleHighlighteDisable();
  });
}

// The continue offer's magnet: the same choice of items, but no magnet object, and the items fly
// to the centre of the board. The clean-up runs once, when the last item lands.
void MagnetBooster::ContinueUse() {
  running = true;
  owner_.DisablePowerUPBtn();
  InputLock::Take(InputHolder::kMagnet);
  selectedItems = ChooseItems();
  // With nothing to pull, no landing would ever do the clean-up, so the flag, the input lock and
  // the buttons are given back here.
  if (selectedItems.empty()) {
    running = false;
    InputLock::Release(InputHolder::kMagnet);
    owner_.ButtonsOn();
    return;
  }
  TakeOutOfBuckets(selectedItems);
  // Shared by all the landings, which happen after this function has returned. With three items it
  // goes 3, 2, 1, 0, and only the landing that reaches 0 goes on to the checks.
  auto remaining = std::make_shared<int>(static_cast<int>(selectedItems.size()));
  auto frames = std::make_shared<std::vector<Ref<FrameMatch3>>>();
  Ref<PowerUpManager> self = &owner_;
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) {
      // An item that is already gone will have no landing, so it is taken off the count here.
      --*remaining;
      continue;
    }
    Transform* t = &ir->transform();
    if (ir->dragAndDrop) ir->dragAndDrop->KillScaleTween();
    Ref<ItemReferance> keep = ir;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(Tween::Move(t, {0, 0, 0}, 0.3f).SetEase(Ease::InBack))
        .Append(Tween::Scale(t, 0.f, 0.1f).SetEase(Ease::InSine))
        .OnComplete([keep, remaining, frames, self] {
          // Read before ReleaseItem destroys the item; the last one's rotation is given to the
          // match effect.
          float rot = keep ? keep->transform().rotation() : 0;
          frames->emplace_back(keep ? ReleaseItem(keep.get()) : nullptr);
          if (--*remaining > 0 || !self) return;
          PowerUpManager* p = self.get();
          if (ObjectPooling* pool = SceneContext::Of<ObjectPooling>(p->context.get()))
            if (GameObject* fx = pool->GetMatchEffectObject()) {
              fx->transform().SetPosition({0, 0, 0});
              fx->transform().SetRotation(rot);
              fx->SetActive(true);
              pool->ReturnObjectToPool(fx, 1);
            }
          if (DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*p)) reg->FrameLockedCheck();
          if (GameManager* g = p->Level()) g->CheckLevelComplated();
          p->magnet().running = false;
          p->EnablePowerUPBtn();
          p->magnet().ReleaseInput(InputHolder::kMagnet);
          Wait(p, BoosterTiming::kMagnetInputBack, [self] {
            if (GameManager* g = (self ? self->Level() : nullptr)) g->RemoveItemReferance();
          });
          p->ShuffleHighlighteDisable();
          p->RestartLastPairTimer();
          // Frames advance only after every item has landed. The list has one entry per landing,
          // so it may hold nulls or the same frame more than once.
          for (auto& f : *frames) AdvanceFrame(f.get());
        });
  }
}

}  // namespace sw
