/*
 * Runs one reveal as a chain: opening fills the card and arms the claim button, the claim starts
 * the closing animation, and the picture's flight ends by running the continuation and hiding the
 * panel. Target and continuation wait in members between these steps, so opening again before the
 * claim replaces both.
 */
#include "boosters/NewItemCollectAnimation.h"

#include "platform/Log.h"
#include "platform/Tween.h"

namespace sw {

void NewItemCollectAnimation::Start() { BindClaim(); }

void NewItemCollectAnimation::BindClaim() {
  if (!claimButton) return;
  Ref<NewItemCollectAnimation> self = this;
  // Clearing first leaves a single claim handler however often this runs; Start and each opening
  // both call it.
  claimButton->RemoveAllListeners();
  claimButton->AddListener([self] {
    if (self) self->OnClaim();
  });
}

void NewItemCollectAnimation::NewItemCollectPanelOpen(const std::string& message, SpritePtr picture,
                                                      GameObject* target, std::function<void()> callBack,
                                                      const std::string& name, const std::string& what) {
  gameObject().SetActive(true);
  BindClaim();
  if (itemImg) {
    itemImg->sprite = picture;
    if (picture)
      if (auto* rt = itemImg->GetComponent<RectTransform>())
        rt->sizeDelta = {float(picture->w), float(picture->h)};
    itemImg->gameObject().SetActive(true);
    itemImg->transform().SetLocalPosition(itemRestPosition);
    itemImg->transform().SetLocalScale({1, 1, 1});
    // Back in its place in the card after an earlier flight.
    if (auto* rt = itemImg->GetComponent<RectTransform>()) {
      // The anchor is read once, because a later reading would take the spot where the last flight
      // left the picture.
      if (!hasRestAnchor_) restAnchor_ = rt->anchoredPosition, hasRestAnchor_ = true;
      rt->anchoredPosition = restAnchor_;
    }
  }
  ItemMoveFrom = target;
  CallBack = std::move(callBack);
  if (!message.empty() && title) title->text = message;
  if (boosterName) boosterName->text = name;
  if (description) description->text = what;
  if (panelAnimator && panelAnimator->HasState("NewItemPanelOpen")) panelAnimator->Play("NewItemPanelOpen");
  if (claimButton) claimButton->interactable = true;
}

void NewItemCollectAnimation::OnClaim() {
  // Stays off until the next opening, so a second click cannot start a second flight.
  if (claimButton) claimButton->interactable = false;
  if (panelAnimator && panelAnimator->HasState("NewItemPanelClose"))
    panelAnimator->Play("NewItemPanelClose");  // its end event calls MoveItems
  else
    MoveItems();
}

void NewItemCollectAnimation::MoveItems() {
  Ref<NewItemCollectAnimation> self = this;
  auto done = [self] {
    if (!self) return;
    // The member is emptied before the call, so the same continuation cannot run twice.
    auto cb = std::move(self->CallBack);
    self->CallBack = {};
    if (cb) {
      try {
        cb();
      } catch (const std::exception& e) {
        Debug::LogError(std::string("reveal continuation: ") + e.what());
      }
    }
    // Tested again because the continuation may have destroyed this component.
    if (self) self->gameObject().SetActive(false);
  };
  Image* img = itemImg.get();
  // With no picture there is nothing to fly, but the continuation must still run.
  if (!img) return done();
  Transform* t = &img->transform();
  auto seq = Tween::Sequence();
  GameObject* target = ItemMoveFrom.get();
  auto* rt = img->GetComponent<RectTransform>();
  auto* targetRt = target ? target->GetComponent<RectTransform>() : nullptr;
  if (rt && targetRt)  // screen UI flies by its rectangle to the booster's button
    seq.Append(Tween::MoveOnScreen(rt, targetRt, 0.5f).SetEase(Ease::InBack));
  else
    seq.Append(
        Tween::Move(t, target ? target->transform().position() : t->position(), 0.5f).SetEase(Ease::InBack));
  // The scale to 1 runs beside the 0.5 s move and the 0.2 s shrink follows, so done comes after
  // about 0.7 s.
  seq.Join(Tween::Scale(t, 1.f, 0.5f)).Append(Tween::Scale(t, 0.f, 0.2f)).OnComplete(done).SetUpdate(true);
}

}  // namespace sw
