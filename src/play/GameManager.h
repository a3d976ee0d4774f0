#pragma once
// The level controller of the gameplay scene: scene and level start, the live-item list, the theme
// the board draws with, the progress counter and the floor, and the coordination of its parts, which
// sit beside it on its object, one per concern:
//   clock  (play/LevelClock.h)  the seconds left and played, the alerts, add time, the timer tutorial
//   combo  (play/ComboMeter.h)  the combo meter
//   coins  (play/LevelCoins.h)  the level's coins and their flights to the HUD
//   result (play/LevelResult.h) how the level ended and its result panels
//   pause  (play/LevelPause.h)  the pause panel, its switches and leaving through the quit panel
// `AddTo` makes the five with it and provides them all in the scene's context, which the parts ask
// for each other and for the scene's other controllers (the boosters, the tutorial, the pools). The board
// reaches the controller through its board-side form (board/BoardLevel.h). Every display field is optional: a
// scene without a HUD (the board harness) still runs the same rules.
#include <memory>
#include <string>

#include "board/BoardLevel.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"
#include "play/ComboMeter.h"
#include "play/LevelClock.h"
#include "play/LevelCoins.h"
#include "play/LevelPause.h"
#include "play/LevelResult.h"

namespace sw {

class ItemReferance;
class InGameCurrency;
class LevelBoosters;
class LevelTutorial;

class GameManager : public BoardLevel {
 public:
  // The level controller of the scene on screen, from its context (the driver, the demo, tests and
  // the run-wide level sequence, which serves whichever level is up); none outside a level.
  static GameManager* Current() { return SceneContext::Of<GameManager>(SceneContext::Active()); }

  // The controller and its parts on the object, provided in the context (as GameManager, BoardLevel
  // and each part's type).
  static GameManager* AddTo(GameObject* go, SceneContext* context);

  Ref<SceneContext> context;

  Ref<LevelClock> clock;
  Ref<ComboMeter> combo;
  Ref<LevelCoins> coins;
  Ref<LevelResult> result;
  Ref<LevelPause> pause;

  // Progress.
  int totalItems = 0;
  Ref<Text> coutText;   // "cleared / total" (template)
  Ref<Text> levelText;  // "Lv. " + level number (template)
  Ref<GameObject> header;

  // Scene objects (template).
  Ref<GameObject> levelParant;
  Ref<GameObject> bottomCollider;  // BottomMaxY is the board's (BoardLevel)
  float GamePlaySession = 0;
  bool isSessionStart = true;
  std::unique_ptr<InGameCurrency> inGameCurrency;

  GameManager();
  ~GameManager() override;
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
  // Awards coins and flies coin pictures from the position to the HUD's coin (none in onboarding).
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
  bool IsLevelDecided() const { return result && result->IsDecided(); }
  // The match burst from the pool at a matched item's place.
  void ShowMatchEffect(Vector3 position, float rotation) override;
  // Sends every held item back.
  void ReleaseObject();
  // 60 s more with the badge flying onto the timer; the timer runs again at its end.
  void TimerAddAnimation();
  // Shows the floor for falling frames at BottomMaxY, once.
  void GetGameplayBottomMaxValue() override;
  // Ends the level's session and fades to "HomeScreen" (every way out of the level ends here).
  void LeaveLevel();

 private:
  LevelBoosters* Boosters() const;
  LevelTutorial* Tutorial() const;
};

}  // namespace sw
