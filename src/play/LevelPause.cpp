// The level's pause panel with its three switches, and leaving the level through the
// quit panel with its life and win-streak warnings.
#include "play/LevelPause.h"

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/LevelFlow.h"
#include "play/LevelPanels.h"
#include "play/PanelAnimation.h"
#include "sdk/QuorvelManager.h"
#include "services/AudioManager.h"
#include "services/GamePreferences.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

namespace {
void Click() { BoardFeedback::Play("btnClick"); }
// Without the image or the sprite the switch keeps the picture it has, so a partly wired scene
// still works its switches.
void SetPicture(const Ref<Image>& img, const SpritePtr& s) {
  if (img && s) img->sprite = s;
}
// Prefers the number held by the running level sequence and falls back to the stored one when
// there is no sequence.
int CurrentLevel() {
  if (LevelSequence* seq = LevelSequence::instance.get()) return seq->CurrentLevelNumber();
  return GamePreferences::CurrentLevel();
}
// Closes a panel with its popup animation, then `then` (at once when it has none).
void ClosePanelOf(PanelAnimation* anim, std::function<void()> then) {
  // With no animation the callback runs before this function returns. Callers therefore set their
  // guards (isPauseClosing, quitStep) before the call: set afterwards, isPauseClosing would stay
  // true once the callback had cleared it, and the pause panel could not be closed again.
  if (!anim) {
    if (then) then();
    return;
  }
  anim->ClosePanel(std::move(then));
}
}  // namespace

GameManager* LevelPause::Level() const { return SceneContext::Of<GameManager>(context.get()); }

// A scene without coins counts as 0, which makes GotoHome hide the coin row.
int LevelPause::EarnedCoins() const {
  LevelCoins* coins = SceneContext::Of<LevelCoins>(context.get());
  return coins ? coins->Earned() : 0;
}

int LevelPause::PlayedSeconds() const {
  LevelClock* clock = SceneContext::Of<LevelClock>(context.get());
  return clock ? clock->GetCurrentlevelPlayingSecond() : 0;
}

// A scene without a result controller counts as undecided, so pausing is still allowed there.
bool LevelPause::LevelDecided() const {
  LevelResult* result = SceneContext::Of<LevelResult>(context.get());
  return result && result->IsDecided();
}

bool LevelPause::CanPause() const {
  // A panel, a booster or the end of the level already holds the board.
  return !InputLock::Held() && !LevelDecided() && pausePanel && !pausePanel->activeSelf() &&
         !(levelQuitPanel && levelQuitPanel->activeSelf());
}

void LevelPause::ShowSwitchPictures() {
  SetPicture(music_img, GamePreferences::Music() == 1 ? musicOff : musicOn);
  SetPicture(sound_img, GamePreferences::Sound() == 1 ? soundOff : soundOn);
  SetPicture(vibration_img, GamePreferences::Vibrate() == 1 ? vibrationOff : vibrationOn);
}

// The opening conditions sit in CanPause, so a repeated request does nothing: when the app loses
// its focus and is then paused, the first call takes the lock and the second finds it held, with
// no second event or click.
void LevelPause::PausePanelOpen() {
  if (!CanPause()) return;
  BoardFeedback::LogEvent("Game_Pause", {});
  Click();
  ShowSwitchPictures();
  pausePanel->SetActive(true);
  InputLock::Take(InputHolder::kPause);
}

void LevelPause::PausePanelClose() {
  // The panel stays active while its closing animation plays, so activeSelf alone would let a
  // second Esc start another close; isPauseClosing stops that.
  if (!pausePanel || !pausePanel->activeSelf() || isPauseClosing) return;
  BoardFeedback::LogEvent("Game_Resume", {});
  Click();
  isPauseClosing = true;
  Ref<LevelPause> self = this;
  // The board stays locked until the panel is gone. The Ref is checked because this component can
  // be destroyed while the animation plays.
  ClosePanelOf(pauseAnimation.get(), [self] {
    if (!self) return;
    self->isPauseClosing = false;
    if (self->pausePanel) self->pausePanel->SetActive(false);
    InputLock::Release(InputHolder::kPause);
  });
}

void LevelPause::Music() {
  Click();
  AudioManager* audio = AudioManager::Instance.get();
  // A nonzero value means the music is off now and this press turns it on: 1 becomes 0 and "BG"
  // starts. The next press turns 0 into 1 and stops the music.
  if (GamePreferences::Music() != 0) {
    BoardFeedback::LogEvent("Game_Setting_Music_On", {});
    SetPicture(music_img, musicOn);
    GamePreferences::SetMusic(0);
    if (audio) audio->Play("BG");
  } else {
    BoardFeedback::LogEvent("Game_Setting_Music_Off", {});
    SetPicture(music_img, musicOff);
    GamePreferences::SetMusic(1);
    if (audio) audio->StopAllMusics();
  }
}

void LevelPause::Sound() {
  Click();
  // Read before the store changes, turnOn then drives the event, the picture and the new value, so
  // the three agree. A stored 1 gives true, the on picture and a new value of 0.
  bool turnOn = GamePreferences::Sound() != 0;
  BoardFeedback::LogEvent(turnOn ? "Game_Setting_Sound_On" : "Game_Setting_Sound_Off", {});
  SetPicture(sound_img, turnOn ? soundOn : soundOff);
  GamePreferences::SetSound(turnOn ? 0 : 1);
}

void LevelPause::Vibration() {
  Click();
  // Inverted like the sound switch: a stored 0 gives false, the off picture and a new value of 1.
  bool turnOn = GamePreferences::Vibrate() != 0;
  BoardFeedback::LogEvent(turnOn ? "Game_Setting_Vibration_On" : "Game_Setting_Vibration_Off", {});
  SetPicture(vibration_img, turnOn ? vibrationOn : vibrationOff);
  GamePreferences::SetVibrate(turnOn ? 0 : 1);
}

void LevelPause::GotoHome() {
  Click();
  if (!pausePanel || !pausePanel->activeSelf() || isPauseClosing) return;
  // Shares its guard with PausePanelClose, so just one of the two closes can run. Were both to
  // run, one callback would release the board while the other opens the quit panel over it.
  isPauseClosing = true;
  Ref<LevelPause> self = this;
  // The pause panel closes without unlocking the board: the quit panel holds it next.
  ClosePanelOf(pauseAnimation.get(), [self] {
    if (!self) return;
    LevelPause* gm = self.get();
    gm->isPauseClosing = false;
    if (gm->pausePanel) gm->pausePanel->SetActive(false);
    // The quit panel starts on the life warning even if its last visit ended on the streak
    // warning.
    if (gm->lifeLoseObject) gm->lifeLoseObject->SetActive(true);
    if (gm->eventLoseObject) gm->eventLoseObject->SetActive(false);
    if (gm->levelQuitCoin) gm->levelQuitCoin->text = "-" + std::to_string(gm->EarnedCoins());
    // No red "-0" when there is nothing to lose.
    if (gm->levelQuitCoinRow) gm->levelQuitCoinRow->SetActive(gm->EarnedCoins() > 0);
    // The streak decides how many presses leaving takes: above 0 the first confirm shows the
    // streak warning, at 0 the first confirm leaves.
    int streak = GamePreferences::WinStreak();
    if (streak > 0) {
      if (gm->winStreakCount) gm->winStreakCount->text = std::to_string(streak) + "/5";
      if (Image* fill = gm->levelQuitEventSliderFill.get())
        if (auto* rt = fill->GetComponent<RectTransform>()) {
          // The width is cut to a whole number and divided as an integer before multiplying. A
          // width of 203 gives a fifth of 40, so a streak of 3 fills 120, and from a streak of 5
          // on the fill stays at 200.
          int fifth = static_cast<int>(gm->levelQuitEventSliderWidth) / 5;
          rt->sizeDelta.x = static_cast<float>(fifth * std::min(streak, 5));
        }
      gm->quitStep = QuitStep::StreakWarning;
    } else {
      gm->quitStep = QuitStep::Quit;
    }
    // The confirm button is live again each time the panel opens (it is switched off on leaving).
    if (gm->quitBtn) gm->quitBtn->interactable = true;
    if (gm->levelQuitPanel) {
      // Switching the panel off first makes it newly enabled even if it was still active;
      // PanelAnimation starts its popup from OnEnable.
      gm->levelQuitPanel->SetActive(false);
      gm->levelQuitPanel->SetActive(true);
    }
  });
}

void LevelPause::QuitConfirmClick() {
  if (!levelQuitPanel || !levelQuitPanel->activeSelf()) return;
  // With a streak of 3 the first press goes to OpenEventsLoseObject, which moves quitStep to Quit,
  // and the second goes to LevelQuitClick. In None and Leaving a press does nothing, which covers
  // the time the panel is closing.
  if (quitStep == QuitStep::StreakWarning)
    OpenEventsLoseObject();
  else if (quitStep == QuitStep::Quit)
    LevelQuitClick();
}

void LevelPause::OpenEventsLoseObject() {
  Click();
  if (lifeLoseObject) lifeLoseObject->SetActive(false);
  if (eventLoseObject) eventLoseObject->SetActive(true);
  quitStep = QuitStep::Quit;
}

void LevelPause::LevelQuitClick() {
  Click();
  if (quitStep == QuitStep::Leaving || !levelQuitPanel || !levelQuitPanel->activeSelf()) return;
  // Set before anything is logged or closed. The panel remains active during its animation, and
  // this step makes further confirm presses and Esc (through LevelQuitCloseClick) return early, so
  // the quit is logged once and costs one life.
  quitStep = QuitStep::Leaving;
  int levelNo = CurrentLevel();
  BoardFeedback::LogEvent("Level_Quit", {{"Level_No", std::to_string(levelNo)}});
  ProductAnalyticsManager::Custom("Level_Quit", {{"Level_No", std::to_string(levelNo)}});
  ProductAnalyticsManager::Progression("failed", std::to_string(levelNo));
  if (QuorvelManager* q = QuorvelManager::instance.get())
    q->QuorvelLevelLog(levelNo, "normal", LevelStatus::Fail, std::chrono::seconds(PlayedSeconds()), 0);
  if (quitBtn) quitBtn->interactable = false;
  if (LevelBoosters* boosters = SceneContext::Of<LevelBoosters>(context.get())) boosters->DisablePowerUPBtn();
  Ref<LevelPause> self = this;
  // The losses are applied after the panel has closed, the life first and then the streak, so both
  // are settled before LeaveLevel runs. Unlike LevelQuitCloseClick, this path does not itself
  // release kPause.
  ClosePanelOf(quitAnimation.get(), [self] {
    if (!self) return;
    LevelPause* gm = self.get();
    if (gm->levelQuitPanel) gm->levelQuitPanel->SetActive(false);
    if (LifeKeeper* lives = Service<LifeKeeper>::Get())
      lives->CutLife();
    else
      Debug::LogVerbose("no lives controller: leaving the level takes no life");
    GamePreferences::SetWinStreak(0);
    if (GameManager* level = gm->Level()) level->LeaveLevel();
  });
}

void LevelPause::LevelQuitCloseClick() {
  Click();
  if (quitStep == QuitStep::Leaving || !levelQuitPanel || !levelQuitPanel->activeSelf()) return;
  if (quitBtn) quitBtn->interactable = false;
  // None makes QuitConfirmClick ignore presses while the panel closes; GotoHome sets the step anew
  // on the next visit.
  quitStep = QuitStep::None;
  Ref<LevelPause> self = this;
  ClosePanelOf(quitAnimation.get(), [self] {
    if (!self) return;
    if (self->levelQuitPanel) self->levelQuitPanel->SetActive(false);
    // Gives back the lock taken in PausePanelOpen, which GotoHome kept for the quit panel.
    InputLock::Release(InputHolder::kPause);
  });
}

// Getting the focus back does not resume the level: the pause panel stays until it is closed.
void LevelPause::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) PausePanelOpen();
}

void LevelPause::OnApplicationPause(bool paused) {
  if (paused) PausePanelOpen();
}

// A panel that is animating shut is still active, so Esc lands in that panel's own close method
// instead of opening a new pause.
void LevelPause::HandlePauseKey() {
  // Esc toggles the pause panel on desktop (and steps back out of the quit panel).
  if (levelQuitPanel && levelQuitPanel->activeSelf())
    LevelQuitCloseClick();
  else if (pausePanel && pausePanel->activeSelf())
    PausePanelClose();
  else
    PausePanelOpen();
}

}  // namespace sw
