#include "app/GameFlow.h"

#include "board/BoardFeedback.h"
#include "platform/Application.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/SceneTransition.h"
#include "scenes/GameScenes.h"

namespace sw {

namespace {
// Until the result panels exist, an ended level moves on by itself once its panel has been up for a
// moment: the level manager has already done a win's bookkeeping, so the fresh gameplay scene opens
// on the next level after a win and on the same level after a loss. Onboarding levels follow each
// other on their own board.
void AfterLevelEnd(double& endedAt) {
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->levelResult.empty() || gm->isLevelOnBording) {
    endedAt = -1;
    return;
  }
  if (endedAt < 0) endedAt = Time::unscaledTime;
  SceneTransition* fade = SceneTransition::Instance.get();
  if (Time::unscaledTime - endedAt < 2.5 || !fade || fade->isTransitioning()) return;
  endedAt = -1;
  fade->LoadSceneWithFade(GameScenes::kGamePlay);
}
}  // namespace

void StartGame(int levelNo) {
  if (levelNo > 0) Prefs::SetInt("CurrentLevel", levelNo);
  BoardFeedback::WireServices();
  GameScenes::Register();
  SceneManager::LoadScene(GameScenes::kLoading);
}

void GameFlowUpdate() {
  static double endedAt = -1;
  AfterLevelEnd(endedAt);
}

int PlayGame(int levelNo) {
  StartGame(levelNo);
  int status = Application::Run([] { GameFlowUpdate(); });
  BoardFeedback::Reset();
  return status;
}

}  // namespace sw
