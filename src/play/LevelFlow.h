#pragma once
// What the level controller asks of the layers above it: the boosters (boosters/PowerUpManager), the
// level sequence (progression/LevelManager) and the onboarding tutorial (progression/OnBording). Each
// derives from its interface here. The boosters and the tutorial belong to the gameplay scene and are
// provided under these interfaces in its context (platform/SceneContext.h); the level sequence lives for
// the whole run and is reached through `instance`.
#include "board/BoardBoosters.h"
#include "board/BoardOnboarding.h"
#include "platform/SceneContext.h"

namespace sw {

class LevelBoosters : public BoardBoosters {
 public:
  virtual bool IsFreezeTime() const = 0;          // the time-freeze booster holds the clock
  virtual void CheckPowerUpLock() = 0;            // level start: booster buttons by their unlocks
  virtual void LevelPlaced() = 0;                 // a new level is on the board: the buttons take presses
  virtual void InGamePowerupUse() = 0;            // level start: boosters chosen before the level
  virtual void MagicSliderRestart() = 0;          // the combo ended: the magic meter starts over
  virtual void MagicPowerupSliderFill() = 0;      // a combo step fills the magic meter
  virtual void DisableFreezeTime() = 0;           // the level is over: the clock is no longer frozen
  virtual void TimeFreezeHighlighteEnable() = 0;  // the 30 s alert offers the time freeze
  virtual void TimeFreezeHighlighteDisable() = 0;
};

class LevelSequence : public BoardLevelSequence {
 public:
  static inline Ref<LevelSequence> instance;

  virtual int CurrentLevelNumber() const = 0;  // number of the level being played
  // Places the prepared level under the level controller and starts it.
  virtual GameObject* LoadLevel() = 0;
  // A won level with its whole seconds played.
  virtual void CurrentLevelComplete(int seconds) = 0;
  // Next onboarding level.
  virtual void OnBordingNextLevel() = 0;
};

class LevelTutorial : public BoardTutorial {
 public:
  // Level start of an onboarding level: the tutorial shows from its first scripted move.
  virtual void LevelTutorialsEnable() = 0;
  virtual void RestartMoves() = 0;
  // The onboarding level is won: the tutorial overlay goes.
  virtual void LevelTutorialsDisable() = 0;
};

}  // namespace sw
