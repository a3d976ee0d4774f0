#include "progression/LevelManager.h"

#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"

namespace sw {

void LevelManager::Awake() {
  if (!instance) instance = this;
  LevelSequence::instance = instance;
  BoardLevelSequence::instance = instance;
}

GameObject* LevelManager::LoadLevel() {
  if (!preparedLevel) return nullptr;
  GameManager* gm = GameManager::instance.get();
  if (levelCopy) DestroyImmediate(levelCopy.get());
  Transform* parent = gm && gm->levelParant ? &gm->levelParant->transform() : nullptr;
  GameObject* root = LevelLoader::Place(*preparedLevel, parent);
  levelCopy = root;
  if (gm) gm->SetLevelCompleteTime(preparedLevel->Level_Complete_Time_Second);
  return root;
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
