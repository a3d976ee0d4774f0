#pragma once
// Process-wide flags shared by the board, the level controller, panels and boosters.

namespace sw {

struct Global {
  static inline bool isStopDrag = false;         // input lock of the board and the level timer
  static inline bool isAddTimerPowerUp = false;  // add-time booster chosen before the level
  static inline bool isAddMagicPowerUp = false;  // magic booster chosen before the level
  static inline bool isIPhone = false;           // tall, narrow screen (width / height below 0.6)
  static inline bool isLevelTesting = false;     // every booster unlocked, no timer tutorial
  static inline bool isBackToGameplay = false;   // the gameplay scene has been entered

  // Back to the values of a fresh start (tests and the headless driver).
  static void Reset() {
    isStopDrag = isAddTimerPowerUp = isAddMagicPowerUp = isIPhone = isLevelTesting = isBackToGameplay = false;
  }
};

}  // namespace sw
