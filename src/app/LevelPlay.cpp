#include "app/LevelPlay.h"

#include <algorithm>
#include <memory>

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

namespace {
// The level's session outlives PlayLevel's stack: the platform may drive the frames from outside it.
struct LevelRun {
  GamePlayRuntime session;
  std::string file;
  int handled = 0;
};
std::unique_ptr<LevelRun> gRun;
}  // namespace

int PlayLevel(const std::string& file) {
  gRun = std::make_unique<LevelRun>();
  gRun->file = file;
  gRun->session.Begin(WindowOptions());
  std::string error;
  if (!gRun->session.PlaceFile(file, &error)) {
    gRun->session.End();
    gRun.reset();
    return 1;
  }
  Debug::LogVerbose("playing " + file);
  // One level file has no sequence to go on with: leaving its result panel plays it again.
  int status = Application::Run([] {
    auto* exit = dynamic_cast<SceneExitRequests*>(Service<SceneExit>::Get());
    if (!exit || exit->requests == gRun->handled) return;
    gRun->handled = exit->requests;
    if (GameManager* gm = GameManager::Current()) gm->isSessionStart = true;
    std::string again;
    if (!gRun->session.PlaceFile(gRun->file, &again)) Debug::LogError(again);
  });
  gRun->session.End();
  gRun.reset();
  return status;
}

}  // namespace sw
