#pragma once
// The level clock: the seconds left and played, the timer text, the 30 s alert (with the time-freeze
// offer), the 15 s red border and its repeating sound, the add-time badge and the timer tutorial of
// the first level. It counts only when the level controller (play/GameManager) advances it: the
// controller knows whether the level has started, is held or is already decided.
#include <functional>
#include <string>

#include "board/Palette.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/SceneContext.h"

namespace sw {

class LevelClock : public Component {
 public:
  Ref<SceneContext> context;  // the scene's controllers (the boosters, the pools)
  float currentTime = 120;    // seconds left
  float levelPlayTime = 0;    // seconds played
  int intTime = 0, minutes = 0, seconds = 0;
  bool isTimeAlert = false, isRedTimeAlert = false;
  bool isTimerTutorial = false;   // the timer tutorial holds the level
  float levelTimeAllowance = 0;   // the placed level's timer value, in seconds
  int alertSoundCount = 0;        // "time_alert" plays of this level
  Ref<Text> timeText;             // "{0:00}:{1:00}" of minutes and seconds (template)
  Ref<Image> timerBase;           // the timer's background (template)
  Ref<GameObject> levelTimeMain;  // timer group: Animator "enable"/"disable", an ObjectFocus (template)
  Ref<GameObject> timeAlert;      // red screen border (template)
  Ref<GameObject> addTimer;       // add-time badge with a CanvasGroup (template)
  Color grayScaleMat = Palette::kTimerGrey;  // greys the timer out in onboarding (template tint)

  // A new level with its timer value: nothing of the last level's count or alerts' sounds stays.
  void Reset(float secondsLeft);
  // Onboarding levels show a grey clock standing at zero; the others a white one.
  void ShowOnboarding(bool onboarding);

  enum class Step { Running, LastSecond, Expired };
  // One update of a running clock. Expired: the time is up (nothing else was done); LastSecond: under
  // a second is left, held items should go back.
  Step Advance(float dt);
  // The alerts and their sound end (the level is over).
  void StopAlerts();

  // 60 s more with the badge flying onto the timer; `done` runs at its end.
  void AddTime(std::function<void()> done);
  // The 30 s alert: the timer's "enable" animation on (and off with "disable").
  void TimeAlertEnable();
  void TimeAlertDisable();
  // The 15 s red border.
  void EnableRedBorderAlert();
  void DisableRedBorderAlert();
  // One "time_alert" sound.
  void PlayAlertSound();
  void StopAlertSound();

  // The first level's timer tutorial: the timer in focus and the board held until its button.
  void StartTimerTutorial();
  // The timer tutorial's button: marks it seen, removes the focus, unlocks input.
  void GameTimerTutorials();

  // Whole seconds of levelPlayTime.
  int GetCurrentlevelPlayingSecond() const { return static_cast<int>(levelPlayTime); }
  // The timer text as it is shown ("01:35").
  static std::string FormatTime(int minutes, int seconds);

 private:
  RoutineId alertRoutine_;
  static RoutineId StartRepeatingAlert(LevelClock* clock);
  void ShowTime();
};

}  // namespace sw
