#pragma once
// The onboarding tutorial as the board sees it. The hand pointer and the scripted moves of the first
// levels are the tutorial's own work; these operations track its state for the board.
#include "platform/GameObject.h"
#include "play/LevelFlow.h"

namespace sw {

class OnBording : public LevelTutorial {
 public:
  static inline Ref<OnBording> instance;

  int moveIndex = 0;              // scripted move the tutorial waits for
  bool isTutorialActive = false;  // the tutorial overlay is showing
  int callLevel1Count = 0;        // CallLevel1 calls (one after each onboarding match)

  void Awake() override;
  // After a match in an onboarding level: the tutorial moves on to its next step.
  void CallLevel1() override;
  void LevelTutorialsEnable() override;
  void LevelTutorialsDisable() override;
  // The scripted moves start over.
  void RestartMoves() override { moveIndex = 0; }
};

}  // namespace sw
