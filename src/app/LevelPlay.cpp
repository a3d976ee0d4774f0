#include "app/LevelPlay.h"

#include "board/BoardSession.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "scenes/GamePlayScene.h"

namespace sw {

int PlayLevel(const std::string& file) {
  BoardSession session;
  BoardSession::Options o;
  o.fps = Application::options().fps;
  o.width = Screen::width();
  o.height = Screen::height();
  session.Begin(GamePlayScene::SessionOptions(o));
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
