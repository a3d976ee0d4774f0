/*
 * Reads onboarding progress from a stored preference; the calls for a won level or the next
 * onboarding level are only counted and, for a win, logged.
 */
#include "board/LevelManager.h"

#include "platform/Log.h"
#include "platform/store/Prefs.h"

namespace sw {

void LevelManager::Awake() {
  // The first manager to wake keeps the slot.
  if (!instance) instance = this;
}

bool LevelManager::IsInOnBording() const {
  if (onBordingLevelIndex <= 0) return false;  // no onboarding levels: nobody is in onboarding
  return Prefs::GetInt("isOnBordingLevel") < onBordingLevelIndex;
}

void LevelManager::CurrentLevelComplete(int secondsPlayed) {
  ++completedCalls;
  lastCompleteSeconds = secondsPlayed;
  Debug::Log("level " + std::to_string(currentLevel) + " complete in " + std::to_string(secondsPlayed) +
             " s");
}

void LevelManager::OnBordingNextLevel() { ++onBordingNextCalls; }

}  // namespace sw
