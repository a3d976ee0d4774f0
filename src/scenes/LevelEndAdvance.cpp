/*
 * Times an ended level in real time and, when the panel has had its wait, asks the scene
 * transition for a fresh gameplay scene.
 */
#include "scenes/LevelEndAdvance.h"

#include "platform/Scene.h"
#include "platform/Time.h"
#include "play/GameManager.h"
#include "progression/SceneTransition.h"

namespace sw {

void LevelEndAdvance::Awake() { ClaimSingleInstance(this, instance); }

void LevelEndAdvance::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void LevelEndAdvance::Update() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->levelResult.empty() || gm->isLevelOnBording) {
    endedAt_ = -1;
    return;
  }
  if (endedAt_ < 0) endedAt_ = Time::unscaledTime;
  SceneTransition* fade = SceneTransition::Instance.get();
  // While a fade is running endedAt_ is kept, so the request goes out on the first update that
  // finds the transition free.
  if (Time::unscaledTime - endedAt_ < panelSeconds || !fade || fade->isTransitioning()) return;
  endedAt_ = -1;
  fade->LoadSceneWithFade("GamePlay");
}

}  // namespace sw
