#pragma once
// The level controller of the gameplay scene: scene and level start, the live-item list, the theme
// the board draws with, the level timer and its alerts, the combo meter, the level's coins, the
// progress counter, losing, the win hand-over, add time, the floor and the timer tutorial; the pause
// panel with its switches and leaving the level through the quit panel (GameManagerPause.cpp).
//
// The board reaches it through its board-side form (board/BoardLevel.h). Every display field is optional: a
// scene without a HUD (the board harness) still runs the same rules. A lost level opens the continue
// offer on levelFailedMain and a won one the complete panel of its variant (play/LevelPanels.h);
// `levelResult` says how the level ended.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardLevel.h"
#include "board/Palette.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "play/MoveObjectWithAnimation.h"

namespace sw {

class ItemReferance;
class InGameCurrency;

class GameManager : public BoardLevel {
 public:
  static inline Ref<GameManager> instance;

  // Timer.
  float currentTime = 120;
  float levelPlayTime = 0;
  int intTime = 0, minutes = 0, seconds = 0;
  bool isTimeAlert = false, isRedTimeAlert = false;
  Ref<Text> timeText;             // "{0:00}:{1:00}" of minutes and seconds (template)
  Ref<Image> timerBase;           // the timer's background (template)
  Ref<GameObject> levelTimeMain;  // timer group: Animator "enable"/"disable", an ObjectFocus (template)
  Ref<GameObject> timeAlert;      // red screen border (template)
  Ref<GameObject> addTimer;       // add-time badge with a CanvasGroup (template)
  Color grayScaleMat = Palette::kTimerGrey;  // greys the timer out in onboarding (template tint)

  // Combo.
  bool isCombo = false;
  int comboCount = 0;
  int ComboActiveSecond = 7;  // template
  float comboTime = 7;
  float comboCompleteTime = 5;
  Ref<Image> comboSliderFill;        // fill = comboTime / comboCompleteTime (template)
  Ref<Text> comboSliderText;         // "Combo x" + count (template)
  Ref<CanvasGroup> comboSliderMain;  // the combo bar's group (template)

  // Coins and progress.
  int Levelcoin = 0;
  Ref<Text> LevelcoinText;  // template
  Ref<GameObject> CoinTarget;
  MoveObjectWithAnimation moveObject;  // curved flights of the coins
  int totalItems = 0;
  Ref<Text> coutText;   // "cleared / total" (template)
  Ref<Text> levelText;  // "Lv. " + level number (template)
  Ref<GameObject> header;

  // Scene objects (template).
  Ref<GameObject> levelParant;
  Ref<GameObject> bottomCollider;  // BottomMaxY is the board's (BoardLevel)
  Ref<GameObject> levelFailedMain, levelComplatePanel, levelComplatePanelVariant;
  float GamePlaySession = 0;
  bool isSessionStart = true;
  std::unique_ptr<InGameCurrency> inGameCurrency;

  // How the level ended, for the result panels: "" while playing, else "time", "shuffle", "won". It is
  // set at the moment the outcome is known (a win at the match or booster that empties the board, not
  // when its panel opens), and nothing decides the level again until a continue clears it.
  std::string levelResult;
  std::string lastFailFlag;
  // The publisher SDK's complete-panel variant (its experiment answer); unset reads 1.
  std::function<int()> getLevelCompleteVariant;
  int completeVariant = 0;  // the complete-panel variant that was shown (1 or 2), 0 before
  int alertSoundCount = 0;  // "time_alert" plays of this level

  GameManager();
  ~GameManager() override;
  void Awake() override;
  // Scene start: input and screen set-up, developer mode, StartGame on the next update.
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Music, the level load and the level label.
  void StartGame();
  // The HUD's level label: the short word for level in the player's language and the number.
  void ShowLevelCaption();
  // Level start with the level's timer value.
  void SetLevelCompleteTime(float seconds);
  // Advances the combo and returns the new count.
  int ComboEnable() override;
  // Ends the combo.
  void ComboDisable();
  // Awards coins and flies coin pictures from the position to CoinTarget.
  void SpawnCoin(Vector3 position, int coins) override;
  // Refreshes the progress counter.
  void ItemCollectionProgress();
  // Drops dead entries from the live-item list.
  void RemoveItemReferance() override;
  // Win test.
  void CheckLevelComplated() override;
  // Loses the level with the reason "time" or "shuffle".
  void LevelFailed(const std::string& flag) override;
  // Hides the failed panel.
  void LevelFailPanelCloseForceFully() override;
  // The board's last match: the level is won (its failed panel goes) unless it was already decided.
  void LastMatchMade() override;
  // True while something holds the level clock and the board: a panel, a booster at work, the
  // pause, a rewarded video being watched.
  static bool IsGameHeld();
  // True once the level has its outcome (won, or lost until a continue takes the loss back).
  bool IsLevelDecided() const { return !levelResult.empty(); }
  // Locks input and, half a second later, shows the complete panel of the chosen variant.
  void LevelCompletePanelOpen();
  // The match burst from the pool at a matched item's place.
  void ShowMatchEffect(Vector3 position, float rotation) override;
  // Sends every held item back.
  void ReleaseObject();
  // 60 s more with the badge flying onto the timer; the timer runs again at its end.
  void TimerAddAnimation();
  // The 30 s alert: the timer's "enable" animation on (and off with "disable").
  void TimeAlertEnable();
  void TimeAlertDisable();
  // The 15 s red border.
  void EnableRedBorderAlert();
  void DisableRedBorderAlert();
  // One "time_alert" sound.
  void PlayAlertSound();
  // The timer tutorial's button: marks it seen, removes the focus, unlocks input.
  void GameTimerTutorials();
  // Shows the floor for falling frames at BottomMaxY, once.
  void GetGameplayBottomMaxValue() override;
  // Whole seconds of levelPlayTime.
  int GetCurrentlevelPlayingSecond() const;
  // Fade the combo bar group in or out.
  void SliderFadeIn();
  void SliderFadeOut();

  // The timer text as it is shown ("01:35").
  static std::string FormatTime(int minutes, int seconds);
  // True while the timer tutorial holds the level.
  bool isTimerTutorial = false;
  float levelTimeAllowance = 0;  // the placed level's timer value, in seconds

  // --- Pause, settings and quit (template fields) ---
  Ref<GameObject> pausePanel;  // carries a PanelAnimation in its children
  Ref<Image> music_img, sound_img, vibration_img;
  SpritePtr musicOn, musicOff, soundOn, soundOff, vibrationOn, vibrationOff;
  Ref<GameObject> levelQuitPanel;    // carries a PanelAnimation in its children
  Ref<GameObject> lifeLoseObject;    // "a life will be lost"
  Ref<GameObject> eventLoseObject;   // "the win streak will be lost"
  Ref<Button> quitBtn;               // the quit panel's confirm button
  Ref<Text> levelQuitCoin;           // "-" and the level's coins that leaving forfeits
  Ref<GameObject> levelQuitCoinRow;  // that row (with its coin), hidden when no coin is lost
  Ref<Text> winStreakCount;          // streak + "/5"
  Ref<Image> levelQuitEventSliderFill;
  float levelQuitEventSliderWidth = 0;  // full width of that fill
  // What the quit panel's confirm button does now: the streak warning first when there is a
  // streak, then leaving; Leaving once it was pressed for good.
  enum class QuitStep { None, StreakWarning, Quit, Leaving };
  QuitStep quitStep = QuitStep::None;
  bool isPauseClosing = false;  // the pause panel's closing animation runs

  // Pause: logs, shows the pause panel and holds the board and the clock (not over another panel).
  void PausePanelOpen();
  // Resume: the panel closes, then the board and the clock go on.
  void PausePanelClose();
  // The three switches, stored inverted (1 = off) and heard at once.
  void Music();
  void Sound();
  void Vibration();
  // Home: the pause panel closes into the quit panel (the board stays held).
  void GotoHome();
  // The quit panel's confirm button: the streak warning or leaving, by quitStep.
  void QuitConfirmClick();
  // The streak warning replaces the life warning; the next confirm leaves.
  void OpenEventsLoseObject();
  // Leaves the level: logs, a life, the streak and the level's coins are lost, then "HomeScreen".
  void LevelQuitClick();
  // Back out of the quit panel to the level.
  void LevelQuitCloseClick();
  // Ends the level's session and fades to "HomeScreen" (every way out of the level ends here).
  void LeaveLevel();
  // Esc on desktop: pause, resume, or back out of the quit panel.
  void HandlePauseKey();
  // The window lost its focus / the app went to the background: the level pauses.
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  // True when nothing else holds the board, so a pause may open.
  bool CanPause() const;
  // The switch pictures for the stored switches.
  void ShowSwitchPictures();

 private:
  bool winClosing_ = false;  // the won level's closing steps are on their way
  RoutineId alertRoutine_;
  static RoutineId StartRepeatingAlert(GameManager* gm);
  void StopAlertSound();
  void ShowTime();
  void FadeComboText(float to);
  void ShowCoinCount();
  void StartTimerTutorial();
};

}  // namespace sw
