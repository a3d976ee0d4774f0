/*
 * Holds booster state as flags, counters and a timer; only the timer advances by itself, the rest
 * changes when called.
 */
#include "board/PowerUpManager.h"

#include "platform/Time.h"

namespace sw {

// The latest to wake takes the slot, replacing any earlier one.
void PowerUpManager::Awake() { instance = this; }
void PowerUpManager::Update() { lastPairTimer += Time::deltaTime; }
void PowerUpManager::RestartLastPairTimer() { lastPairTimer = 0; }
void PowerUpManager::MagnetHighlighteDisable() { isMagnetHighlighted = false; }
void PowerUpManager::DisablePowerUPBtn() { isPowerUpBtnDisabled = true; }
void PowerUpManager::FillMagicSlider(Vector3 position) {
  ++magicFillCount;
  lastMagicFillPosition = position;
}
void PowerUpManager::DisableFreezeTime() { isFreezeTime = false; }

}  // namespace sw
