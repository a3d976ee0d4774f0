#include "app/LevelPlay.h"

#include <algorithm>

#include "content/levels/BuiltInLevels.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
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
  Debug::Log("playing " + file);
  int status = Application::Run();
  session.End();
  return status;
}

}  // namespace sw
