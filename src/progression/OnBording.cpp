/*
 * Runs the guided first move of the onboarding levels as a chain of timed steps.
 * LevelTutorialsEnable locks the goods, lifts the board over the dark overlay and leads into
 * GuidanceStep, which places the hand the first time and frees the goods when CallLevel1 runs it
 * again. The hand loops through MoveHandObject and RestartHandObject, called from its animation
 * ends, while Update restarts it when the item lands elsewhere. moveIndex picks the branch, so it
 * has to be 0 when a level starts. LevelTutorialsDisable takes back the draw orders, the dimming
 * and the message.
 */
#include "progression/OnBording.h"

#include <algorithm>

#include "board/BoardLevel.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/SortingOrders.h"
#include "platform/Animator.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw {

namespace {

// The callbacks hold a Ref because the group can be destroyed while the tween runs; the getter
// then reads 0.
TweenHandle FadeGroup(WorldFadeGroup* g, float to, float seconds) {
  Ref<WorldFadeGroup> r = g;
  return Tween::Float(
             g, [r] { return r ? r->alpha : 0.f; },
             [r](float a) {
               if (r) r->alpha = a;
             },
             to, seconds)
      .SetUpdate(true);
}

// The black overlay's alpha (its sprite's colour), on real time.
TweenHandle FadeOverlay(GameObject* o, float to, float seconds) {
  Ref<GameObject> overlay = o;
  return Tween::Float(
             o,
             [overlay] {
               auto* r = overlay ? overlay->GetComponent<SpriteRenderer>() : nullptr;
               return r ? r->color.a : 0.f;
             },
             [overlay](float a) {
               if (auto* r = overlay ? overlay->GetComponent<SpriteRenderer>() : nullptr) r->color.a = a;
             },
             to, seconds)
      .SetUpdate(true);
}

// The guided slot of a frame, or none.
ItemDropSlot* SlotOf(FrameMatch3* f, int column) {
  if (!f || column < 0 || column >= kFrameSlots) return nullptr;
  GameObject* s = f->frameSlot[static_cast<size_t>(column)].get();
  return s ? s->GetComponent<ItemDropSlot>() : nullptr;
}

// Where a board layer goes while the overlay is up: shelves just above it, the goods above them.
int RaisedOrder(int order) {
  // RaiseBoard runs every frame, so an order already lifted has to come back unchanged, or it
  // would be saved and raised again.
  if (order >= OnBording::kOverlayOrder) return order;
  if (order <= SortingOrder::kShelf || order == SortingOrder::kStackItem) return OnBording::kFrameOrder;
  if (order == SortingOrder::kFrontItem || order == SortingOrder::kShelfBoard) return OnBording::kItemOrder;
  // From 10 up this reaches the overlay's 100: 12 becomes 102 and is left alone on later frames.
  return order + 90;  // covers and their details keep their order among themselves
}

}  // namespace

// Works from the alpha stored at first sight, not the current one: an own alpha of 0.8 at group
// alpha 0.5 gives 0.4 on every frame, where multiplying in place would go on to 0.2. An alpha
// written from outside after that is overwritten.
void WorldFadeGroup::Apply() {
  auto fade = [this](const Object* key, float& a) {
    auto [it, fresh] = base_.try_emplace(key, a);
    a = it->second * std::clamp(alpha, 0.f, 1.f);
  };
  for (SpriteRenderer* r : gameObject().GetComponentsInChildren<SpriteRenderer>(true)) fade(r, r->color.a);
  for (Text* t : gameObject().GetComponentsInChildren<Text>(true)) fade(t, t->color.a);
}

void OnBording::Provide(SceneContext* context, OnBording* tutorial) {
  if (!context || !tutorial) return;
  context->Provide<OnBording>(tutorial);
  context->Provide<LevelTutorial>(tutorial);
  context->Provide<BoardTutorial>(tutorial);
}

void OnBording::OnDestroy() {
  // A hand that RemoveHand is fading is no longer in handObject; the end of its fade destroys it.
  if (handObject) Destroy(handObject.get());
}

float OnBording::Progress() { return static_cast<float>(Prefs::GetInt("isOnBordingLevel")); }

const char* OnBording::MessageKey(int progress) {
  static constexpr const char* kKeys[] = {"tutorial_drag", "tutorial_layer", "tutorial_clock"};
  // Clamped, so values above 2 keep showing the clock line.
  return kKeys[std::clamp(progress, 0, 2)];
}

void OnBording::SetOverlayAlpha(float a) {
  if (GameObject* o = blackOverlay.get())
    if (auto* r = o->GetComponent<SpriteRenderer>()) r->color.a = a;
}

void OnBording::LevelTutorialsEnable() {
  isTutorialActive = true;
  // Until the hand shows, only the guided item will move: every item of the level starts locked.
  LockEveryItem(true);
  if (GameObject* o = blackOverlay.get()) {
    o->SetActive(true);
    Tween::Kill(o);
    SetOverlayAlpha(0);
  }
  Ref<OnBording> self = this;
  Wait(this, 0.1f, [self] {
    // The tutorial can be disabled within the delay; without this check the board would be dimmed
    // again afterwards.
    if (!self || !self->isTutorialActive) return;
    if (WorldFadeGroup* msg = self->msgObject.get()) {
      if (LocalizedTextView* view = self->msgText.get())
        if (LocalizationManager* l = LocalizationManager::instance.get()) {
          std::string key = MessageKey(static_cast<int>(Progress()));
          // Searched from the back, so when a key occurs twice the later entry is shown.
          for (auto it = l->preLocalizeds.rbegin(); it != l->preLocalizeds.rend(); ++it)
            if (it->key == key) {
              view->SetTexts(*it);
              view->ChangeLanguage();
              break;
            }
        }
      msg->gameObject().SetActive(true);
      Vector3 p = msg->transform().position();
      p.y = Progress() < 2 ? -1.f : -2.5f;
      msg->transform().SetPosition(p);
      Tween::Kill(msg);
      msg->alpha = 0;
      // Puts the zero on the drawables now instead of at the next LateUpdate.
      msg->Apply();
      FadeGroup(msg, 1, 0.2f);
    }
    self->LockEveryItem(true);  // the items have registered by now
    self->DimHud(true);
    self->raised_ = true;
    self->RaiseBoard();
    GameObject* o = self->blackOverlay.get();
    if (!o) {
      self->GuidanceStep();
      return;
    }
    FadeOverlay(o, kOverlayAlpha, 0.2f).OnComplete([self] {
      if (self && self->isTutorialActive) self->GuidanceStep();
    });
  });
}

void OnBording::CallLevel1() {
  ++callLevel1Count;
  GuidanceStep();
}

// The old hand and its targets go at once, so Update and PointOutMove have nothing to act on
// during the 0.5 s wait.
void OnBording::GuidanceStep() {
  RemoveHand(0.2f);
  guided_.reset();
  target_.reset();
  Ref<OnBording> self = this;
  Wait(this, 0.5f, [self] {
    if (!self) return;
    if (self->moveIndex != 0) {
      self->LockEveryItem(false);
      self->RemoveHand(0.2f);
      BoardLevel* gm = SceneContext::Near<BoardLevel>(*self);
      // A Ref to goods already destroyed tests false, so a list with entries can still mean an
      // empty board, which ends the guidance.
      bool anyLeft = gm && std::any_of(gm->GoodsItemsObject.begin(), gm->GoodsItemsObject.end(),
                                       [](const Ref<ItemReferance>& r) { return static_cast<bool>(r); });
      if (!anyLeft) return;
    }
    self->OnBordingCall();
  });
}

void OnBording::OnBordingCall() {
  InputLock::Release(InputHolder::kOnboarding);
  // The increment follows even when PlaceHand gave up, so the next match takes the branch that
  // frees the goods.
  if (moveIndex == 0) PlaceHand();
  ++moveIndex;
}

void OnBording::PlaceHand() {
  DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*this);
  if (!reg || reg->FrameList.size() < 2) {
    // No second frame to aim at: nothing to guide, so nothing may stay locked either.
    LockEveryItem(false);
    return;
  }
  int progress = Prefs::GetInt("isOnBordingLevel");
  // Progress 0 and 1 guide the item in column 1 of the first frame, 2 the one in column 2. Other
  // values give -1, for which SlotOf returns none, and end in the unlocking fallback below.
  int column = progress == 0 || progress == 1 ? 1 : progress == 2 ? 2 : -1;
  ItemDropSlot* from = SlotOf(reg->FrameList[0].get(), column);
  ItemDropSlot* to = SlotOf(reg->FrameList[1].get(), 1);
  DragAndDrop* item = from && from->item ? from->item->dragAndDrop.get() : nullptr;
  if (!from || !to || !item) {
    // A layout the guidance does not fit: the player is not left with a board that cannot move.
    LockEveryItem(false);
    return;
  }
  ToPosition = from->transform().position();
  // Unlocked before the hand is made, so the move can be done even if HandObject is unset or
  // returns null.
  item->isLocked = false;
  to->isSlotEmpty = true;
  FromPosition = to->transform().position();
  guided_ = item;
  target_ = to;
  guidedFrom_ = &from->gameObject();
  guidedHeld_ = false;
  if (!HandObject) return;
  GameObject* hand = HandObject();
  if (!hand) return;
  handObject = hand;
  StartHandLoop();
}

void OnBording::StartHandLoop() {
  GameObject* hand = handObject.get();
  if (!hand) return;
  Tween::Kill(hand);
  hand->transform().SetPosition(ToPosition);
  if (auto* g = hand->GetComponent<WorldFadeGroup>()) {
    // A restart can arrive while RestartHandObject is fading the hand out, so that fade is stopped
    // and full alpha put back.
    Tween::Kill(g);
    g->alpha = 1;
  }
  if (auto* a = hand->GetComponent<Animator>()) a->Play("handmovestart");
}

void OnBording::MoveHandObject() {
  GameObject* hand = handObject.get();
  if (!hand) return;
  Ref<GameObject> h = hand;
  Tween::Move(&hand->transform(), FromPosition, 1).SetEase(Ease::InOutSine).SetUpdate(true).OnComplete([h] {
    if (h)
      if (auto* a = h->GetComponent<Animator>()) a->Play("handmoveend");
  });
}

void OnBording::RestartHandObject() {
  GameObject* hand = handObject.get();
  if (!hand) return;
  Ref<GameObject> h = hand;
  // Faded out after 0.3 s, the hand covers the rest of its 0.6 s way back unseen. The fade-in
  // waits for the arrival, so the two fades do not overlap.
  if (auto* g = hand->GetComponent<WorldFadeGroup>()) FadeGroup(g, 0, 0.3f);
  Tween::Move(&hand->transform(), ToPosition, 0.6f).SetEase(Ease::InOutSine).SetUpdate(true).OnComplete([h] {
    if (!h) return;
    if (auto* a = h->GetComponent<Animator>()) a->Play("handmovestart");
    if (auto* g = h->GetComponent<WorldFadeGroup>()) FadeGroup(g, 1, 0.2f);
  });
}

void OnBording::PointOutMove() {
  DragAndDrop* item = guided_.get();
  if (!isTutorialActive || !handObject || !item || item->Held() || item->Moving()) return;
  StartHandLoop();
}

void OnBording::RemoveHand(float fade) {
  GameObject* hand = handObject.get();
  // Cleared before the fade, so the animation callbacks and Update see no hand while the old one
  // disappears.
  handObject.reset();
  if (!hand) return;
  Ref<GameObject> h = hand;
  auto* g = hand->GetComponent<WorldFadeGroup>();
  if (!g || fade <= 0) {
    Destroy(hand);
    return;
  }
  if (auto* a = hand->GetComponent<Animator>()) a->Stop();
  Tween::Kill(hand);
  Tween::Kill(g);
  FadeGroup(g, 0, fade).OnComplete([h] {
    if (h) Destroy(h.get());
  });
}

void OnBording::Update() {
  // Goods that come forward later are drawn by the board at their usual order: lift them too.
  if (isTutorialActive && raised_) RaiseBoard();
  // The player did something other than the guided move (held the item and let it go elsewhere, or
  // back): the hand starts over from where the item stands now.
  DragAndDrop* item = guided_.get();
  if (!item || !handObject) return;
  bool held = item->Held() || item->Moving();
  if (held) {
    // Remembered so that the restart below fires once, on the first frame the item is at rest, and
    // not on each idle frame.
    guidedHeld_ = true;
    return;
  }
  if (!guidedHeld_) return;
  guidedHeld_ = false;
  GameObject* slot = item->itemPlacedSlot.get();
  if (!slot) return;
  if (ItemDropSlot* t = target_.get(); t && slot == &t->gameObject()) return;  // the match follows
  guidedFrom_ = slot;
  ToPosition = slot->transform().position();
  StartHandLoop();
}

void OnBording::LevelTutorialsDisable() {
  // Cleared first, because the delayed start and the end of the overlay's fade-in check it before
  // going on.
  isTutorialActive = false;
  RemoveHand(0);
  guided_.reset();
  target_.reset();
  raised_ = false;
  RestoreBoard();
  DimHud(false);
  if (GameObject* o = blackOverlay.get()) {
    Ref<GameObject> overlay = o;
    // A fade-in still running would otherwise write the same alpha as the fade-out.
    Tween::Kill(o);
    FadeOverlay(o, 0, 0.1f).OnComplete([overlay] {
      if (overlay) overlay->SetActive(false);
    });
  }
  if (WorldFadeGroup* msg = msgObject.get()) {
    Tween::Kill(msg);
    Ref<WorldFadeGroup> m = msg;
    FadeGroup(msg, 0, 0.1f).OnComplete([m] {
      if (m) m->gameObject().SetActive(false);
    });
  }
}

void OnBording::RaiseBoard() {
  auto raise = [this](GameObject& go) {
    for (Renderer* r : go.GetComponentsInChildren<Renderer>(true)) {
      int raised = RaisedOrder(r->sortingOrder);
      // Renderers lifted on an earlier frame stop here and add no second entry to savedOrders_.
      if (raised == r->sortingOrder) continue;
      savedOrders_.emplace_back(r, r->sortingOrder);
      r->sortingOrder = raised;
    }
  };
  if (DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*this))
    for (const Ref<FrameMatch3>& f : reg->FrameList)
      if (f) raise(f->gameObject());
  if (BoardLevel* gm = SceneContext::Near<BoardLevel>(*this))
    for (const Ref<ItemReferance>& r : gm->GoodsItemsObject)
      if (r) raise(r->gameObject());
}

void OnBording::RestoreBoard() {
  // An order now below the overlay's was set after the last lift and is kept; renderers that are
  // gone are skipped.
  for (auto& [r, order] : savedOrders_)
    if (Renderer* rr = r.get(); rr && rr->sortingOrder >= kOverlayOrder) rr->sortingOrder = order;
  savedOrders_.clear();
}

void OnBording::DimHud(bool dim) {
  for (const Ref<GameObject>& g : hudToDim) {
    GameObject* go = g.get();
    if (!go) continue;
    auto* group = go->GetComponent<CanvasGroup>();
    if (!group) group = go->AddComponent<CanvasGroup>();
    // Undimming writes 1, not a remembered value, so hudToDim suits pieces that normally show at
    // full alpha.
    group->alpha = dim ? kDimmedHudAlpha : 1.f;
  }
}

void OnBording::LockEveryItem(bool locked) {
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  if (!gm) return;
  // Reaches only goods already in the list, which is why LevelTutorialsEnable locks a second time
  // after its delay.
  for (const Ref<ItemReferance>& r : gm->GoodsItemsObject)
    if (r && r->dragAndDrop) r->dragAndDrop->isLocked = locked;
}

}  // namespace sw
