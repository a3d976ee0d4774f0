#pragma once
// The level sequence as the board sees it: onboarding progress and the end of a won level. The
// bookkeeping of a win (stored level number, streaks, analytics) and the onboarding sequence are the
// level manager's own work; these operations record the calls that hand over to it.
#include <optional>

#include "board/LevelLoader.h"
#include "platform/GameObject.h"
#include "play/LevelFlow.h"

namespace sw {

class LevelManager : public LevelSequence {
 public:
  static inline Ref<LevelManager> instance;

  int onBordingLevelIndex = 0;  // number of onboarding levels
  int currentLevel = 1;         // number of the level being played
  int completedCalls = 0;       // CurrentLevelComplete calls received
  int lastCompleteSeconds = -1;
  int onBordingNextCalls = 0;

  std::optional<LevelTemplate> preparedLevel;  // the level LoadLevel places
  Ref<GameObject> levelCopy;                   // the placed copy

  void Awake() override;
  int CurrentLevelNumber() const override { return currentLevel; }
  // Places a copy of the prepared level under the level controller's levelParant (replacing the
  // current copy) and starts it with its timer value; nothing when no level is prepared.
  GameObject* LoadLevel() override;
  // True while stored "isOnBordingLevel" is below onBordingLevelIndex.
  bool IsInOnBording() const override;
  // A won level with its whole seconds played; hands over to the level bookkeeping.
  void CurrentLevelComplete(int seconds) override;
  // Next onboarding level; hands over to the onboarding sequence.
  void OnBordingNextLevel() override;
};

}  // namespace sw
