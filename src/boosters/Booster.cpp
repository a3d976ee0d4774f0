// What every booster shares: the press rules of the counted boosters, the stored count and unlock,
// the lock picture and reveal, the teaching focus and the hint pulse.
#include "boosters/Booster.h"

#include "board/BoardFeedback.h"
#include "board/InputLock.h"
#include "boosters/BoosterHud.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerUpSupport.h"
#include "platform/Input.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/ObjectFocus.h"
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/LocalizationManager.h"
#include "services/Toast.h"

namespace sw {

using namespace powerups;

const char* RefusalName(BoosterRefusal r) {
  switch (r) {
    case BoosterRefusal::None:
      return "";
    case BoosterRefusal::Busy:
      return "busy";
    case BoosterRefusal::MultiTouch:
      return "multiTouch";
    case BoosterRefusal::NoLevel:
      return "noLevel";
    case BoosterRefusal::EmptyBoard:
      return "emptyBoard";
    case BoosterRefusal::Locked:
      return "locked";
    case BoosterRefusal::NotCharged:
      return "notCharged";
  }
  // Reached only by a value outside the enum; with no default case, compilers can warn when a new
  // refusal is not handled above.
  return "";
}

// The first reason that applies wins, so a busy booster reports Busy even without a level. The
// level must be tested before its item list is read. One touch is allowed, since that is the press
// itself.
BoosterRefusal Booster::WhyNot() const {
  if (owner_.ExclusiveRunning() || BlockedByOthers()) return BoosterRefusal::Busy;
  if (Input::touchCount() > 1) return BoosterRefusal::MultiTouch;
  GameManager* gm = owner_.Level();
  if (!gm) return BoosterRefusal::NoLevel;
  if (gm->GoodsItemsObject.empty()) return BoosterRefusal::EmptyBoard;
  return BoosterRefusal::None;
}

// The click and the start of the level timer come before the refusal check, so a refused press
// still does both. After that a press takes one of three ways: the free teaching use, the purchase
// panel when the count is used up, or a paid use.
void Booster::Press(bool clickSound) {
  if (clickSound) BoardFeedback::Play("btnClick");
  GameManager* gm = owner_.Level();
  if (gm) gm->startTimer = true;
  if (WhyNot() != BoosterRefusal::None) return;
  bool dev = DeveloperMode::isDeveloperMode;
  Text* countText = view.countText.get();
  GameObject* freeTag = view.freeTag.get();
  if (CurrentLevel() == unlockLevel && !Unlocked()) {
    // The teaching use: free, and it unlocks the booster.
    if (QuorvelManager* q = QuorvelManager::instance.get())
      q->QuorvelPropertyLog(row_.propertyName, "Booster", row_.propertyPriority, CurrentLevel());
    TeachingFocus(false);
    // Storing the unlock makes this branch run once: the next press on the same level goes through
    // the stored count.
    Prefs::SetInt(row_.lockKey, 1);
    // Ends the hold that ShowLock and Reveal took under the same holder, so the board takes input
    // again.
    InputLock::Release(InputHolder::kBoosterTutorial);
    if (buttonOffWhileRunning) SetInteractable(false);
    Fire();
    SetActive(freeTag, false);
    if (countText && countText->transform().parent())
      countText->transform().parent()->gameObject().SetActive(true);
    return;
  }
  // The tag's gift is stored and then spent by the code below: a count of 0 becomes 1 here and 0
  // again after the effect. Developer mode keeps its tag and gets no extra use.
  if (freeTagGivesOne && freeTag && freeTag->activeSelf() && !dev) {
    freeTag->SetActive(false);
    if (countText && countText->transform().parent())
      countText->transform().parent()->gameObject().SetActive(true);
    SetCount(Count() + 1);
  }
  int count = Count();
  if (count <= 0) {
    owner_.OpenPurchase(*this);
    return;
  }
  if (countBeforeRun) SetCount(count - 1);
  Fire();
  if (buttonOffWhileRunning) SetInteractable(false);
  // Writes the count read before Fire, less one. An effect that leaves countBeforeRun off must
  // therefore not change the stored count inside Fire, or its change is overwritten.
  if (!countBeforeRun) SetCount(count - 1);
  ShowCount();
}

int Booster::Count() const { return Prefs::GetInt(row_.countKey); }
void Booster::SetCount(int count) { Prefs::SetInt(row_.countKey, count); }
// A row with an empty lock key counts as locked without a lookup.
bool Booster::Unlocked() const { return *row_.lockKey && Prefs::GetInt(row_.lockKey) == 1; }

// Developer mode writes the unlock and the count of 5000 into the stored values, so they remain
// after the mode is switched off.
void Booster::Restore(bool dev) {
  if (dev) {
    Prefs::SetInt(row_.lockKey, 1);
    unlockLevel = 0;
    SetCount(5000);
    SetActive(view.unlockObject.get(), false);
    if (view.button) view.button->gameObject().SetActive(true);
    SetActive(view.freeTag.get(), true);
    if (view.countText && view.countText->transform().parent())
      view.countText->transform().parent()->gameObject().SetActive(false);
  }
  if (!Prefs::HasKey(row_.lockKey)) Prefs::SetInt(row_.lockKey, 0);
  // Developer mode is left out because its look, the tag in place of the count badge, was set
  // above and would be reversed here.
  if (Prefs::GetInt(row_.lockKey) == 1 && !dev) {
    SetActive(view.unlockObject.get(), false);
    if (view.button) view.button->gameObject().SetActive(true);
    SetActive(view.freeTag.get(), false);
    if (view.countText && view.countText->transform().parent())
      view.countText->transform().parent()->gameObject().SetActive(true);
  }
}

void Booster::ShowCount() const {
  Text* t = view.countText.get();
  if (!t) return;
  int count = Count();
  if (count > 0) {
    t->text = std::to_string(count);
    // Sets the size back, or a badge that showed the larger "+" would stay enlarged once uses are
    // added.
    t->transform().SetLocalScale({1, 1, 1});
  } else {
    t->text = "+";
    t->transform().SetLocalScale({1.4f, 1.4f, 1});
  }
}

// Has three outcomes: an unlocked booster shows its button, a locked one shows the lock picture,
// and on its unlock level the reveal panel opens as well.
void Booster::ShowLock() {
  Button* button = view.button.get();
  if (Prefs::GetInt(row_.lockKey) != 0) {
    SetActive(view.unlockObject.get(), false);
    if (button) button->gameObject().SetActive(true);
    return;
  }
  SetActive(view.unlockObject.get(), true);
  if (button) button->gameObject().SetActive(false);
  if (CurrentLevel() != unlockLevel) return;
  InputLock::Take(InputHolder::kBoosterTutorial);
  SetActive(owner_.newItemUnlockPanel.get(), true);
  Ref<PowerUpManager> self = &owner_;
  BoosterKind kind = Kind();
  // Captures the manager's reference and the kind, not this booster, and looks the booster up
  // again when the panel is claimed; if either is gone, nothing happens.
  auto continuation = [self, kind] {
    if (self)
      if (Booster* b = self->Get(kind)) b->Reveal();
  };
  GameObject* from = button ? &button->gameObject() : nullptr;
  // The reveal names the booster and says what it does; its claim goes on to the teaching.
  BoosterHud::OpenRevealPanel("", view.picture, from, continuation,
                              LocalizationManager::TextOr(row_.titleKey, row_.name),
                              LocalizationManager::TextOr(row_.msgKey, ""));
}

// Shows the button but does not store the unlock. Only the teaching press does that, so a player
// who leaves before pressing meets the reveal again when the level next starts.
void Booster::Reveal() {
  InputLock::Take(InputHolder::kBoosterTutorial);
  SetActive(view.unlockObject.get(), false);
  if (view.button) view.button->gameObject().SetActive(true);
  TeachingFocus(true);
}

void Booster::TeachingFocus(bool on) const {
  Button* b = view.button.get();
  if (!b) return;
  auto* focus = b->gameObject().GetComponent<ObjectFocus>();
  if (!focus) return;
  if (on)
    focus->EnableFocus("", teachingArrow);
  else if (focus->isFocused())
    focus->DisableFocus();
}

void Booster::ShowHint(bool on) {
  if (Prefs::GetInt(row_.lockKey) != 1) return;
  // Set before the animator is looked for, so the flag follows the request even when the view has
  // no hint. A locked booster returns earlier and keeps its old flag.
  highlighted = on;
  Animator* a = view.hint.get();
  if (!a) return;
  if (on) a->gameObject().SetActive(true);
  const char* state = on ? "start" : "stop";
  if (a->HasState(state)) a->Play(state);
}

void Booster::SetInteractable(bool on) {
  if (view.button) view.button->interactable = on;
}

void Booster::ShowLockMessage() const {
  // A lock message is the game's toast line: over the header, never over the shelves in play.
  CanvasGroup* msg = view.lockMsg.get();
  if (!msg) return;
  // The notice only supplies the text: its label is searched for among inactive children too, and
  // an empty label shows no toast.
  auto* label = msg->gameObject().GetComponentInChildren<Text>(true);
  if (label && !label->text.empty()) Toast::Show(label->text);
}

// The namespace must be spelled out, because inside the class the plain name finds this method
// itself.
void Booster::ReleaseInput(std::string_view holder) const { powerups::ReleaseInput(owner_.Level(), holder); }

}  // namespace sw
