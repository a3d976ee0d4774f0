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
  instance = this;
  if (!PowerUpAnimator) PowerUpAnimator = GetComponent<Animator>();
}

void MagnetPowerUpAnimator::AnimateMagnet(std::function<void()> OnAnimationHalf,
                                          std::function<void()> OnAnimationComplete) {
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

std::vector<Ref<ItemReferance>> PowerUpManager::ChooseMagnetItems() {
  std::vector<Ref<ItemReferance>> chosen;
  GameManager* gm = GameManager::instance.get();
  if (!gm) return chosen;
  std::string target = GetHighestShowObjectInFrame().first;
  if (target.empty()) return chosen;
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
      if (DragAndDropObject* reg = DragAndDropObject::instance.get())
        ir->transform().SetParent(&reg->transform());
      slot->isSlotEmpty = true;
      if (slot->item.get() == ir) slot->item.reset();
      frame = slot->frame();
    }
  }
  Destroy(&ir->gameObject());
  return frame;
}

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
  anim->onEvent.AddListener([mr](const std::string& e) {
    if (!mr) return;
    if (e == "vibrateOnAnimation") mr->vibrateOnAnimation();
    if (e == "OnAnimationComplete") mr->OnAnimationComplete();
  });
  return go;
}

void PowerUpManager::Magnet() {
  if (auto* reg = DragAndDropObject::instance.get()) reg->ModelOutOfStep("the magnet");
  MagnetHighlighteDisable();
  PowerUpUseLog("Magnet_Booster_Used", "Magnet");
  isMagnetuse = true;
  DisablePowerUPBtn();
  InputLock::Take(InputHolder::kMagnet);
  selectedItems = ChooseMagnetItems();
  GameObject* go = magnetAnimation ? magnetAnimation(nullptr) : DefaultMagnetAnimation(nullptr);
  magnet = go;
  if (!go) {
    OnHalfAnimationToFindObject();
    OnMagnetAnimationComplate();
    return;
  }
  go->transform().SetPosition({0, 0.5f, 0});
  go->transform().SetRotation(0);
  auto* m = go->GetComponent<MagnetPowerUpAnimator>();
  Ref<PowerUpManager> self = this;
  auto half = [self] {
    if (self) self->OnHalfAnimationToFindObject();
  };
  auto end = [self] {
    if (self) self->OnMagnetAnimationComplate();
  };
  if (m)
    m->AnimateMagnet(half, end);
  else {
    half();
    end();
  }
}

void PowerUpManager::OnHalfAnimationToFindObject() {
  BoardFeedback::Play("p_magnet1");
  TakeOutOfBuckets(selectedItems);
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) continue;
    Transform* t = &ir->transform();
    if (ir->dragAndDrop) ir->dragAndDrop->KillScaleTween();
    Ref<ItemReferance> keep = ir;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(Tween::Move(t, {0, -2, 0}, 0.3f).SetEase(Ease::InBack))
        .Append(Tween::Scale(t, 0.f, 0.1f).SetEase(Ease::InSine))
        .OnComplete([keep] {
          if (!keep) return;
          AdvanceFrame(ReleaseItem(keep.get()));
        });
  }
}

void PowerUpManager::OnMagnetAnimationComplate() {
  GameManager* gm = GameManager::instance.get();
  if (gm) {
    int n = gm->ComboEnable();
    gm->SpawnCoin({0, 0, 0}, n);
  }
  Ref<PowerUpManager> self = this;
  Wait(this, BoosterTiming::kMagnetEnd, [self] {
    if (!self) return;
    PowerUpManager* p = self.get();
    if (p->magnet) Destroy(p->magnet.get());
    p->magnet.reset();
    GameManager* g = GameManager::instance.get();
    if (g) g->RemoveItemReferance();
    if (DragAndDropObject* reg = DragAndDropObject::instance.get()) reg->FrameLockedCheck();
    if (g) g->CheckLevelComplated();
    p->isMagnetuse = false;
    p->EnablePowerUPBtn();
    ReleaseInput(InputHolder::kMagnet);
    p->RestartLastPairTimer();
    p->ShuffleHighlighteDisable();
  });
}

void PowerUpManager::TempMangetUse() {
  isMagnetuse = true;
  DisablePowerUPBtn();
  InputLock::Take(InputHolder::kMagnet);
  selectedItems = ChooseMagnetItems();
  if (selectedItems.empty()) {
    isMagnetuse = false;
    InputLock::Release(InputHolder::kMagnet);
    isPowerUpBtnDisabled = false;
    for (Button* b : {magnetBtn.get(), shuffleBtn.get(), magicBtn.get()}) SetButtonInteractable(b, true);
    if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), true);
    SetActive(pauseBtn.get(), true);
    return;
  }
  TakeOutOfBuckets(selectedItems);
  auto remaining = std::make_shared<int>(static_cast<int>(selectedItems.size()));
  auto frames = std::make_shared<std::vector<Ref<FrameMatch3>>>();
  Ref<PowerUpManager> self = this;
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) {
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
          float rot = keep ? keep->transform().rotation() : 0;
          frames->emplace_back(keep ? ReleaseItem(keep.get()) : nullptr);
          if (--*remaining > 0 || !self) return;
          PowerUpManager* p = self.get();
          if (ObjectPooling* pool = ObjectPooling::instance.get())
            if (GameObject* fx = pool->GetMatchEffectObject()) {
              fx->transform().SetPosition({0, 0, 0});
              fx->transform().SetRotation(rot);
              fx->SetActive(true);
              pool->ReturnObjectToPool(fx, 1);
            }
          if (DragAndDropObject* reg = DragAndDropObject::instance.get()) reg->FrameLockedCheck();
          if (GameManager* g = GameManager::instance.get()) g->CheckLevelComplated();
          p->isMagnetuse = false;
          p->EnablePowerUPBtn();
          ReleaseInput(InputHolder::kMagnet);
          Wait(p, BoosterTiming::kMagnetInputBack, [] {
            if (GameManager* g = GameManager::instance.get()) g->RemoveItemReferance();
          });
          p->ShuffleHighlighteDisable();
          p->RestartLastPairTimer();
          for (auto& f : *frames) AdvanceFrame(f.get());
        });
  }
}

}  // namespace sw
