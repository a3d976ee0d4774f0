#pragma once
// The level sequence and the onboarding tutorial as the board sees them: after a match in an
// onboarding level the tutorial moves on. progression/LevelManager and progression/OnBording derive
// from these (through the level controller's wider forms in play/LevelFlow.h); the gameplay scene's
// builder provides both in the scene's context, where a board component finds them with
// `SceneContext::Near<...>(*this)`.
#include "platform/GameObject.h"
#include "platform/SceneContext.h"

namespace sw {

class BoardLevelSequence : public Component {
 public:
  // True while the level being played is an onboarding level.
  virtual bool IsInOnBording() const = 0;
};

class BoardTutorial : public Component {
 public:
  // After a match in an onboarding level: the tutorial moves on to its next step.
  virtual void CallLevel1() = 0;
};

}  // namespace sw
