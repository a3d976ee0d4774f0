#pragma once
// The booster controller of the gameplay scene: the set of boosters made from the booster table
// (boosters/Booster.h, one class each), the hint clock, the buttons' lock, the purchase of a booster
// with none left, the level-start boosters and the booster-use logs.
//
// The board and the level controller reach it through their interfaces (board/BoardBoosters.h,
// play/LevelFlow.h); it passes each question on to the booster it is about. It opens the purchase and
// reveal panels of its own layer and shows lines on the game's toast (services/Toast.h). Scene
// references may be none: every operation then skips that look. Its operations are defined in
// PowerUpManager.cpp (start, presses, buttons, purchase) and PowerUpHints.cpp (the hint clock).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boosters/Booster.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"
#include "play/LevelFlow.h"

namespace sw {

class GameManager;

class PowerUpManager : public LevelBoosters {
 public:
  PowerUpManager();
  ~PowerUpManager() override;

  // The booster controller of the scene on screen, from its context (the driver, the demo, the meta
  // rewards, tests).
  static PowerUpManager* Current() { return SceneContext::Of<PowerUpManager>(SceneContext::Active()); }
  // Provides the controller in its scene's context, under its own type and the level's view of it.
  static void Provide(SceneContext* context, PowerUpManager* manager);

  // The gameplay scene's context (set by Provide): the level controller, the pools.
  Ref<SceneContext> context;
  GameManager* Level() const;

  // --- The boosters, in button order ---
  const std::vector<std::unique_ptr<Booster>>& Boosters() const { return boosters_; }
  // The booster of that kind; nullptr for one that is not pressed in the level (add time).
  Booster* Get(BoosterKind kind) const;
  MagnetBooster& magnet() const { return *magnet_; }
  ShuffleBooster& shuffle() const { return *shuffle_; }
  TimeFreezeBooster& freeze() const { return *freeze_; }
  MagicBooster& magic() const { return *magic_; }
  // A booster that excludes every press is at work (the magnet, the wand).
  bool ExclusiveRunning() const;

  Ref<GameObject> pauseBtn;
  Ref<GameObject> newItemUnlockPanel;
  // The hint clock: seconds since the last match, and when the magnet is offered.
  float lastPairMatchTime = 0;
  float lastPairMatchCounterTime = 20;
  bool isMagnetHighLightCall = false;
  bool isPowerUpBtnDisabled = false;  // the buttons were switched off and not yet on again

  void Start() override;   // stored counts and unlocks, the badges
  void Update() override;  // the hint clock and the boosters' own clocks

  // --- Presses ---
  // A press on the booster's button (the driver, the meta rewards and tests call it directly).
  void Press(BoosterKind kind, bool clickSound);
  // Lock pictures and, at a booster's unlock level, its reveal.
  void CheckPowerUpLock() override;
  // Applies the add-time and magic boosters chosen before the level.
  void InGamePowerupUse() override;
  // Refreshes the count badges; a booster key repeats that booster's press without sound.
  void PowerUpAddUpdate(const std::string& name);
  // Lock toast of "magnet", "shuffle" or "freeze".
  void PowerUpLockClick(const std::string& name);
  // None left: the purchase panel, whose purchase repeats the press.
  void OpenPurchase(const Booster& booster);
  // Booster buttons off / on (on after 0.5 s, or at once).
  void DisablePowerUPBtn() override;
  void EnablePowerUPBtn();
  void ButtonsOn();
  // The buttons a won level switched off are on again at once for the next level on the board.
  void LevelPlaced() override;
  // Booster-use log to the facade and the product-analytics wrapper.
  void PowerUpUseLog(const std::string& eventName, const std::string& kind);

  // --- Hints ---
  // A match happened: the magnet hint's wait restarts.
  void RestartLastPairTimer() override;
  void MagnetHighlighteEnable();
  void MagnetHighlighteDisable() override;
  void ShuffleHighlighteEnable();
  void ShuffleHighlighteDisable();
  // After 4 s: the shuffle hint when the board looks stuck.
  void CheckForShufflePowerupHighlight();
  void TimeFreezeHighlighteEnable() override;
  void TimeFreezeHighlighteDisable() override;

  // --- Board questions ---
  // Empty item positions over every frame's layers.
  int FindEmptySlote() const;
  // Most common unlocked front-row kind and its count ("" and 0 when none).
  std::pair<std::string, int> GetHighestShowObjectInFrame() const;
  // Available slots of the board registry.
  int GetCurrentEmptySloteInFrames() const;

  // --- What the level asks of one booster ---
  bool IsFreezeTime() const override { return freeze_->Running(); }
  void DisableFreezeTime() override { freeze_->Stop(); }
  void MagicPowerupSliderFill() override { magic_->FillStep(); }
  void FillMagicSlider(Vector3 position) override { magic_->SendTrail(position); }
  void MagicSliderRestart() override { magic_->Restart(); }

 private:
  std::vector<std::unique_ptr<Booster>> boosters_;
  MagnetBooster* magnet_ = nullptr;
  ShuffleBooster* shuffle_ = nullptr;
  TimeFreezeBooster* freeze_ = nullptr;
  MagicBooster* magic_ = nullptr;
};

}  // namespace sw
