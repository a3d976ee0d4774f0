#pragma once
// The level's pause panel with its three switches, and leaving the level through the quit panel with
// its life and win-streak warnings. Esc, a lost focus and the app going to the background pause.
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"
#include "play/PanelAnimation.h"

namespace sw {

class GameManager;

class LevelPause : public Component {
 public:
  Ref<SceneContext> context;  // the scene's controllers (the boosters, the pools)

  Ref<GameObject> pausePanel;
  Ref<PanelAnimation> pauseAnimation;  // the pause panel's popup (closes before the panel hides)
  Ref<Image> music_img, sound_img, vibration_img;
  SpritePtr musicOn, musicOff, soundOn, soundOff, vibrationOn, vibrationOff;
  Ref<GameObject> levelQuitPanel;
  Ref<PanelAnimation> quitAnimation;  // the quit panel's popup
  Ref<GameObject> lifeLoseObject;     // "a life will be lost"
  Ref<GameObject> eventLoseObject;    // "the win streak will be lost"
  Ref<Button> quitBtn;                // the quit panel's confirm button
  Ref<Text> levelQuitCoin;            // "-" and the level's coins that leaving forfeits
  Ref<GameObject> levelQuitCoinRow;   // that row (with its coin), hidden when no coin is lost
  Ref<Text> winStreakCount;           // streak + "/5"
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
  GameManager* Level() const;
  int EarnedCoins() const;
  int PlayedSeconds() const;
  bool LevelDecided() const;
};

}  // namespace sw
