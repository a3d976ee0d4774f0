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
#include "play/BoosterTable.h"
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
  // Used by `Fire` when no trail factory is set.
  auto* go = GameObject::Create("FreezeTrail", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("snowflake", "\xE2\x9D\x84\xEF\xB8\x8F", 96);
  r->sortingOrder = SortingOrder::kBoosterFlight;
  return go;
}

TimeFreezeBooster::TimeFreezeBooster(PowerUpManager& owner)
    : Booster(owner, BoosterRow(BoosterKind::TimeFreeze)) {
  unlockLevel = BoosterUnlockLevel(BoosterKind::TimeFreeze);
  buttonOffWhileRunning = true;
  freeTagGivesOne = true;
}

// Starts the freeze in two stages. `running` is set at once, but `counting`, which lets `Tick` use
// up time, is set only when the trail arrives, so the 0.7 s flight costs the player nothing.
void TimeFreezeBooster::Fire() {
  owner_.TimeFreezeHighlighteDisable();
  running = true;
  owner_.PowerUpUseLog("TimeFreeze_Booster_Used", "TimeFreeze");
  GameObject* trail = this->trail ? this->trail(nullptr) : DefaultFreezeTrail(nullptr);
  BoardFeedback::Play("p_freeze");
  // A missing button or base image falls back to the origin, so the trail still has both ends.
  Vector3 from = view.button ? WorldOf(&view.button->gameObject()) : Vector3{};
  Vector3 to = baseImage ? WorldOf(&baseImage->gameObject()) : Vector3{};
  Ref<PowerUpManager> self = &owner_;
  Ref<GameObject> tr = trail;
  // Runs when the trail's tween completes, or directly when the factory gave no trail. The owner
  // is held as a reference and tested, as it may be destroyed during the flight.
  auto arrive = [self, tr] {
    if (!self) return;
    TimeFreezeBooster* p = &self->freeze();
    p->counting = true;
    if (tr) {
      Ref<GameObject> t2 = tr;
      Wait(self.get(), BoosterTiming::kFreezeTrail, [t2] {
        if (t2) Destroy(t2.get());
      });
    }
    SetActive(p->counterOverlay.get(), true);
    p->timeLeft = static_cast<float>(p->seconds);
    if (p->counterTimeLeft) p->counterTimeLeft->text = std::to_string(p->seconds);
    if (p->counterOverlay)
      if (auto* img = p->counterOverlay->GetComponent<Image>()) img->fillAmount = 1;
    if (Image* img = p->baseImage.get()) {
      Ref<Image> ir = img;
      img->gameObject().SetActive(true);
      // A fade-out from an earlier `Stop` may still be running on this image; left alone, it would
      // pull the alpha down against the new fade-in.
      Tween::Kill(img);
      // Fades from the current alpha to 1 over one second, so an image caught halfway through a
      // fade does not jump.
      Tween::Float(
          img, [ir] { return ir ? ir->color.a : 0.f; },
          [ir](float a) {
            if (ir) ir->color.a = a;
          },
          1, 1);
    }
    if (p->particle) {
      Transform* parent = p->particleParent ? &p->particleParent->transform() : nullptr;
      if (GameObject* fx = p->particle(parent)) {
        p->currentParticle = fx;
        if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("In")) a->Play("In");
      }
    }
  };
  if (trail) {
    trail->transform().SetPosition(from);
    Tween::Move(&trail->transform(), to, 0.7f).SetEase(Ease::InOutSine).OnComplete(arrive);
  } else {
    arrive();
  }
}

void TimeFreezeBooster::Tick() {
  // The freeze runs down with the level clock: not while the game is paused or otherwise held.
  if (!counting || GameManager::IsGameHeld()) return;
  timeLeft -= Time::deltaTime;
  float t = timeLeft;
  // Adding 0.5 before the cut rounds to the nearest second: 3.6 shows 4 and 3.4 shows 3. A last
  // step that overshoots to -0.2 shows 0.
  if (counterTimeLeft) counterTimeLeft->text = std::to_string(static_cast<int>(t + 0.5f));
  // The overlay stays full while 10 seconds or more remain and then empties evenly: 12 s gives 1,
  // 5 s gives 0.5. The clamp also keeps an overshoot below zero at 0.
  if (counterOverlay)
    if (auto* img = counterOverlay->GetComponent<Image>()) img->fillAmount = std::clamp(t / 10.f, 0.f, 1.f);
  if (t <= 0) Stop();
}

// Undoes what `Fire` and the trail's arrival set up. The flags and the overlay change at once,
// while the particle and the base image take time to go.
void TimeFreezeBooster::Stop() {
  SetInteractable(true);
  running = false;
  counting = false;
  SetActive(counterOverlay.get(), false);
  if (GameObject* fx = currentParticle.get()) {
    if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("Out")) a->Play("Out");
    // The delayed removal holds its own reference, so `currentParticle` can be cleared now and a
    // new freeze can store its particle without losing it to this timer.
    Ref<GameObject> f = fx;
    Wait(&owner_, BoosterTiming::kFreezeOut, [f] {
      if (f) Destroy(f.get());
    });
    currentParticle.reset();
  }
  if (Image* img = baseImage.get()) {
    Ref<Image> ir = img;
    Tween::Kill(img);
    Tween::Float(
        img, [ir] { return ir ? ir->color.a : 0.f; },
        [ir](float a) {
          if (ir) ir->color.a = a;
        },
        0, 1);
  }
}

}  // namespace sw
