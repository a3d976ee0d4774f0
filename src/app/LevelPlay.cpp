#include "app/LevelPlay.h"

#include <algorithm>

#include "board/Global.h"
#include "boosters/PowerUpManager.h"
#include "content/levels/BuiltInLevels.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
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

int PlayLevelList(int first) {
  const auto& levels = BuiltInLevels::DefaultLevelList();
  if (levels.empty()) {
    Debug::LogError("no built-in levels to play");
    return 1;
  }
  GamePlayRuntime session;
  session.Begin(WindowOptions());
  size_t index = static_cast<size_t>(std::max(1, first) - 1) % levels.size();
  auto place = [&] {
    Debug::Log("playing " + levels[index].name);
    int number = static_cast<int>(index) + 1;
    Prefs::SetInt("CurrentLevel", number);
    if (LevelManager* lm = LevelManager::instance.get()) lm->currentLevel = number;
    // Boosters for a level are chosen on the level start panel of the home screen; a level
    // placed from here starts without (a retry's pre-selection was spent on the retry).
    Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = false;
    if (GameManager* gm = GameManager::instance.get()) gm->isSessionStart = true;
    // The last match of a won level switched the booster buttons (and pause) off.
    if (PowerUpManager* pm = PowerUpManager::instance.get(); pm && pm->isPowerUpBtnDisabled)
      pm->EnablePowerUPBtn();
    session.Place(levels[index]);
    if (GameManager* gm = GameManager::instance.get(); gm && gm->levelText)
      gm->levelText->text = "Lv. " + std::to_string(number);
  };
  place();
  // A level ends on its panel, which waits for the player. Leaving it ("HomeScreen": collect, home,
  // quit) places the next level after a win and the same one otherwise; the home scene does this
  // once the scene transition exists.
  int handled = 0;
  int status = Application::Run([&] {
    auto* exit = dynamic_cast<SceneExitRequests*>(SceneExit::instance.get());
    if (!exit || exit->requests == handled) return;
    handled = exit->requests;
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->levelResult == "won") index = (index + 1) % levels.size();
    place();
  });
  session.End();
  return status;
}

}  // namespace sw
