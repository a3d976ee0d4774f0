// Time freeze: the frost trail, the countdown overlay and the end of the freeze.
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
// Time freeze

static GameObject* DefaultFreezeTrail(Transform* parent) {
  // Used when no freezeTrail maker is set. Like a custom trail, it is destroyed by the delayed
  // step that starts on arrival.
  auto* go = GameObject::Create("FreezeTrail", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("snowflake", "\xE2\x9D\x84\xEF\xB8\x8F", 96);
  r->sortingOrder = SortingOrder::kBoosterFlight;
  return go;
}

// The freeze counts as on at once, but its countdown starts only when the trail reaches
// freezeBaseImage. Until then isFreezeTime is true while isFreezeTimeCounterStart has not yet been
// set by this call.
void PowerUpManager::FreezesTime() {
  TimeFreezeHighlighteDisable();
  isFreezeTime = true;
  PowerUpUseLog("TimeFreeze_Booster_Used", "TimeFreeze");
  GameObject* trail = freezeTrail ? freezeTrail(nullptr) : DefaultFreezeTrail(nullptr);
  BoardFeedback::Play("p_freeze");
  Vector3 from = freezeBtn ? WorldOf(&freezeBtn->gameObject()) : Vector3{};
  Vector3 to = freezeBaseImage ? WorldOf(&freezeBaseImage->gameObject()) : Vector3{};
  Ref<PowerUpManager> self = this;
  Ref<GameObject> tr = trail;
  // Runs after the flight, or at once when there is no trail. It holds references and not plain
  // pointers, because the manager or the trail may be destroyed on the way.
  auto arrive = [self, tr] {
    if (!self) return;
    PowerUpManager* p = self.get();
    p->isFreezeTimeCounterStart = true;
    if (tr) {
      Ref<GameObject> t2 = tr;
      Wait(p, BoosterTiming::kFreezeTrail, [t2] {
        if (t2) Destroy(t2.get());
      });
    }
    SetActive(p->counterOverlay.get(), true);
    // The full time is set on arrival, so the flight takes nothing from the freeze.
    p->currentFirdgeTime = static_cast<float>(p->_TimeFreezeSeconds);
    if (p->counterTimeLeft) p->counterTimeLeft->text = std::to_string(p->_TimeFreezeSeconds);
    if (p->counterOverlay)
      if (auto* img = p->counterOverlay->GetComponent<Image>()) img->fillAmount = 1;
    if (Image* img = p->freezeBaseImage.get()) {
      Ref<Image> ir = img;
      img->gameObject().SetActive(true);
      // Stops a fade still running from the end of an earlier freeze, which would pull the alpha
      // the other way. The new fade starts from the present alpha, so the image does not jump.
      Tween::Kill(img);
      Tween::Float(
          img, [ir] { return ir ? ir->color.a : 0.f; },
          [ir](float a) {
            if (ir) ir->color.a = a;
          },
          1, 1);
    }
    if (p->_FreezeParticle) {
      Transform* parent = p->FreezeFrameParent ? &p->FreezeFrameParent->transform() : nullptr;
      if (GameObject* fx = p->_FreezeParticle(parent)) {
        // Remembered so that DisableFreezeTime can play its exit and destroy it.
        p->currentFreezeParticle = fx;
        if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("In")) a->Play("In");
      }
    }
  };
  if (trail) {
    trail->transform().SetPosition(from);
    Tween::Move(&trail->transform(), to, 0.7f).SetEase(Ease::InOutSine).OnComplete(arrive);
  } else {
    // A maker that returns nothing must not hold the freeze back.
    arrive();
  }
}

// Ends the freeze: both flags drop at once, while the particle and the image fade out on their own
// afterwards.
void PowerUpManager::DisableFreezeTime() {
  SetButtonInteractable(freezeBtn.get(), true);
  isFreezeTime = false;
  isFreezeTimeCounterStart = false;
  SetActive(counterOverlay.get(), false);
  if (GameObject* fx = currentFreezeParticle.get()) {
    if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("Out")) a->Play("Out");
    Ref<GameObject> f = fx;
    // The delayed step holds its own reference, so the member can be cleared right away. A new
    // freeze started during the exit can then store its particle without this step destroying it.
    Wait(this, BoosterTiming::kFreezeOut, [f] {
      if (f) Destroy(f.get());
    });
    currentFreezeParticle.reset();
  }
  if (Image* img = freezeBaseImage.get()) {
    Ref<Image> ir = img;
    Tween::Kill(img);
    // Fades from the current alpha to 0 over one second; the image object itself stays active.
    Tween::Float(
        img, [ir] { return ir ? ir->color.a : 0.f; },
        [ir](float a) {
          if (ir) ir->color.a = a;
        },
        0, 1);
  }
}

}  // namespace sw
