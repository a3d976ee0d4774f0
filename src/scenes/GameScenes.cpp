#include "scenes/GameScenes.h"

#include "content/levels/BuiltInLevels.h"
#include "home/HomeScene.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "progression/SceneTransition.h"
#include "scenes/GamePlayScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MetaHome.h"

namespace sw {

void GameScenes::Register() {
  // The chest, offers, claim panel and rate-us prompt on the home screen.
  MetaHome::Install();
  SceneManager::RegisterScene(kLoading, [](Scene&) { LoadingScene::Build(LoadingTemplate::Load()); });
  SceneManager::RegisterScene(kGamePlay, [](Scene&) { GamePlayScene::Build(GamePlayTemplate::Load()); });
  SceneManager::RegisterScene(kHomeScreen, [](Scene&) { HomeScene::Build(HomeTemplate::Load()); });
}

void GameScenes::Open(int levelNo) {
  if (levelNo > 0) {
    // A level asked for by number is a numbered level: the onboarding counts as done.
    Prefs::SetInt("CurrentLevel", levelNo);
    int done = static_cast<int>(BuiltInLevels::OnBordingLevel().size()) + 1;
    if (Prefs::GetInt("isOnBordingLevel") < done) Prefs::SetInt("isOnBordingLevel", done);
  }
  Register();
  SceneManager::LoadScene(kLoading);
}

std::string GameScenes::Resolve(const std::string& name) { return SceneTransition::Resolve(name); }

}  // namespace sw
