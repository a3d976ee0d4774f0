#pragma once
// The level start panel, opened by the home screen's play button: the level's time allowance, the
// two level-start boosters (add time, magic) to pre-select for the coming attempt, each taught once
// at its unlock level, the win-streak event switched on at its level, both boosters for one rewarded
// video, and play (a life needed, else the lives panel). Red look for a Super_Hard level.
//
// The panel owns the pre-selection: opening it clears `Global::isAddTimerPowerUp` and
// `Global::isAddMagicPowerUp`; play pays each selected booster once and leaves the flags set for the
// level, which applies them when it starts.
//
// Built with LevelPlayPanel::Build under the scene's canvas (hidden). Buttons by name (the headless
// driver presses them): "StartPlayButton", "StartPlayWithBoostersButton", "StartCloseButton",
// "StartAddTimeButton", "StartMagicButton", "StartMagicToolButton", "StartMagicToolInfoContinue".
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "play/BoosterTable.h"

namespace sw {

class LevelPlayPanel : public Component {
 public:
  int addTimerActiveLevel = BoosterUnlockLevel(BoosterKind::AddTime);  // taught and unlocked here
  int magicActiveLevel = BoosterUnlockLevel(BoosterKind::Magic);        // taught and unlocked here
  int magicToolActiveLevel = 10;  // the win-streak event is switched on here

  // What play does once a life is available; empty: fade to the "GamePlay" scene.
  std::function<void()> playAction;
  // Run 0.5 s after the panel is closed without a continuation (the home screen re-enables its play
  // button); may be empty.
  std::function<void()> enableHomePlayButton;

  // Scene parts (filled by Build).
  Ref<GameObject> PlayPanel;
  Ref<Button> playBtn, panelCloseBtn, playeWithPowerUpBtn;
  Ref<Text> levelCompleteTime, levelTitle;
  Ref<Image> p_TimerFrame, p_MagicFrame;
  Ref<GameObject> t_Selector, m_Selector;
  Ref<Text> time_Powerup_Text, magic_Powerup_Text;
  Ref<GameObject> p_TimerUnlock, p_MagicUnlock, addTime_unlock, magic_unlock;
  Ref<GameObject> addTimeCounter, magicCounter, addTimeFreeTag, magicFreeTag;
  Ref<Button> addTimeBtn, magicBtn;
  SpritePtr addTime_img, magic_img;
  SpritePtr selectedFrame, unSelectedFrame;
  Ref<GameObject> magicToolUnlock, magicToolInfo;
  Ref<Button> magicToolBtn, tapToContinue;
  Ref<GameObject> winStreakRow;  // the win-streak bar: shown only where wins count
  Ref<Image> winStreakImageFill;
  float winStreakFillWidth = 0;
  Ref<Text> winStreakCount;
  Ref<GameObject> sameMsg;
  Ref<Text> sameMsgText;
  Ref<GameObject> superHardLevelTitle, redTitle, blueTitle;
  Ref<Image> panelImage, close_, playBtnBase, playWithBtnBase;
  SpritePtr bluePanel, redPanel, blueClose, redClose, blueButton, redButton;

  // Builds the panel (hidden) under `canvas` and returns its controller.
  static LevelPlayPanel* Build(Transform* canvas);

  void Start() override;
  void OnEnable() override;

  // Opens the panel; callBack runs when it is closed with its close button.
  void StartLevelPanelOpen(std::function<void()> callBack = {});
  void StartLevelPanelClose(std::function<void()> callBack = {});
  void Play();
  void AddTimerPowerUp();
  void AddMagicPowerUp();
  void PlayWithPowerup();
  void MagicToolBoxClick();
  void MagicToolInfoOpen();
  void MagicToolInfoClose();
  void LockItemMsg(const std::string& msg);  // "timer" or anything else (magic)
  void SetWinStreak();
  void CheckInGamePowerupLock();  // the unlock check, 0.5 s after opening
  void ApplyLook();               // Super_Hard red look or the blue one

  bool isOpen() const;

 private:
  struct Booster;
  Booster AddTime();
  Booster Magic();
  void BoosterClick(const Booster& b);
  void Select(const Booster& b, bool on);
  void ShowCount(const Booster& b);
  void ShowUnlocked(const Booster& b, bool unlocked);
  bool closing_ = false;
  bool initialised_ = false;  // Start ran (the first open may come before the engine's Start)
};

}  // namespace sw
