/*
 * Runs a reveal panel from its opening to its continuation. Open makes the picture and passes the
 * rest to BeginOpen, Claim starts the closing state, and MoveItems flies the picture to the target
 * and finishes. The base class owns this sequence and reaches the picture through Shown and
 * CleanUp, so a subclass decides what is shown and how it is removed. The claim button's
 * interactable flag stops a second press, and moving_ stops a second move while one is running.
 */
#include "home/GoodsPackUnlockAnimation.h"

#include <cmath>

#include "platform/Animator.h"
#include "platform/Render.h"
#include "platform/Tween.h"

namespace sw {

void RevealPanel::BeginOpen(const std::string& message, GameObject* target, std::function<void()> callBack) {
  ItemMoveFrom = target;
  CallBack = std::move(callBack);
  moving_ = false;
  if (Text* t = title.get(); t && !message.empty()) t->text = message;
  if (Animator* a = animator.get()) a->Play(openState);
  if (Button* b = claimButton.get()) b->interactable = true;
}

void RevealPanel::Claim() {
  Button* b = claimButton.get();
  if (b && !b->interactable) return;  // claimed already
  if (b) b->interactable = false;
  // Without an animator or a closing state no end event would come, so the move starts directly.
  Animator* a = animator.get();
  if (a && a->HasState(closeState))
    a->Play(closeState);  // its end calls MoveItems
  else
    MoveItems();
}

void RevealPanel::MoveItems() {
  if (moving_) return;
  moving_ = true;
  GameObject* thing = Shown();
  Ref<RevealPanel> self = this;
  auto finish = [self] {
    if (!self) return;
    self->moving_ = false;
    // Taken out and cleared before CleanUp and run last, so a continuation that opens the panel
    // again keeps its new picture and callback.
    auto then = std::move(self->CallBack);
    self->CallBack = {};
    self->CleanUp();
    if (then) then();
  };
  if (!thing) return finish();
  Transform* t = &thing->transform();
  Tween::Kill(&t->gameObject());
  auto* rt = thing->GetComponent<RectTransform>();
  auto* targetRt = ItemMoveFrom ? ItemMoveFrom->GetComponent<RectTransform>() : nullptr;
  auto seq = Tween::Sequence();
  if (rt && targetRt) {
    seq.Append(Tween::MoveOnScreen(rt, targetRt, 0.5f).SetEase(Ease::InBack));
  } else {
    Vector3 to = ItemMoveFrom ? ItemMoveFrom->transform().position() : t->position();
    seq.Append(Tween::Move(t, to, 0.5f).SetEase(Ease::InBack));
  }
  seq.Join(Tween::Scale(t, {moveScale, moveScale, 1}, 0.5f).SetEase(Ease::InBack))
      .Append(Tween::Scale(t, {0, 0, 1}, 0.2f))
      .AppendCallback(finish)
      .SetUpdate(true);
}

GoodsPackUnlockAnimation::GoodsPackUnlockAnimation() {
  openState = "NewPackPanelOpen";
  closeState = "NewPackPanelClose";
  moveScale = 0.7f;
}

void GoodsPackUnlockAnimation::Open(const std::string& message,
                                    const std::function<GameObject*(Transform*)>& introObject,
                                    GameObject* target, std::function<void()> callBack) {
  // A picture left from an earlier opening goes first, because shown is about to be overwritten.
  if (GameObject* old = shown.get()) DestroyImmediate(old);
  Transform* parent = packsParent ? &packsParent->transform() : &transform();
  if (introObject) shown = introObject(parent);
  if (GameObject* s = shown.get()) {
    s->SetActive(true);
    if (auto* a = s->GetComponent<Animator>(); a && a->HasState("Tap")) a->Play("Tap");
  }
  BeginOpen(message, target, std::move(callBack));
}

void GoodsPackUnlockAnimation::CleanUp() {
  if (GameObject* s = shown.get()) Destroy(s);
  shown.reset();
}

}  // namespace sw
