#include "app/LevelPlay.h"

#include <algorithm>

#include "content/levels/BuiltInLevels.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/LevelPanels.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"

namespace sw {

namespace {
GamePlayRuntime::Options WindowOptions() {
  GamePlayRuntime::Options o;
  o.fps = Application::options().fps;
  o.width = Screen::windowWidth();  // the window; the play area inside it follows from its shape
  o.height = Screen::windowHeight();
  return GamePlayScene::SessionOptions(o);
}
}  // namespace

int PlayLevel(const std::string& file) {
  GamePlayRuntime session;
  session.Begin(WindowOptions());
  std::string error;
  if (!session.PlaceFile(file, &error)) {
    session.End();
    return 1;
  }
  Debug::LogVerbose("playing " + file);
  // One level file has no sequence to go on with: leaving its result panel plays it again.
  int handled = 0;
  int status = Application::Run([&] {
    auto* exit = dynamic_cast<SceneExitRequests*>(SceneExit::instance.get());
    if (!exit || exit->requests == handled) return;
    handled = exit->requests;
    if (GameManager* gm = GameManager::instance.get()) gm->isSessionStart = true;
    std::string again;
    if (!session.PlaceFile(file, &again)) Debug::LogError(again);
  });
  session.End();
  return status;
}

}  // namespace sw
