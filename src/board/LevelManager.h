#pragma once
// The level sequence as the board sees it: onboarding progress and the end of a won level. The
// bookkeeping of a win (stored level number, streaks, analytics) and the onboarding sequence are the
// level manager's own work; these operations record the calls that hand over to it.
#include "platform/GameObject.h"

namespace sw {

class LevelManager : public Component {
 public:
  static inline Ref<LevelManager> instance;

  int onBordingLevelIndex = 0;  // number of onboarding levels
  int currentLevel = 1;         // number of the level being played
  int completedCalls = 0;       // CurrentLevelComplete calls received
  int lastCompleteSeconds = -1;
  int onBordingNextCalls = 0;

  void Awake() override;
  // True while stored "isOnBordingLevel" is below onBordingLevelIndex.
  bool IsInOnBording() const;
  // A won level with its whole seconds played; hands over to the level bookkeeping.
  void CurrentLevelComplete(int seconds);
  // Next onboarding level; hands over to the onboarding sequence.
  void OnBordingNextLevel();
};

}  // namespace sw
