/*
 * Carries a lost level through two stages, a continue offer and then the failed panel.
 * LevelContinuePanelOpen keeps the reason in Flag and picks the booster to offer; LevelContinue
 * takes coins or a video and hands over to ApplyContinue, which resumes the same attempt.
 * Declining moves declineStep through the warnings until LevelContinuePanelClose takes a life and
 * opens the failed panel. There PreSelect toggles flags in Global, and LevelRetry spends the
 * chosen boosters and loads the level. isContinuing and isFailedChoiceMade stop a second press
 * while a choice is under way, and delayed callbacks test their Ref to the panel before touching
 * it.
 */
#include "progression/LevelFailedPanel.h"

#include <charconv>

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/PanelAnimation.h"
#include "progression/LevelManager.h"
#include "progression/PanelSupport.h"
#include "sdk/QuorvelManager.h"
#include "services/GamePreferences.h"
#include "services/RemoteValues.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

namespace {
void Show(const Ref<GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}
// Presses count only on a panel the player sees.
bool Shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
std::string LevelNo() { return std::to_string(PanelSupport::CurrentLevel()); }
}  // namespace

GameManager* LevelFailedPanel::Level() const { return SceneContext::Of<GameManager>(context.get()); }

PowerUpManager* LevelFailedPanel::Boosters() const { return SceneContext::Of<PowerUpManager>(context.get()); }

// One pre-selectable booster of the failed panel.
struct LevelFailedPanel::Booster {
  const char* lockKey;   // "addTimeLock" / "magicLock": 1 when unlocked
  const char* countKey;  // stored count
  const char *purchaseName, *titleKey, *msgKey;
  const char* selectEvent;  // logged when a retry spends it
  // Points at the flag in Global rather than holding a copy, so a toggle made through a
  // short-lived Booster is what LevelRetry later reads.
  bool* flag;               // Global pre-selection flag
  Image* frame;
  GameObject* selector;
  Text* count;
  GameObject* countBadge;  // shown with the count (the count's own object when none)
  GameObject* lockPicture;
  GameObject* unlockedPicture;
  SpritePtr picture;
};

// Built afresh on every call, with raw pointers taken from the panel's Refs at that moment. Use
// the result within the call and do not store it.
LevelFailedPanel::Booster LevelFailedPanel::AddTime() {
  return {"addTimeLock",
          "AddTimePowerUp",
          "AddTime",
          "addTime_title",
          "addTime_msg",
          "Home_Play_Level_Panel_AddTime_Booster_Select",
          &Global::isAddTimerPowerUp,
          p_TimerFrame.get(),
          t_Selector.get(),
          time_Powerup_Text.get(),
          time_Powerup_Badge  ? time_Powerup_Badge.get()
          : time_Powerup_Text ? &time_Powerup_Text->gameObject()
                              : nullptr,
          p_TimerUnlock.get(),
          addTime_unlock.get(),
          addTime_img};
}

LevelFailedPanel::Booster LevelFailedPanel::Magic() {
  return {"magicLock",
          "MagicPowerUp",
          "Magic",
          "magic_title",
          "magic_msg",
          "Home_Play_Level_Panel_Magic_Booster_Select",
          &Global::isAddMagicPowerUp,
          p_MagicFrame.get(),
          m_Selector.get(),
          magic_Powerup_Text.get(),
          magic_Powerup_Badge  ? magic_Powerup_Badge.get()
          : magic_Powerup_Text ? &magic_Powerup_Text->gameObject()
                               : nullptr,
          p_MagicUnlock.get(),
          magic_unlock.get(),
          magic_img};
}

// Created on first use, so the continue offer can read the balance even if it opens before Start
// has run.
InGameCurrency& LevelFailedPanel::Wallet() {
  if (!inGameCurrency) inGameCurrency = std::make_unique<InGameCurrency>();
  return *inGameCurrency;
}

// Accepts text that is entirely one non-negative int and otherwise returns the fallback. "250"
// gives 250 and "0" gives 0, while "", "-5", "12.5", "250 " and "99999999999" all give the
// fallback.
int LevelFailedPanel::RevivePriceFrom(const std::string& text, int fallback) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use without reporting an error, so "12a"
  // would pass as 12 without the comparison of end with the end of the text.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) return fallback;
  return value;
}

void LevelFailedPanel::Start() {
  Wallet();
  std::string remote;
  if (RemoteValues* rc = RemoteValues::instance.get())
    remote = rc->GetValue("Android_Revive_Coin_Price_InGamePlay");
  // The present price doubles as the fallback, so with no remote values, or with text that does
  // not parse, the price the panel was set up with stays.
  levelRevivePrice = RevivePriceFrom(remote, levelRevivePrice);
  SetText(levelRevivePriceText, std::to_string(levelRevivePrice));
}

void LevelFailedPanel::SetContinueButtons(bool on) {
  for (Button* b : {purchaseByCoinBtn.get(), watchAdBtn.get()})
    if (b) b->interactable = on;
}

void LevelFailedPanel::SetFailedButtons(bool on) {
  for (Button* b : {retryBtn.get(), playeWithPowerUpBtn.get(), homeBtn.get()})
    if (b) b->interactable = on;
}

void LevelFailedPanel::ShowPart(GameObject* part) {
  if (!part) return;
  // Shown again from hidden so the popup animation pops it in each time.
  part->SetActive(false);
  part->SetActive(true);
}

// Runs `then` after the closing animation, or at once, inside this call, when the part is null,
// hidden or has no PanelAnimation. Callers therefore set their guards and buttons before calling,
// since `then` may have finished by the time this returns.
void LevelFailedPanel::ClosePart(GameObject* part, std::function<void()> then) {
  PanelAnimation* anim =
      part && part->activeInHierarchy() ? part->GetComponentInChildren<PanelAnimation>() : nullptr;
  if (!anim) {
    if (then) then();
    return;
  }
  anim->ClosePanel(std::move(then));
}

// ---------------------------------------------------------------- the continue offer

void LevelFailedPanel::LevelContinuePanelOpen(const std::string& flag) {
  Debug::LogVerbose("LevelFaild Log :" + flag);
  // Kept beyond this call: ApplyContinue reads it to decide what to give, and a refused coin
  // payment opens the offer again with it.
  Flag = flag;
  std::string titleKey;
  Show(addTimeWithContinue, false);
  Show(shuffleWithContinue, false);
  Show(magnetWithContinue, false);
  if (flag == "time") {
    Show(addTimeWithContinue, true);
    titleKey = "time_up";
  } else {
    // More than three empty slots offers the shuffle, otherwise the magnet: 4 gives the shuffle, 3
    // the magnet. Without a booster manager the count is 0, so the magnet is shown.
    int n = Boosters() ? Boosters()->FindEmptySlote() : 0;
    Debug::LogVerbose("Empty Slote :" + std::to_string(n));
    isShuffle = n > 3;
    Show(isShuffle ? shuffleWithContinue : magnetWithContinue, true);
    titleKey = "no_more_space";
  }
  Show(loseLife, false);
  Show(loseWinStreak, false);
  SetText(panelTitle, PanelSupport::Localized(titleKey));
  PanelSupport::UseLanguageFont(panelTitle.get());
  Show(levelFailedMain, true);
  Show(levelFailedPanel, false);
  Show(holdToShow, true);
  if (panelCanvasGroup) panelCanvasGroup->alpha = 1;
  // Both start over on each opening, so an offer that comes back after a refused payment goes
  // through its warnings from the first one again.
  isContinuing = false;
  declineStep = DeclineStep::LifeWarning;
  SetContinueButtons(true);  // the popup holds them off until the panel has popped in
  if (closeBtn) closeBtn->interactable = true;
  SetText(LevelContinuePanelGameCoinText, std::to_string(Wallet().CurrentCurrencyAmount()));
  ShowPart(levelContinuePanel.get());
}

// "coin" pays from the wallet; any other value plays the rewarded video. Success on either way
// ends in ApplyContinue.
void LevelFailedPanel::LevelContinue(const std::string& by) {
  // isContinuing stays set while the wallet or the video is pending, so a second press cannot
  // start a second payment.
  if (isContinuing || !Shown(levelContinuePanel)) return;
  isContinuing = true;
  SetContinueButtons(false);
  PanelSupport::Sound("btnClick");
  Ref<LevelFailedPanel> self = this;
  if (by == "coin") {
    Wallet().DeductCurrency(
        levelRevivePrice, "On_Level_Revive", "On_Level_Revive", PanelSupport::CurrentLevel(),
        [self](int32_t balance) {
          if (!self) return;
          PanelSupport::LogBoth("Level_Revive", {{"Level_No", LevelNo()}, {"RevivedWith", "Coin"}});
          SetText(self->LevelContinuePanelGameCoinText, std::to_string(balance));
          self->ApplyContinue();
        },
        [self] {
          if (!self) return;
          // Not enough coins: nothing is taken; the offer closes and comes back with its reason.
          self->ClosePart(self->levelContinuePanel.get(), [self] {
            if (!self) return;
            self->isContinuing = false;
            // The argument is the member itself, so the assignment to Flag inside the call leaves
            // the string as it was.
            self->LevelContinuePanelOpen(self->Flag);
          });
        });
    return;
  }
  BoardFeedback::ShowRewardedVideo("Level_Revive", [self](bool rewarded) {
    if (!self) return;
    if (!rewarded) {
      // An unrewarded video leaves the offer open and keeps its decline step, unlike the coin
      // refusal, which closes the offer and starts it over.
      self->isContinuing = false;
      self->SetContinueButtons(true);
      return;
    }
    PanelSupport::LogBoth("Level_Revive", {{"Level_No", LevelNo()}, {"RevivedWith", "WatchAd"}});
    self->ApplyContinue();
  });
}

// Call this once the payment has gone through. The board is handed back inside the callback, after
// the offer has closed, so the attempt does not resume under a panel still on screen.
void LevelFailedPanel::ApplyContinue() {
  Ref<LevelFailedPanel> self = this;
  ClosePart(levelContinuePanel.get(), [self] {
    if (!self) return;
    Show(self->levelFailedMain, false);
    Show(self->levelContinuePanel, false);
    self->isContinuing = false;
    GameManager* gm = self->Level();
    InputLock::Release(InputHolder::kLevelFailed);
    if (gm) {
      gm->result->Continue();  // the same attempt goes on
      // A match that landed after the loss emptied the board: the attempt goes on into its win.
      gm->RemoveItemReferance();
      // This return comes before the kLevelEnd release and before the booster, so an attempt with
      // no goods left gets neither and goes straight to the completion check.
      if (gm->GoodsItemsObject.empty()) {
        gm->CheckLevelComplated();
        return;
      }
    }
    // The loss no longer holds the board; the booster that continues the attempt holds it next.
    InputLock::Release(InputHolder::kLevelEnd);
    // Follows the choice made when the offer opened. isShuffle is not worked out again here, so
    // the player gets the booster the offer showed even if the slots have changed since.
    if (self->Flag == "time") {
      if (gm) gm->TimerAddAnimation();
    } else if (PowerUpManager* pm = self->Boosters()) {
      if (self->isShuffle)
        pm->shuffle().ContinueUse();
      else
        pm->magnet().ContinueUse();
    }
  });
}

// ---------------------------------------------------------------- declining

void LevelFailedPanel::OnDeclineClick() {
  // LevelContinue leaves closeBtn interactable, so isContinuing is what keeps a decline from
  // taking a life while a payment is pending.
  if (isContinuing || !Shown(levelContinuePanel)) return;
  // One press moves one step. With a win streak of 4 the presses show the life warning, show the
  // streak warning, then close the offer; with a streak of 0 the second press already closes it.
  switch (declineStep) {
    case DeclineStep::LifeWarning:
      OpenLifeAndRewordLose();
      break;
    case DeclineStep::StreakWarning:
      OpenWinStreakLose();
      break;
    case DeclineStep::Close:
      LevelContinuePanelClose();
      break;
  }
}

void LevelFailedPanel::OpenLifeAndRewordLose() {
  PanelSupport::Sound("btnClick");
  // Without a level the loss counts as 0, which also hides the row below.
  int coinsLost = Level() ? Level()->coins->Earned() : 0;
  SetText(rewordedCoinLose, "-" + std::to_string(coinsLost));
  Show(rewordedCoinLoseRow, coinsLost > 0);  // no red "-0" when there is nothing to lose
  Show(addTimeWithContinue, false);
  Show(shuffleWithContinue, false);
  Show(magnetWithContinue, false);
  Show(loseLife, true);
  Show(loseWinStreak, false);
  int streak = GamePreferences::WinStreak();
  // With no streak to lose the streak warning is skipped and the next press closes the offer.
  if (streak <= 0) {
    declineStep = DeclineStep::Close;
    return;
  }
  bool onboarding = LevelManager::instance && LevelManager::instance->IsInOnBording();
  // The streak display is filled here, one press before OpenWinStreakLose shows loseWinStreak.
  if (!onboarding && Prefs::GetInt("magicTool") == 1)
    PanelSupport::ShowWinStreak(winStreakCount.get(), levelQuitEventSliderFill.get(), winStreakFillWidth,
                                streak);
  declineStep = DeclineStep::StreakWarning;
}

// This is a warning and changes no stored value; the streak is set to 0 later, in
// LevelFailedPanelOpen.
void LevelFailedPanel::OpenWinStreakLose() {
  PanelSupport::Sound("btnClick");
  Show(addTimeWithContinue, false);
  Show(shuffleWithContinue, false);
  Show(magnetWithContinue, false);
  Show(loseLife, false);
  Show(loseWinStreak, true);
  declineStep = DeclineStep::Close;
}

// From here the loss is final. The life, the log entries and the failed panel all wait for the
// offer to finish closing.
void LevelFailedPanel::LevelContinuePanelClose() {
  isContinuing = true;  // nothing on the offer reacts while it closes
  SetContinueButtons(false);
  if (closeBtn) closeBtn->interactable = false;
  Ref<LevelFailedPanel> self = this;
  ClosePart(levelContinuePanel.get(), [self] {
    if (!self) return;
    Show(self->levelContinuePanel, false);
    // The guard can drop here because the offer is now hidden, and the Shown test in LevelContinue
    // and OnDeclineClick turns presses away.
    self->isContinuing = false;
    if (LifeKeeper* lives = Service<LifeKeeper>::Get())
      lives->CutLife();
    else
      Debug::LogVerbose("no lives controller: the declined level takes no life");
    ++self->livesTaken;
    int level = PanelSupport::CurrentLevel();
    PanelSupport::LogBoth("Level_Drop", {{"Level_No", std::to_string(level)}});
    ProductAnalyticsManager::Progression("failed", std::to_string(level));
    if (QuorvelManager* q = QuorvelManager::instance.get())
      q->QuorvelLevelLog(
          level, "normal", LevelStatus::Fail,
          std::chrono::seconds(self->Level() ? self->Level()->clock->GetCurrentlevelPlayingSecond() : 0), 0);
    self->LevelFailedPanelOpen();
  });
}

// ---------------------------------------------------------------- the failed panel

void LevelFailedPanel::ShowBoosterSlot(const Booster& b, bool clearSelection) {
  // A stored lock value of 1 means unlocked; anything else, including a value never saved, is
  // treated as locked.
  bool unlocked = Prefs::GetInt(b.lockKey) == 1;
  // Clearing resets the Global flag together with the pictures, so a booster chosen on an earlier
  // opening is not spent by a retry on which the slot looks unselected.
  if (unlocked && clearSelection) {
    if (b.frame && unSelectedFrame) b.frame->sprite = unSelectedFrame;
    if (b.selector) b.selector->SetActive(false);
    if (b.countBadge) b.countBadge->SetActive(true);
    *b.flag = false;
  }
  if (unlocked) {
    if (b.lockPicture) b.lockPicture->SetActive(false);
    if (b.unlockedPicture) b.unlockedPicture->SetActive(true);
  } else if (b.countBadge) {
    b.countBadge->SetActive(false);  // a locked booster has no count to offer
  }
  if (b.count) {
    // A stock of 3 reads "3" at normal size; a stock of 0 reads "+" at 1.3 times the size,
    // matching PreSelect, which sends an empty slot to the purchase panel.
    int count = Prefs::GetInt(b.countKey);
    b.count->text = count > 0 ? std::to_string(count) : "+";
    float s = count > 0 ? 1.f : 1.3f;
    b.count->transform().SetLocalScale({s, s, 1});
  }
}

// Runs after a declined offer and again on the way back from the purchase or more-lives panel, so
// it must be repeatable: it takes the input lock again, clears both selections and reads the
// stored counts afresh.
void LevelFailedPanel::LevelFailedPanelOpen() {
  // LevelRetry can come back here with the choice already marked as made; without this reset the
  // buttons would ignore presses.
  isFailedChoiceMade = false;
  InputLock::Take(InputHolder::kLevelFailed);
  PanelSupport::Sound("btnClick");
  Show(holdToShow, false);
  if (panelCanvasGroup) panelCanvasGroup->alpha = 1;
  GamePreferences::SetWinStreak(0);
  // The play-with-boosters button grants both boosters, so it is shown when both are unlocked.
  bool both = Prefs::GetInt("addTimeLock") == 1 && Prefs::GetInt("magicLock") == 1;
  if (playeWithPowerUpBtn) playeWithPowerUpBtn->gameObject().SetActive(both);
  ShowBoosterSlot(AddTime(), true);
  ShowBoosterSlot(Magic(), true);
  std::string headline =
      PanelSupport::Localized("level") + " " + LevelNo() + " " + PanelSupport::Localized("is_failed");
  SetText(levelFaildPaneltext, headline);
  PanelSupport::UseLanguageFont(levelFaildPaneltext.get());
  // The cast drops any fraction before the split into minutes and seconds: 135.6 becomes 135,
  // shown from 2 and 15.
  int seconds = Level() ? static_cast<int>(Level()->clock->levelTimeAllowance) : 0;
  SetText(levelCompleteTime, LevelClock::FormatTime(seconds / 60, seconds % 60));
  SetContinueButtons(false);
  Show(levelContinuePanel, false);
  Show(levelFailedMain, true);
  SetFailedButtons(true);  // the popup holds them off until the panel has popped in
  ShowPart(levelFailedPanel.get());
  if (GameManager* gm = Level()) gm->combo->Disable();
  if (PowerUpManager* pm = Boosters()) pm->DisableFreezeTime();
}

// A locked booster just clicks, one with no stock leads to the purchase panel, and one in stock is
// toggled. Toggling costs nothing, because the stock is reduced in LevelRetry.
void LevelFailedPanel::PreSelect(const Booster& b) {
  if (isFailedChoiceMade || !Shown(levelFailedPanel)) return;
  PanelSupport::Sound("btnClick");
  if (Prefs::GetInt(b.lockKey) != 1) return;
  if (Prefs::GetInt(b.countKey) <= 0) {
    SetFailedButtons(false);
    Ref<LevelFailedPanel> self = this;
    // b is a temporary of the caller and may be gone when the panel has closed, so the callback
    // gets its own copies instead of a reference to it.
    std::string name = b.purchaseName, title = PanelSupport::Localized(b.titleKey),
                msg = PanelSupport::Localized(b.msgKey);
    SpritePtr picture = b.picture;
    ClosePart(levelFailedPanel.get(), [self, name, title, msg, picture] {
      if (!self) return;
      Show(self->levelFailedPanel, false);
      auto reopen = [self] {
        // The purchase panel unlocks the board as it closes: reopen on the next update, after it.
        if (self)
          Wait(self.get(), 0, [self] {
            if (self) self->LevelFailedPanelOpen();
          });
      };
      // With no purchase panel to open, the failed panel comes back by itself, so the player is
      // not left with a locked board and no buttons.
      if (PowerupPurchasePanel* p = PowerupPurchasePanel::instance.get())
        p->PowerUpPurchasePanelOpen(name, title, picture, msg, reopen);
      else
        reopen();
    });
    return;
  }
  *b.flag = !*b.flag;
  // The flag flips first and the pictures follow it. The count badge and the selector swap places:
  // a selected booster shows the selector and hides its count.
  if (b.frame) b.frame->sprite = *b.flag ? selectedFrame : unSelectedFrame;
  if (b.selector) b.selector->SetActive(*b.flag);
  if (b.countBadge) b.countBadge->SetActive(!*b.flag);
}

void LevelFailedPanel::AddTimerPowerUp() { PreSelect(AddTime()); }
void LevelFailedPanel::AddMagicPowerUp() { PreSelect(Magic()); }

void LevelFailedPanel::LevelFailedRetryClick() {
  if (isFailedChoiceMade || !Shown(levelFailedPanel)) return;
  // Set before the closing starts, so another press during the animation cannot retry twice or go
  // home as well.
  isFailedChoiceMade = true;
  PanelSupport::Sound("btnClick");
  SetFailedButtons(false);
  Ref<LevelFailedPanel> self = this;
  ClosePart(levelFailedPanel.get(), [self] {
    if (self) self->LevelRetry();
  });
}

// Lives are checked before anything is logged or spent, so a player without a life keeps the
// boosters and returns to the failed panel through the callback.
void LevelFailedPanel::LevelRetry() {
  Show(levelFailedMain, false);
  Show(levelFailedPanel, false);
  LifeKeeper* lives = Service<LifeKeeper>::Get();
  // With no life keeper the check is skipped and the retry goes ahead.
  if (lives && !lives->CheckIsLifeAvailable()) {
    Ref<LevelFailedPanel> self = this;
    lives->OpenMoreLifePanel([self] {
      if (self) self->LevelFailedPanelOpen();
    });
    return;
  }
  PanelSupport::LogBoth("Level_Replayed", {{"Level_No", LevelNo()}});
  // The stock drops by one for a selected booster, for example from 3 to 2. The flag is left set,
  // so it is still readable once the level loads.
  if (Global::isAddMagicPowerUp) {
    PanelSupport::LogBoth("Home_Play_Level_Panel_Magic_Booster_Select", {{"Level_No", LevelNo()}});
    GamePreferences::SetMagicPowerUp(GamePreferences::MagicPowerUp() - 1);
  }
  if (Global::isAddTimerPowerUp) {
    PanelSupport::LogBoth("Home_Play_Level_Panel_AddTime_Booster_Select", {{"Level_No", LevelNo()}});
    GamePreferences::SetAddTimePowerUp(GamePreferences::AddTimePowerUp() - 1);
  }
  // Both holders are released before loading: kLevelFailed was taken by LevelFailedPanelOpen, and
  // kLevelEnd is the hold of the loss itself.
  InputLock::Release(InputHolder::kLevelFailed);
  InputLock::Release(InputHolder::kLevelEnd);
  if (LevelManager* lm = LevelManager::instance.get()) lm->LoadLevel();
}

// isFailedChoiceMade is deliberately not set here, since LevelFailedRetryClick, called at the end,
// would return at its own guard. Until then the disabled buttons hold off presses.
void LevelFailedPanel::PlayWithPowerup() {
  if (isFailedChoiceMade || !Shown(levelFailedPanel)) return;
  PanelSupport::Sound("btnClick");
  SetFailedButtons(false);
  Ref<LevelFailedPanel> self = this;
  BoardFeedback::ShowRewardedVideo("LevelPlay_With_All_Booster_Select", [self](bool rewarded) {
    if (!self) return;
    if (!rewarded) {
      self->SetFailedButtons(true);
      return;
    }
    // One of each is added because LevelRetry takes one of each back: a stock of 0 goes to 1 and
    // returns to 0, so the video pays for the boosters and the player's own stock is unchanged.
    GamePreferences::SetMagicPowerUp(GamePreferences::MagicPowerUp() + 1);
    GamePreferences::SetAddTimePowerUp(GamePreferences::AddTimePowerUp() + 1);
    for (const Booster& b : {self->AddTime(), self->Magic()}) {
      *b.flag = true;
      if (b.frame && self->selectedFrame) b.frame->sprite = self->selectedFrame;
      if (b.selector) b.selector->SetActive(true);
      if (b.countBadge) b.countBadge->SetActive(false);
    }
    PanelSupport::LogBoth("LevelPlay_With_All_Booster_Select", {{"Level_No", LevelNo()}});
    self->LevelFailedRetryClick();
  });
}

// Nothing is spent on this way out: a pre-selected booster keeps its stock, as the subtraction
// happens in LevelRetry.
void LevelFailedPanel::LevelFailedHomeClick() {
  if (isFailedChoiceMade || !Shown(levelFailedPanel)) return;
  isFailedChoiceMade = true;
  PanelSupport::Sound("btnClick");
  SetFailedButtons(false);
  if (PowerUpManager* pm = Boosters()) pm->DisablePowerUPBtn();
  Ref<LevelFailedPanel> self = this;
  ClosePart(levelFailedPanel.get(), [self] {
    if (!self) return;
    Show(self->levelFailedPanel, false);
    PanelSupport::LeaveToHome(self->Level());
  });
}

// Changes the opacity alone. The objects stay active, so HoldToShow goes on updating and can
// notice the release.
void LevelFailedPanel::SetPeek(bool held) {
  if (panelCanvasGroup) panelCanvasGroup->alpha = held ? 0 : 1;
}

void HoldToShow::Update() {
  auto* b = GetComponent<Button>();
  bool held = b && b->isPressed();
  // Acts on a change of state and not on every frame, so it does not keep overwriting the opacity
  // that the opening methods set.
  if (held == held_) return;
  held_ = held;
  if (panel) panel->SetPeek(held);
}

// A hidden object gets no more updates and would miss the release, leaving the panel invisible, so
// the peek is ended here. Resetting held_ lets the next press count as a new one.
void HoldToShow::OnDisable() {
  if (held_ && panel) panel->SetPeek(false);
  held_ = false;
}

}  // namespace sw
