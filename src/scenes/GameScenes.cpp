#include "scenes/GameScenes.h"

#include "platform/Scene.h"
#include "progression/SceneTransition.h"
#include "scenes/GamePlayScene.h"
#include "scenes/LoadingScene.h"

namespace sw {

void GameScenes::Register() {
  SceneManager::RegisterScene(kLoading, [](Scene&) { LoadingScene::Build(LoadingTemplate::Load()); });
  SceneManager::RegisterScene(kGamePlay, [](Scene&) { GamePlayScene::Build(GamePlayTemplate::Load()); });
  // No home screen yet: its name builds the gameplay scene of the stored level.
  SceneManager::RegisterScene(kHomeScreen, [](Scene&) { GamePlayScene::Build(GamePlayTemplate::Load()); });
}

std::string GameScenes::Resolve(const std::string& name) { return SceneTransition::Resolve(name); }

}  // namespace sw
