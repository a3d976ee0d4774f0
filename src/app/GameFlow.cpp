#include "app/GameFlow.h"

#include "board/BoardFeedback.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "content/levels/BuiltInLevels.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneTransition.h"

namespace sw {

namespace {
// Until the result panels exist, an ended level moves on by itself once its panel has been up for a
// moment: a won level to the next one, a lost one to the same level again, each in a fresh scene.
void AfterLevelEnd(double& endedAt) {
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->levelResult.empty()) {
    endedAt = -1;
    return;
  }
  if (endedAt < 0) endedAt = Time::unscaledTime;
  SceneTransition* fade = SceneTransition::Instance.get();
  if (Time::unscaledTime - endedAt < 2.5 || !fade || fade->isTransitioning()) return;
  if (gm->levelResult == "won") {
    int next = std::max(1, Prefs::GetInt("CurrentLevel", 1)) + 1;
    Prefs::SetInt("CurrentLevel", next);
    const auto& levels = BuiltInLevels::DefaultLevelList();
    if (LevelManager* lm = LevelManager::instance.get(); lm && !levels.empty()) {
      lm->currentLevel = next;
      lm->preparedLevel = levels[static_cast<size_t>(next - 1) % levels.size()];
    }
  }
  gm->levelResult.clear();
  fade->LoadSceneWithFade(GameScenes::kGamePlay);
}
}  // namespace

int PlayGame(int levelNo) {
  if (levelNo > 0) Prefs::SetInt("CurrentLevel", levelNo);
  BoardFeedback::WireServices();
  GameScenes::Register();
  SceneManager::LoadScene(GameScenes::kLoading);
  double endedAt = -1;
  int status = Application::Run([&] { AfterLevelEnd(endedAt); });
  BoardFeedback::Reset();
  return status;
}

}  // namespace sw
