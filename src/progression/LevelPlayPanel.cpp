/*
 * Runs the panel from which a level is started: it shows the level's title and time, lets the
 * player choose two boosters, and charges for them on Play. StartLevelPanelOpen resets and fills
 * the panel, and half a second later CheckInGamePowerupLock offers an unlock if the level calls
 * for one. Both boosters are described by a Booster record, so the tile code exists once. Choices
 * live in Global flags, locks in Prefs and counts in GamePreferences. Leaving goes through
 * StartLevelPanelClose, which runs the next step as a callback after the closing animation;
 * closing_ blocks further presses meanwhile.
 */
#include "progression/LevelPlayPanel.h"

#include "ads/MediationAdsManager.h"
#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "boosters/BoosterHud.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "play/ExtendedBehavior.h"
#include "play/LevelPanels.h"
#include "play/ObjectFocus.h"
#include "play/PanelAnimation.h"
#include "progression/LevelManager.h"
#include "progression/PanelSupport.h"
#include "progression/SceneTransition.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/SceneNames.h"

namespace sw {

namespace {

// Keys of saved values, where 1 means done: booster unlocked, Play pressed once, win-streak event
// begun. Renaming one would lose that progress for existing players.
constexpr const char* kAddTimeLock = "addTimeLock";
constexpr const char* kMagicLock = "magicLock";
constexpr const char* kPlayInfo = "playInfo";
constexpr const char* kMagicTool = "magicTool";

void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
bool Shown(const Ref<GameObject>& go) { return go && go->activeSelf(); }

// Accepts null and objects without an ObjectFocus. Turning off acts only on a focus that is on, so
// callers can switch it off without knowing whether it was ever shown.
void Focus(GameObject* go, bool on) {
  if (!go) return;
  if (auto* f = go->GetComponent<ObjectFocus>()) {
    if (on)
      f->EnableFocus("", true);
    else if (f->isFocused())
      f->DisableFocus();
  }
}
void Focus(const Ref<Button>& b, bool on) { Focus(b ? &b->gameObject() : nullptr, on); }
void Focus(const Ref<GameObject>& g, bool on) { Focus(g.get(), on); }

// Uses the ads manager if there is one and the board's own path otherwise. `done` is moved into
// whichever branch runs and receives whether the reward was earned.
void ShowRewarded(const std::string& placement, std::function<void(bool)> done) {
  if (MediationAdsManager* ads = MediationAdsManager::instance.get())
    ads->ShowRewardedVideo(placement, std::move(done), false);
  else
    BoardFeedback::ShowRewardedVideo(placement, std::move(done));
}

}  // namespace

// Everything that differs between the two boosters. It is built anew for each use, so it holds the
// current field values, and its raw pointers are meant for that one call; code that runs later
// must copy what it needs. `flag` points to the global choice and also serves to tell the boosters
// apart.
struct LevelPlayPanel::Booster {
  const char* lockKey;
  int activeLevel;
  const char* purchaseName;
  const char* titleKey;
  const char* msgKey;
  const char* selectEvent;
  const char* propertyName;
  int propertyPriority;
  bool* flag;
  int (*count)();
  void (*setCount)(int);
  Image* frame;
  GameObject* selector;
  Text* countText;
  GameObject* lockPicture;
  GameObject* unlockedPicture;
  GameObject* counter;
  GameObject* freeTag;
  GameObject* tile;
  SpritePtr picture;
};

// The values are matched to the struct by position, so a new field must be added at the same place
// in both functions. p_TimerUnlock goes into lockPicture: despite its name it is the locked look.
LevelPlayPanel::Booster LevelPlayPanel::AddTime() {
  return {kAddTimeLock,
          addTimerActiveLevel,
          "AddTime",
          "addTime_title",
          "addTime_msg",
          "Home_Play_Level_Panel_AddTime_Booster_Select",
          "Add_Time",
          4,
          &Global::isAddTimerPowerUp,
          [] { return static_cast<int>(GamePreferences::AddTimePowerUp()); },
          [](int v) { GamePreferences::SetAddTimePowerUp(v); },
          p_TimerFrame.get(),
          t_Selector.get(),
          time_Powerup_Text.get(),
          p_TimerUnlock.get(),
          addTime_unlock.get(),
          addTimeCounter.get(),
          addTimeFreeTag.get(),
          addTimeBtn ? &addTimeBtn->gameObject() : nullptr,
          addTime_img};
}

// The count functions capture nothing, which is what allows them to be stored as plain function
// pointers.
LevelPlayPanel::Booster LevelPlayPanel::Magic() {
  return {kMagicLock,
          magicActiveLevel,
          "Magic",
          "magic_title",
          "magic_msg",
          "Home_Play_Level_Panel_Magic_Booster_Select",
          "Magic",
          5,
          &Global::isAddMagicPowerUp,
          [] { return static_cast<int>(GamePreferences::MagicPowerUp()); },
          [](int v) { GamePreferences::SetMagicPowerUp(v); },
          p_MagicFrame.get(),
          m_Selector.get(),
          magic_Powerup_Text.get(),
          p_MagicUnlock.get(),
          magic_unlock.get(),
          magicCounter.get(),
          magicFreeTag.get(),
          magicBtn ? &magicBtn->gameObject() : nullptr,
          magic_img};
}

// ---------------------------------------------------------------- lifecycle

void LevelPlayPanel::Start() {
  // Opening the panel calls this directly as well, in case the panel is opened before the normal
  // start has run. The flag makes the second run harmless; without it developer mode would refill
  // the counts.
  if (initialised_) return;
  initialised_ = true;
  if (!Prefs::HasKey(kAddTimeLock)) Prefs::SetInt(kAddTimeLock, 0);
  if (!Prefs::HasKey(kPlayInfo)) Prefs::SetInt(kPlayInfo, 0);
  if (!Prefs::HasKey(kMagicLock)) Prefs::SetInt(kMagicLock, 0);
  // One missing key stands for a new player, and then both boosters get a first piece. Later
  // starts find the key and leave the counts alone.
  if (!Prefs::HasKey("AddTimePowerUp")) {
    GamePreferences::SetMagicPowerUp(1);
    GamePreferences::SetAddTimePowerUp(1);
  }
  for (const Booster& b : {AddTime(), Magic()}) ShowUnlocked(b, Prefs::GetInt(b.lockKey) == 1);
  if (DeveloperMode::isDeveloperMode) {
    for (const char* k : {kAddTimeLock, kPlayInfo, kMagicLock, kMagicTool}) Prefs::SetInt(k, 1);
    magicToolActiveLevel = 1;
    GamePreferences::SetMagicPowerUp(5000);
    GamePreferences::SetAddTimePowerUp(5000);
    for (const Booster& b : {AddTime(), Magic()}) {
      ShowUnlocked(b, true);
      // With the free tag on, BoosterClick ignores the count and Play charges nothing. Opening the
      // panel leaves the tag alone in developer mode for the same reason.
      if (b.freeTag) b.freeTag->SetActive(true);
      if (b.selector) b.selector->SetActive(false);
      if (b.counter) b.counter->SetActive(false);
    }
  }
}

void LevelPlayPanel::OnEnable() { ApplyLook(); }

// Runs on enable and again on each open, because the level type can differ from the last time.
// Without a level manager the blue look is used.
void LevelPlayPanel::ApplyLook() {
  LevelManager* lm = LevelManager::instance.get();
  bool red = lm && lm->GetLevelType() == LevelType::Super_Hard;
  Show(superHardLevelTitle, red);
  Show(redTitle, red);
  Show(blueTitle, !red);
  if (panelImage) panelImage->sprite = red ? redPanel : bluePanel;
  if (close_) close_->sprite = red ? redClose : blueClose;
  if (playBtnBase) playBtnBase->sprite = red ? redButton : blueButton;
  if (playWithBtnBase) playWithBtnBase->sprite = red ? redButton : blueButton;
  // The button gives and selects both boosters, so it appears only when both are unlocked. That is
  // why BoosterClick calls ApplyLook again after an unlock.
  if (playeWithPowerUpBtn)
    playeWithPowerUpBtn->gameObject().SetActive(Prefs::GetInt(kAddTimeLock) == 1 &&
                                                Prefs::GetInt(kMagicLock) == 1);
}

bool LevelPlayPanel::isOpen() const { return Shown(PlayPanel); }

// ---------------------------------------------------------------- open and close

void LevelPlayPanel::StartLevelPanelOpen(std::function<void()> callBack) {
  if (!PlayPanel) return;
  Start();
  closing_ = false;
  if (playBtn) playBtn->interactable = true;
  // An earlier pre-selection never carries over into a new attempt.
  for (const Booster& b : {AddTime(), Magic()}) {
    if (Prefs::GetInt(b.lockKey) == 1) {
      // Ends the free use of a booster that is already unlocked: from this opening on it is paid
      // from the count.
      if (b.freeTag && b.freeTag->activeSelf() && !DeveloperMode::isDeveloperMode)
        b.freeTag->SetActive(false);
      Select(b, false);
    }
    *b.flag = false;
  }
  if (panelCloseBtn) {
    // The panel is reused, so a listener from an earlier opening would still be bound here and
    // would run that opening's callback.
    panelCloseBtn->RemoveAllListeners();
    Ref<LevelPlayPanel> self = this;
    panelCloseBtn->AddListener([self, callBack] {
      if (self) self->StartLevelPanelClose(callBack);
    });
  }
  if (levelCompleteTime)
    if (LevelManager* lm = LevelManager::instance.get()) levelCompleteTime->text = lm->GetCurrentLevelTime();
  if (levelTitle) {
    levelTitle->text = PanelSupport::Localized("level") + " " + std::to_string(PanelSupport::CurrentLevel());
    PanelSupport::UseLanguageFont(levelTitle.get());
  }
  for (const Booster& b : {AddTime(), Magic()}) ShowCount(b);
  SetWinStreak();
  Show(magicToolInfo, false);
  Show(sameMsg, false);
  PlayPanel->SetActive(true);
  ApplyLook();
  Ref<LevelPlayPanel> self = this;
  // Leaves the panel time to come in before anything is highlighted or the input is locked. The
  // player may have closed it by then, so it is checked again.
  Wait(this, 0.5f, [self] {
    if (self && self->isOpen()) self->CheckInGamePowerupLock();
  });
}

void LevelPlayPanel::StartLevelPanelClose(std::function<void()> callBack) {
  // A second close during the animation is dropped together with its callback, so only the first
  // caller's next step runs.
  if (!isOpen() || closing_) return;
  closing_ = true;
  PanelSupport::LogBoth("Home_Play_Level_Panel_Close_Click", {});
  PanelSupport::Sound("btnClick");
  for (Ref<GameObject> g :
       {playBtn ? Ref<GameObject>(&playBtn->gameObject()) : Ref<GameObject>(),
        addTimeBtn ? Ref<GameObject>(&addTimeBtn->gameObject()) : Ref<GameObject>(),
        magicBtn ? Ref<GameObject>(&magicBtn->gameObject()) : Ref<GameObject>(), magicToolUnlock})
    Focus(g, false);
  // CheckInGamePowerupLock may have locked the input for the unlock press. Closing without that
  // press must give it back, or the next screen would stay blocked.
  InputLock::Release(InputHolder::kLevelStart);
  Ref<LevelPlayPanel> self = this;
  auto finish = [self, callBack] {
    if (!self) return;
    // Order matters here: the callback runs before the panel is hidden on the last line. A
    // callback that reopened the panel at once would see it hidden again, so reopening has to wait
    // for a later update, as BoosterClick does.
    self->closing_ = false;
    if (callBack) {
      SafeCall("start panel continuation", callBack);
    } else if (self->enableHomePlayButton) {
      // Only a close with nothing to follow gives the home screen its play button back. The
      // function is copied, so the delayed call does not need this panel.
      auto enable = self->enableHomePlayButton;
      Wait(self.get(), 0.5f, [enable] { SafeCall("home play button", enable); });
    }
    Show(self->PlayPanel, false);
  };
  PanelAnimation* anim = PlayPanel->GetComponentInChildren<PanelAnimation>();
  if (anim)
    anim->ClosePanel(finish);
  else
    finish();
}

// ---------------------------------------------------------------- unlocks

void LevelPlayPanel::ShowUnlocked(const Booster& b, bool unlocked) {
  if (b.lockPicture) b.lockPicture->SetActive(!unlocked);
  if (b.unlockedPicture) b.unlockedPicture->SetActive(unlocked);
  // The counter gives way to the check mark while the booster is chosen, hence the test of the
  // flag.
  if (b.counter) b.counter->SetActive(unlocked && !*b.flag);
}

void LevelPlayPanel::CheckInGamePowerupLock() {
  if (Prefs::GetInt(kPlayInfo) == 0) Focus(playBtn, true);
  int level = PanelSupport::CurrentLevel();
  for (const Booster& b : {AddTime(), Magic()}) {
    if (Prefs::GetInt(b.lockKey) == 1) {
      ShowUnlocked(b, true);
      continue;
    }
    ShowUnlocked(b, false);
    // The match is exact: the unlock is offered on the booster's own level. The tile then looks
    // unlocked and has the focus, but the saved lock stays 0 until the player presses it, so
    // leaving early brings the offer back at the next opening on this level.
    if (level == b.activeLevel) {
      InputLock::Take(InputHolder::kLevelStart);
      ShowUnlocked(b, true);
      Focus(b.tile, true);
    }
  }
  // SetWinStreak shows the streak row on this level or once the key is 1. Saving it now keeps the
  // row visible on the levels that follow.
  if (Prefs::GetInt(kMagicTool) != 1 && level == magicToolActiveLevel) Prefs::SetInt(kMagicTool, 1);
}

void LevelPlayPanel::ShowCount(const Booster& b) {
  if (!b.countText) return;
  int count = b.count();
  // A count of 3 shows "3" at normal size; 0 shows "+" at 1.4 times the size, since pressing the
  // tile then leads to the purchase panel.
  b.countText->text = count > 0 ? std::to_string(count) : "+";
  float s = count > 0 ? 1.f : 1.4f;
  b.countText->transform().SetLocalScale({s, s, 1});
}

// Changes the choice and its look but no counts. Payment waits for Play, so a booster can be
// switched on and off freely until then.
void LevelPlayPanel::Select(const Booster& b, bool on) {
  *b.flag = on;
  if (b.frame) b.frame->sprite = on ? selectedFrame : unSelectedFrame;
  if (b.selector) b.selector->SetActive(on);
  if (b.counter) b.counter->SetActive(!on && Prefs::GetInt(b.lockKey) == 1);
}

void LevelPlayPanel::BoosterClick(const Booster& b) {
  if (!isOpen() || closing_) return;
  PanelSupport::Sound("btnClick");
  int level = PanelSupport::CurrentLevel();
  bool unlocked = Prefs::GetInt(b.lockKey) == 1;
  // The cases are tested in order: first unlock, still locked, free, none left, plain switch. The
  // unlock has to come first, as the lock test after it would turn this press away with a message.
  if (level == b.activeLevel && !unlocked) {
    // The teaching press: the booster unlocks and is chosen for this attempt.
    // PUBLISHER-SDK CALL SITE: the property log (b.propertyName, "Booster", b.propertyPriority, the
    // level) goes to the publisher SDK once it exists.
    Focus(b.tile, false);
    // Must be saved before ApplyLook, which reads both lock keys to decide whether the button for
    // both boosters shows.
    Prefs::SetInt(b.lockKey, 1);
    InputLock::Release(InputHolder::kLevelStart);
    ShowUnlocked(b, true);
    Select(b, true);
    ApplyLook();
    return;
  }
  if (!unlocked) {
    // The address of the flag identifies the booster, as the record has no separate id.
    LockItemMsg(b.flag == &Global::isAddTimerPowerUp ? "timer" : "magic");
    return;
  }
  if (b.freeTag && b.freeTag->activeSelf()) {
    Select(b, !*b.flag);
    return;
  }
  if (b.count() <= 0) {
    // Copied because `b` refers to a temporary that is gone once the click returns, while the
    // callback runs after the closing animation.
    std::string name = b.purchaseName, title = PanelSupport::Localized(b.titleKey),
                msg = PanelSupport::Localized(b.msgKey);
    SpritePtr picture = b.picture;
    Ref<LevelPlayPanel> self = this;
    StartLevelPanelClose([self, name, title, msg, picture] {
      if (!self) return;
      auto reopen = [self] {
        // The purchase panel frees the input as it closes: reopen on the next update, after it.
        if (self)
          Wait(self.get(), 0, [self] {
            if (self) self->StartLevelPanelOpen();
          });
      };
      // The start panel comes back either way: after the purchase panel closes, or directly if
      // none could be made.
      if (PowerupPurchasePanel* p = BoosterHud::BuildPurchasePanel())
        p->PowerUpPurchasePanelOpen(name, title, picture, msg, reopen);
      else
        reopen();
    });
    return;
  }
  Select(b, !*b.flag);
}

void LevelPlayPanel::AddTimerPowerUp() { BoosterClick(AddTime()); }
void LevelPlayPanel::AddMagicPowerUp() { BoosterClick(Magic()); }

// ---------------------------------------------------------------- play

void LevelPlayPanel::Play() {
  if (!isOpen() || closing_) return;
  // The button is disabled on the first press, so a quick second press cannot charge the boosters
  // twice. StartLevelPanelOpen enables it again.
  if (playBtn && !playBtn->interactable) return;
  PanelSupport::LogBoth("Home_Play_Level_Panel_Play_Button_Click", {});
  if (playBtn) playBtn->interactable = false;
  PanelSupport::Sound("btnClick");
  if (Prefs::GetInt(kPlayInfo) == 0) {
    Prefs::SetInt(kPlayInfo, 1);
    Focus(playBtn, false);
  }
  Ref<LevelPlayPanel> self = this;
  std::function<void()> then;
  LifeKeeper* lives = Service<LifeKeeper>::Get();
  // With no life service registered the level may start; only a service that reports no life leads
  // to the lives panel.
  if (!lives || lives->CheckIsLifeAvailable()) {
    std::string levelNo = std::to_string(PanelSupport::CurrentLevel());
    // Each chosen booster is paid here, once; the level applies it when it starts.
    for (const Booster& b : {Magic(), AddTime()}) {
      if (!*b.flag) continue;
      PanelSupport::LogBoth(b.selectEvent, {{"Level_No", levelNo}});
      bool free = b.freeTag && b.freeTag->activeSelf();
      if (!free) {
        if (b.count() > 0) {
          // With a count of 1 the booster is paid down to 0 and its flag stays set, so the level
          // still gets it.
          b.setCount(b.count() - 1);
        } else {
          // None left to pay with (counts changed elsewhere): the level starts without it.
          *b.flag = false;
        }
      }
    }
    // A copy, because it runs after the panel has closed. A set playAction wins over the fade to
    // the gameplay scene.
    std::function<void()> play = playAction;
    then = [play] {
      if (play) {
        SafeCall("start panel play", play);
      } else if (SceneTransition* st = SceneTransition::Instance.get()) {
        st->LoadSceneWithFade(SceneName::kGamePlay);
      } else {
        Debug::LogError("no scene transition: the level cannot start");
      }
    };
  } else {
    // No life: the lives panel, which brings this panel back when it closes.
    then = [self, lives] {
      Ref<LifeKeeper> keeper = lives;
      if (!keeper) return;
      // Nothing was charged on this path. Reopening clears the choices, so the player picks the
      // boosters again.
      keeper->OpenMoreLifePanel([self] {
        if (self) self->StartLevelPanelOpen();
      });
    };
  }
  StartLevelPanelClose(then);
}

void LevelPlayPanel::PlayWithPowerup() {
  if (!isOpen() || closing_) return;
  Ref<LevelPlayPanel> self = this;
  ShowRewarded("LevelPlay_With_All_Booster_Select", [self](bool rewarded) {
    // The video can end after the panel has gone, and then no reward is handled here.
    if (!self || !rewarded || !self->isOpen()) return;
    // One of each is added first because Play takes one of each in the usual way: a count of 0
    // becomes 1 and then 0 again. If Play finds no life, nothing is taken and the added pieces
    // stay with the player.
    GamePreferences::SetMagicPowerUp(GamePreferences::MagicPowerUp() + 1);
    GamePreferences::SetAddTimePowerUp(GamePreferences::AddTimePowerUp() + 1);
    for (const Booster& b : {self->AddTime(), self->Magic()}) {
      self->Select(b, true);
      self->ShowCount(b);
    }
    PanelSupport::LogBoth("LevelPlay_With_All_Booster_Select",
                          {{"Level_No", std::to_string(PanelSupport::CurrentLevel())}});
    self->Play();
  });
}

// ---------------------------------------------------------------- win streak, messages

void LevelPlayPanel::MagicToolBoxClick() {
  if (PanelSupport::CurrentLevel() != magicToolActiveLevel || Prefs::GetInt(kMagicTool) == 1) return;
  // PUBLISHER-SDK CALL SITE: the property log ("Magic_Tool", "Level_Streak", 6, the level) goes to
  // the publisher SDK once it exists.
  Focus(magicToolUnlock, false);
  // Saved before the info opens, so the same unlock step inside MagicToolInfoOpen is skipped. That
  // step covers the case where the info is opened directly.
  Prefs::SetInt(kMagicTool, 1);
  MagicToolInfoOpen();
}

void LevelPlayPanel::MagicToolInfoOpen() {
  PanelSupport::LogBoth("Home_Play_Level_Panel_MagicTool_Info_Click", {});
  PanelSupport::Sound("btnClick");
  if (PanelSupport::CurrentLevel() == magicToolActiveLevel && Prefs::GetInt(kMagicTool) != 1) {
    Focus(magicToolUnlock, false);
    Prefs::SetInt(kMagicTool, 1);
  }
  if (!magicToolInfo) return;
  if (auto* g = magicToolInfo->GetComponent<CanvasGroup>()) {
    // A fade-out from a recent close may still be running and would pull the box back to
    // invisible, so it is stopped before the alpha is set to 1.
    Tween::Kill(g);
    g->alpha = 1;
  }
  magicToolInfo->SetActive(true);
  if (tapToContinue) {
    tapToContinue->RemoveAllListeners();
    Ref<LevelPlayPanel> self = this;
    tapToContinue->AddListener([self] {
      if (self) self->MagicToolInfoClose();
    });
  }
}

void LevelPlayPanel::MagicToolInfoClose() {
  // Unbinding first means a second tap during the 0.2 second fade does nothing.
  if (tapToContinue) tapToContinue->RemoveAllListeners();
  PanelSupport::Sound("btnClick");
  if (!magicToolInfo) return;
  Ref<GameObject> info = magicToolInfo;
  if (auto* g = magicToolInfo->GetComponent<CanvasGroup>()) {
    Tween::Kill(g);
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0, 0.2f)
        .SetUpdate(true)
        .OnComplete([info] {
          if (info) info->SetActive(false);
        });
  } else {
    info->SetActive(false);
  }
}

void LevelPlayPanel::SetWinStreak() {
  // Wins count towards the chest once the event is on (from its level): before that neither the
  // bar nor the chest shows.
  bool counts = Prefs::GetInt(kMagicTool) == 1 || PanelSupport::CurrentLevel() == magicToolActiveLevel;
  Show(winStreakRow, counts);
  Show(magicToolUnlock, counts);
  // Updated even when the row is hidden, so the figures are right once it appears.
  // winStreakFillWidth is passed along with the fill picture to size it.
  PanelSupport::ShowWinStreak(winStreakCount.get(), winStreakImageFill.get(), winStreakFillWidth,
                              GamePreferences::WinStreak());
}

void LevelPlayPanel::LockItemMsg(const std::string& msg) {
  if (!sameMsg) return;
  if (sameMsgText) {
    // Any word other than "timer" gives the magic message, so a third booster would need its own
    // case here.
    sameMsgText->text = PanelSupport::Localized(msg == "timer" ? "addTime_lock_msg" : "magic_lock_msg");
    PanelSupport::UseLanguageFont(sameMsgText.get());
  }
  sameMsg->SetActive(true);
  auto* g = sameMsg->GetComponent<CanvasGroup>();
  // The group is added on first use if the scene object has none, since the fades below work on
  // its alpha.
  if (!g) g = sameMsg->AddComponent<CanvasGroup>();
  Tween::Kill(g);
  g->alpha = 0;
  Ref<GameObject> box = sameMsg;
  Tween::Float(
      g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1, 0.2f)
      .SetUpdate(true);
  // The 2 seconds count from the press: 0.2 to fade in, about 1.8 fully visible, then 0.1 to fade
  // out. The box is deactivated only when that last fade is complete, so it does not vanish
  // abruptly.
  Wait(this, 2.f, [box, g] {
    if (!box) return;
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0, 0.1f)
        .SetUpdate(true)
        .OnComplete([box] {
          if (box) box->SetActive(false);
        });
  });
}

}  // namespace sw
