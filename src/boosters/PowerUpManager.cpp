// Booster controller: start, stored counts, unlocks, presses, the lock toast and the use logs.
#include "boosters/PowerUpManager.h"
#include "boosters/BoosterTiming.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>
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
#include "boosters/BoosterHud.h"
#include "boosters/PowerUpSupport.h"
#include "boosters/PowerupPurchasePanel.h"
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
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/LocalizationManager.h"
#include "services/Toast.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

using namespace powerups;

// ---------------------------------------------------------------------------------------------------
// Controller start, inventory, presses

// The three pressed boosters in button order, each with its scene references and press rules.
struct PowerUpManager::Kind {
  const BoosterInfo& info;
  int activeLevel;
  Button* button;
  GameObject* unlockObject;
  Text* countText;
  SpritePtr img;
  CanvasGroup* lockMsg;
  GameObject* freeTag;
};

namespace {
struct PressedBooster {
  BoosterKind kind;
  int PowerUpManager::*activeLevel;
  Ref<Button> PowerUpManager::*button;
  Ref<GameObject> PowerUpManager::*unlockObject;
  Ref<Text> PowerUpManager::*countText;
  SpritePtr PowerUpManager::*img;
  Ref<CanvasGroup> PowerUpManager::*lockMsg;
  Ref<GameObject> PowerUpManager::*freeTag;
  void (*run)(PowerUpManager&);
  void (*unlock)(PowerUpManager&);  // continuation of the reveal panel
  bool PowerUpManager::*busy;       // a press is refused while this runs
  bool teachingArrow;               // the teaching focus shows the arrow
  bool countBeforeRun;              // the count drops before the effect starts
  bool buttonOffWhileRunning;       // the button takes no press until the effect ends
  bool freeTagGivesOne;             // the free tag turns into one stored use
};
using P = PowerUpManager;
constexpr PressedBooster kPressed[] = {
    {BoosterKind::Magnet, &P::magnetPowerupActiveLevel, &P::magnetBtn, &P::magnetUnlockObject,
     &P::magnet_Count_Text, &P::magnet_img, &P::magnetLock_Msg, &P::magnetFreeTag, [](P& p) { p.Magnet(); },
     [](P& p) { p.MagnetPowerupUnlock(); }, &P::isShuffling, true, true, false, false},
    {BoosterKind::Shuffle, &P::shufflePowerupActiveLevel, &P::shuffleBtn, &P::shuffleUnlockObject,
     &P::shuffle_Count_Text, &P::shuffle_img, &P::shuffleLock_Msg, &P::shuffleFreeTag,
     [](P& p) { p.ShuffleObject(); }, [](P& p) { p.ShufflePowerupUnlock(); }, &P::isShuffling, false, false,
     false, true},
    {BoosterKind::TimeFreeze, &P::timeFreezePowerupActiveLevel, &P::freezeBtn, &P::timeFreezeUnlockObject,
     &P::freeze_Count_Text, &P::freeze_img, &P::freezeLock_Msg, &P::freezeFreeTag,
     [](P& p) { p.FreezesTime(); }, [](P& p) { p.FreezePowerupUnlock(); }, &P::isFreezeTime, false, false,
     true, true},
};
constexpr int kPressedCount = static_cast<int>(std::size(kPressed));
}  // namespace

PowerUpManager::Kind PowerUpManager::KindOf(int w) {
  const PressedBooster& b = kPressed[w];
  return {Booster(b.kind),
          this->*b.activeLevel,
          (this->*b.button).get(),
          (this->*b.unlockObject).get(),
          (this->*b.countText).get(),
          this->*b.img,
          (this->*b.lockMsg).get(),
          (this->*b.freeTag).get()};
}

void PowerUpManager::Provide(SceneContext* context, PowerUpManager* manager) {
  if (!context || !manager) return;
  context->Provide<PowerUpManager>(manager);
  context->Provide<LevelBoosters>(manager);
  context->Provide<BoardBoosters>(manager);
  manager->context = context;
}

void PowerUpManager::Awake() { BoardBoosters::instance = this; }

GameManager* PowerUpManager::Level() const { return SceneContext::Of<GameManager>(context.get()); }

void PowerUpManager::OnDestroy() {
  if (BoardBoosters::instance.get() == this) BoardBoosters::instance.reset();
}

void PowerUpManager::Start() {
  bool dev = DeveloperMode::isDeveloperMode;
  if (dev) {
    for (const BoosterInfo& b : kBoosters)
      if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    Prefs::SetInt(kMagicMsgKey, 1);
    magnetPowerupActiveLevel = shufflePowerupActiveLevel = timeFreezePowerupActiveLevel = 0;
    for (int w = 0; w < kPressedCount; ++w) {
      Kind k = KindOf(w);
      Prefs::SetInt(k.info.countKey, 5000);
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      SetActive(k.freeTag, true);
      if (k.countText && k.countText->transform().parent())
        k.countText->transform().parent()->gameObject().SetActive(false);
    }
  }
  // A first start gives one use of each pressed booster.
  if (!Prefs::HasKey(Booster(BoosterKind::Magnet).countKey))
    for (const PressedBooster& b : kPressed) Prefs::SetInt(Booster(b.kind).countKey, 1);
  for (int w = 0; w < kPressedCount; ++w) {
    Kind k = KindOf(w);
    if (!Prefs::HasKey(k.info.lockKey)) Prefs::SetInt(k.info.lockKey, 0);
    if (Prefs::GetInt(k.info.lockKey) == 1 && !dev) {
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      SetActive(k.freeTag, false);
      if (k.countText && k.countText->transform().parent())
        k.countText->transform().parent()->gameObject().SetActive(true);
    }
  }
  const char* magicLock = Booster(BoosterKind::Magic).lockKey;
  if (!Prefs::HasKey(magicLock)) Prefs::SetInt(magicLock, 0);
  if (Prefs::GetInt(magicLock) == 1) UnlockMagicLook();
  PowerUpAddUpdate("");
}

void PowerUpManager::SetBadge(Text* t, int count) {
  if (!t) return;
  if (count > 0) {
    t->text = std::to_string(count);
    t->transform().SetLocalScale({1, 1, 1});
  } else {
    t->text = "+";
    t->transform().SetLocalScale({1.4f, 1.4f, 1});
  }
}

void PowerUpManager::SetButtonInteractable(Button* b, bool on) {
  if (b) b->interactable = on;
}

void PowerUpManager::PowerUpAddUpdate(const std::string& name) {
  for (int w = 0; w < kPressedCount; ++w) {
    Kind k = KindOf(w);
    SetBadge(k.countText, Prefs::GetInt(k.info.countKey));
  }
  for (int w = 0; w < kPressedCount; ++w)
    if (name == Booster(kPressed[w].kind).key) BoosterPress(w, false);
}

void PowerUpManager::CheckPowerUpLock() {
  for (int w = 0; w < kPressedCount; ++w) {
    Kind k = KindOf(w);
    if (Prefs::GetInt(k.info.lockKey) != 0) {
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      continue;
    }
    SetActive(k.unlockObject, true);
    if (k.button) k.button->gameObject().SetActive(false);
    if (CurrentLevel() != k.activeLevel) continue;
    InputLock::Take(InputHolder::kBoosterTutorial);
    SetActive(newItemUnlockPanel.get(), true);
    Ref<PowerUpManager> self = this;
    auto unlock = kPressed[w].unlock;
    auto continuation = [self, unlock] {
      if (self) unlock(*self.get());
    };
    GameObject* from = k.button ? &k.button->gameObject() : nullptr;
    // The reveal names the booster and says what it does; its claim goes on to the teaching.
    BoosterHud::OpenRevealPanel("", k.img, from, continuation,
                                LocalizationManager::TextOr(k.info.titleKey, k.info.name),
                                LocalizationManager::TextOr(k.info.msgKey, ""));
  }
}

static void TeachingFocus(Button* b, bool arrow, bool on) {
  if (!b) return;
  auto* focus = b->gameObject().GetComponent<ObjectFocus>();
  if (!focus) return;
  if (on)
    focus->EnableFocus("", arrow);
  else if (focus->isFocused())
    focus->DisableFocus();
}

void PowerUpManager::MagnetPowerupUnlock() {
  InputLock::Take(InputHolder::kBoosterTutorial);
  SetActive(magnetUnlockObject.get(), false);
  if (magnetBtn) magnetBtn->gameObject().SetActive(true);
  TeachingFocus(magnetBtn.get(), true, true);
}

void PowerUpManager::ShufflePowerupUnlock() {
  InputLock::Take(InputHolder::kBoosterTutorial);
  SetActive(shuffleUnlockObject.get(), false);
  if (shuffleBtn) shuffleBtn->gameObject().SetActive(true);
  TeachingFocus(shuffleBtn.get(), false, true);
}

void PowerUpManager::FreezePowerupUnlock() {
  InputLock::Take(InputHolder::kBoosterTutorial);
  SetActive(timeFreezeUnlockObject.get(), false);
  if (freezeBtn) freezeBtn->gameObject().SetActive(true);
  TeachingFocus(freezeBtn.get(), false, true);
}

void PowerUpManager::ShuffleOnBordingDisable() {
  if (CurrentLevel() != shufflePowerupActiveLevel ||
      Prefs::GetInt(Booster(BoosterKind::Shuffle).lockKey) != 0)
    return;
  TeachingFocus(shuffleBtn.get(), false, false);
  Prefs::SetInt(Booster(BoosterKind::Shuffle).lockKey, 1);
  InputLock::Release(InputHolder::kBoosterTutorial);
}

void PowerUpManager::TimeFreezeOnBordingDisable() {
  if (CurrentLevel() != timeFreezePowerupActiveLevel ||
      Prefs::GetInt(Booster(BoosterKind::TimeFreeze).lockKey) != 0)
    return;
  TeachingFocus(freezeBtn.get(), false, false);
  Prefs::SetInt(Booster(BoosterKind::TimeFreeze).lockKey, 1);
  InputLock::Release(InputHolder::kBoosterTutorial);
}

void PowerUpManager::MagnetPowerUpClick(bool isClickSound) { BoosterPress(0, isClickSound); }
void PowerUpManager::ShufflePowerUpClick(bool isClickSound) { BoosterPress(1, isClickSound); }
void PowerUpManager::FreezePowerUpClick(bool isClickSound) { BoosterPress(2, isClickSound); }

void PowerUpManager::RunBooster(int w) { kPressed[w].run(*this); }

void PowerUpManager::BoosterPress(int w, bool isClickSound) {
  if (isClickSound) BoardFeedback::Play("btnClick");
  GameManager* gm = Level();
  if (gm) gm->startTimer = true;
  const PressedBooster& b = kPressed[w];
  bool conflict = isMagnetuse || isMagicUse || this->*b.busy;
  if (conflict || Input::touchCount() > 1 || !gm || gm->GoodsItemsObject.empty()) return;
  Kind k = KindOf(w);
  bool dev = DeveloperMode::isDeveloperMode;
  if (CurrentLevel() == k.activeLevel && Prefs::GetInt(k.info.lockKey) == 0) {
    if (QuorvelManager* q = QuorvelManager::instance.get())
      q->QuorvelPropertyLog(k.info.propertyName, "Booster", k.info.propertyPriority, CurrentLevel());
    TeachingFocus(k.button, b.teachingArrow, false);
    Prefs::SetInt(k.info.lockKey, 1);
    InputLock::Release(InputHolder::kBoosterTutorial);
    if (b.buttonOffWhileRunning) SetButtonInteractable(k.button, false);
    RunBooster(w);
    SetActive(k.freeTag, false);
    if (k.countText && k.countText->transform().parent())
      k.countText->transform().parent()->gameObject().SetActive(true);
    return;
  }
  if (b.freeTagGivesOne && k.freeTag && k.freeTag->activeSelf() && !dev) {
    k.freeTag->SetActive(false);
    if (k.countText && k.countText->transform().parent())
      k.countText->transform().parent()->gameObject().SetActive(true);
    Prefs::SetInt(k.info.countKey, Prefs::GetInt(k.info.countKey) + 1);
  }
  int count = Prefs::GetInt(k.info.countKey);
  if (count <= 0) {
    Ref<PowerUpManager> self = this;
    std::string key = k.info.key;
    if (PowerupPurchasePanel* p = PowerupPurchasePanel::instance.get())
      p->PowerUpPurchasePanelOpen(k.info.name, Localized(k.info.titleKey), k.img, Localized(k.info.msgKey),
                                  [self, key] {
                                    if (self) self->PowerUpAddUpdate(key);
                                  });
    return;
  }
  if (b.countBeforeRun) Prefs::SetInt(k.info.countKey, count - 1);
  RunBooster(w);
  if (b.buttonOffWhileRunning) SetButtonInteractable(k.button, false);
  if (!b.countBeforeRun) Prefs::SetInt(k.info.countKey, count - 1);
  SetBadge(k.countText, Prefs::GetInt(k.info.countKey));
}

void PowerUpManager::PowerUpUseLog(const std::string& eventName, const std::string& kind) {
  std::string n = std::to_string(CurrentLevel());
  BoardFeedback::LogEvent(eventName, {{"Level_No", n}});
  ProductAnalyticsManager::Custom(eventName, {{"Level_No", n}});
  ProductAnalyticsManager::LevelCustom("Level_No_" + n, {{"Booster", kind}});
}

void PowerUpManager::InGamePowerupUse() {
  if (Global::isAddTimerPowerUp) {
    PowerUpUseLog("AddTime_Booster_Used", "AddTime");
    // The level controller's add-time animation adds the 60 s, starts the timer and frees the input.
    if (GameManager* gm = Level()) gm->TimerAddAnimation();
  }
  if (Global::isAddMagicPowerUp) {
    PowerUpUseLog("Magic_Booster_Used", "Magic");
    MagicPowerupUnlock();
  }
}

void PowerUpManager::DisablePowerUPBtn() {
  isPowerUpBtnDisabled = true;
  SetButtonInteractable(magnetBtn.get(), false);
  SetButtonInteractable(shuffleBtn.get(), false);
  SetButtonInteractable(magicBtn.get(), false);
  if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), false);
  SetActive(pauseBtn.get(), false);
}

void PowerUpManager::EnablePowerUPBtn() {
  Ref<PowerUpManager> self = this;
  Wait(this, BoosterTiming::kButtonsBack, [self] {
    if (self) self->ButtonsOn();
  });
}

void PowerUpManager::ButtonsOn() {
  isPowerUpBtnDisabled = false;
  SetButtonInteractable(magnetBtn.get(), true);
  SetButtonInteractable(shuffleBtn.get(), true);
  SetButtonInteractable(magicBtn.get(), true);
  if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), true);
  SetActive(pauseBtn.get(), true);
}

void PowerUpManager::LevelPlaced() {
  if (isPowerUpBtnDisabled) ButtonsOn();
}

void PowerUpManager::PowerUpLockClick(const std::string& name) {
  for (const PressedBooster& b : kPressed)
    if (name == Booster(b.kind).key) InGameToastMsg((this->*b.lockMsg).get());
}

void PowerUpManager::InGameToastMsg(CanvasGroup* msg) {
  // A lock message is the game's toast line: over the header, never over the shelves in play.
  if (!msg) return;
  auto* label = msg->gameObject().GetComponentInChildren<Text>(true);
  if (label && !label->text.empty()) Toast::Show(label->text);
}

}  // namespace sw
