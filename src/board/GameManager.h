#pragma once
// The level controller of the gameplay scene: the live-item list, the theme the board draws with,
// the level timer, the combo meter, the level's coins, the progress counter, losing and the win test.
//
// The board calls it through `instance`. Panels, music, the timer tutorial, the alert animations and
// the curved coin flight are added by the level controller's own work; the operations below say
// where they stop short of that.
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"

namespace sw {

class ItemReferance;

class GameManager : public Component {
 public:
  static inline Ref<GameManager> instance;

  // Timer.
  float currentTime = 120;
  float levelPlayTime = 0;
  int intTime = 0, minutes = 0, seconds = 0;
  bool startTimer = false;
  bool isTimeAlert = false, isRedTimeAlert = false;
  bool isLevelOnBording = false;
  std::string timeText;  // "{0:00}:{1:00}" of minutes and seconds

  // Combo.
  bool isCombo = false;
  int comboCount = 0;
  int ComboActiveSecond = 7;  // template
  float comboTime = 7;
  float comboCompleteTime = 5;
  float comboSliderFill = 0;
  std::string comboSliderText;

  // Coins and progress.
  int Levelcoin = 0;
  std::string LevelcoinText = "0";
  Ref<GameObject> CoinTarget;
  int totalItems = 0;
  std::string coutText;
  std::vector<Ref<ItemReferance>> GoodsItemsObject;  // every item still on the board

  // Theme resources (gameplay scene template).
  SpritePtr Frame_1, Box_1, Box_2, Box_1_Close;
  Prefab RopeLock, FrameChainLock, FrameCurtain;
  Color stackItemColor = Color::white();
  std::string TMPro_Font_Asset = "NotoSans-Bold";

  // Scene objects (template).
  Ref<GameObject> levelParant;
  Ref<GameObject> BottomMaxY, bottomCollider;
  Ref<GameObject> levelFailedMain, levelComplatePanel, levelComplatePanelVariant;
  float GamePlaySession = 0;
  bool isSessionStart = true;

  // What the level ended with, for the result panels: "" while playing, else "time", "shuffle", "won".
  std::string levelResult;
  std::string lastFailFlag;

  void Awake() override;
  void Update() override;

  // Level start with the level's timer value.
  void SetLevelCompleteTime(float seconds);
  // Advances the combo and returns the new count.
  int ComboEnable();
  // Ends the combo.
  void ComboDisable();
  // Awards coins and flies coin pictures from the position to CoinTarget.
  void SpawnCoin(Vector3 position, int coins);
  // Refreshes the progress counter.
  void ItemCollectionProgress();
  // Drops dead entries from the live-item list.
  void RemoveItemReferance();
  // Win test.
  void CheckLevelComplated();
  // Loses the level with the reason "time" or "shuffle".
  void LevelFailed(const std::string& flag);
  // Hides the failed panel.
  void LevelFailPanelCloseForceFully();
  // Locks input and marks the level won; the complete panel itself comes with the result panels.
  void LevelCompletePanelOpen();
  // Sends every held item back.
  void ReleaseObject();
  void TimeAlertEnable();
  void TimeAlertDisable();
  void EnableRedBorderAlert();
  void DisableRedBorderAlert();
  void PlayAlertSound();
  // Shows the floor for falling frames at BottomMaxY, once.
  void GetGameplayBottomMaxValue();
  // Whole seconds of levelPlayTime.
  int GetCurrentlevelPlayingSecond() const;

 private:
  RoutineId alertRoutine_;
  static RoutineId StartRepeatingAlert(GameManager* gm);
  void StopAlertSound();
  void ShowTime();
};

}  // namespace sw
