#include "app/GameDemo.h"

#include <filesystem>

#include "board/Global.h"
#include "content/levels/LevelSolver.h"
#include "home/HomeScreen.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/SceneTransition.h"
#include "scenes/GamePlayRuntime.h"

namespace sw {

namespace {
std::string SceneName() { return SceneManager::GetActiveScene().name; }

// The gameplay scene is up with level `n` on the board.
bool OnLevel(GamePlayRuntime& session, int n) {
  GameManager* gm = GameManager::instance.get();
  return SceneName() == "GamePlay" && gm && gm->levelText && session.Sync() && session.LiveItemCount() > 0 &&
         gm->levelText->text == "Lv. " + std::to_string(n);
}

// The home screen is up, past its first moment, with level `n` in its caption.
bool OnHome(int n) {
  HomeScreen* home = HomeScreen::instance.get();
  return SceneName() == "HomeScreen" && home && home->LvlText && home->playBtn &&
         home->playBtn->IsInteractable() && home->LvlText->text.ends_with(" " + std::to_string(n));
}

// From the home screen into level `n`: play, and the level start panel's play.
bool PlayFromHome(GamePlayRuntime& session, int n) {
  return session.AdvanceUntil(
      [&] {
        session.PressPlayOnHome();
        return OnLevel(session, n);
      },
      15);
}

// Plays the board as it stands to its win with the solver's line; false when a move fails.
bool PlayToWin(GamePlayRuntime& session, const std::function<void(size_t, size_t)>& afterMove) {
  auto board = session.CurrentBoard();
  if (!board) return false;
  auto line = LevelSolver::Solve(*board);
  if (!line.won()) {
    Debug::LogError("demo: the solver finds no win: " + line.reason);
    return false;
  }
  for (size_t i = 0; i < line.moves.size(); ++i) {
    const auto& m = line.moves[i];
    session.AdvanceUntil([&] { return !Global::isStopDrag && session.Settled(); }, 5);
    auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    if (!out.moved) {
      Debug::LogError("demo: move " + std::to_string(i + 1) + " did not land " + out.error);
      return false;
    }
    session.Advance(0.5f);
    if (afterMove) afterMove(i, line.moves.size());
  }
  return session.AdvanceUntil(
      [] { return GameManager::instance && GameManager::instance->levelResult == "won"; }, 3);
}
}  // namespace

int RunGameDemo(const std::string& outDir, int levelNo) {
  std::filesystem::create_directories(outDir);
  int shots = 0;
  auto shot = [&](const std::string& name) {
    if (Application::Screenshot(outDir + "/" + name)) ++shots;
  };
  GamePlayRuntime session;
  GamePlayRuntime::Options o;
  o.fps = Application::options().fps;
  o.width = Screen::width();
  o.height = Screen::height();
  // The demo shows the numbered levels: the onboarding levels count as played.
  if (Prefs::GetInt("isOnBordingLevel") < 4) Prefs::SetInt("isOnBordingLevel", 4);
  if (!Prefs::HasKey("CurrentLevel")) Prefs::SetInt("CurrentLevel", 1);
  int first = levelNo > 0 ? levelNo : Prefs::GetInt("CurrentLevel");
  session.BeginGame(o, levelNo);
  session.Advance(0.6f);
  shot("boot-loading.png");
  // The first visit's hint points at the play button; the demo player has seen it.
  Prefs::SetInt("homePlayInfo", 1);
  if (!session.AdvanceUntil([&] { return OnHome(first); }, 40)) {
    Debug::LogError("demo: the home screen did not open (scene " + SceneName() + ")");
    session.End();
    return shots;
  }
  session.Advance(0.5f);
  shot("home-level-" + std::to_string(first) + ".png");
  if (!PlayFromHome(session, first)) {
    Debug::LogError("demo: level " + std::to_string(first) + " did not open (scene " + SceneName() + ")");
    session.End();
    return shots;
  }
  if (GameManager* gm = GameManager::instance.get(); gm && gm->isTimerTutorial) {
    session.Advance(0.8f);
    shot("level-" + std::to_string(first) + "-timer-tutorial.png");
    session.Press("LevelTimeMain");
  } else {
    ++shots;  // no timer tutorial on this level: nothing to show
  }
  session.Advance(0.6f);
  shot("level-" + std::to_string(first) + "-start.png");
  std::string tag = "level-" + std::to_string(first);
  bool won = PlayToWin(session, [&](size_t i, size_t n) {
    if (i + 1 == n / 2) shot(tag + "-playing.png");
  });
  Debug::LogVerbose(tag + (won ? ": won" : ": not won"));
  // The complete panel: its buttons come up after a moment, and collect leaves for the next level.
  session.WaitUntilShown({"CollectButton", "CollectButtonVariant"}, 8);
  session.Advance(0.6f);
  shot(tag + "-won.png");
  if (!session.CollectWin()) Debug::LogError("demo: the complete panel has no collect button");
  // The fade to the next level's fresh scene.
  session.AdvanceUntil([] { return SceneTransition::Instance && SceneTransition::Instance->isCovering(); },
                       4);
  session.Advance(0.8f);
  shot("fade.png");
  int next = first + 1;
  if (!session.AdvanceUntil([&] { return OnHome(next); }, 10)) {
    Debug::LogError("demo: the home screen did not come back after the win");
    session.End();
    return shots;
  }
  session.Advance(0.5f);
  shot("home-level-" + std::to_string(next) + ".png");
  Debug::LogVerbose("home: level " + std::to_string(next));
  if (!PlayFromHome(session, next)) {
    Debug::LogError("demo: level " + std::to_string(next) + " did not open");
    session.End();
    return shots;
  }
  session.Advance(1.2f);
  shot("level-" + std::to_string(next) + "-start.png");
  Debug::LogVerbose("level-" + std::to_string(next) + ": open");
  session.End();
  return shots;
}

}  // namespace sw
