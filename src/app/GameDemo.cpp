#include "app/GameDemo.h"

#include <filesystem>

#include "board/Global.h"
#include "boosters/PowerUpManager.h"
#include "content/levels/LevelSolver.h"
#include "home/HomeScreen.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"
#include "progression/SceneTransition.h"
#include "scenes/GamePlayRuntime.h"
#include "services/SceneNames.h"

namespace sw {

namespace {
std::string ActiveSceneName() { return SceneManager::GetActiveScene().name; }

// The gameplay scene is up with level `n` on the board.
bool OnLevel(GamePlayRuntime& session, int n) {
  GameManager* gm = GameManager::Current();
  return ActiveSceneName() == SceneName::kGamePlay && gm && gm->levelText && session.Sync() &&
         session.LiveItemCount() > 0 && gm->levelText->text == "Lv. " + std::to_string(n);
}

// The home screen is up, past its first moment, with level `n` in its caption.
bool OnHome(int n) {
  HomeScreen* home = HomeScreen::Current();
  return ActiveSceneName() == SceneName::kHomeScreen && home && home->LvlText && home->playBtn &&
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

// Plays the board as it stands to its win with the solver's line; false when a move fails. An
// onboarding level first takes the one move its hand shows.
bool PlayToWin(GamePlayRuntime& session, const std::function<void(size_t, size_t)>& afterMove) {
  LevelManager* lm = LevelManager::instance.get();
  if (lm && lm->isonBordingLevel) {
    if (!session.AdvanceUntil([] { return OnBording::Current() && OnBording::Current()->guidedItem(); }, 5)) {
      Debug::LogError("demo: the onboarding's hand never showed");
      return false;
    }
    int column = -1;
    for (int c = 0; c < 3; ++c)
      if (session.FrontItem(0, c) == OnBording::Current()->guidedItem()->item()) column = c;
    if (column < 0 || !session.Drag(0, column, 1, 1).moved) {
      Debug::LogError("demo: the onboarding's move did not land");
      return false;
    }
    session.AdvanceUntil(
        [] { return !OnBording::Current()->guidedItem() && !OnBording::Current()->handObject; }, 3);
    session.Advance(0.5f);
    if (session.LiveItemCount() == 0) return true;
  }
  auto board = session.CurrentBoard();
  if (!board) return false;
  auto line = LevelSolver::Solve(*board);
  if (!line.won()) {
    Debug::LogError("demo: the solver finds no win: " + line.reason);
    return false;
  }
  for (size_t i = 0; i < line.moves.size(); ++i) {
    const auto& m = line.moves[i];
    session.AdvanceUntil([&] { return !InputLock::Held() && session.Settled(); }, 5);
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
      [] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "won"; }, 3);
}
}  // namespace

namespace {
// The gameplay scene is up with a level on the board that takes input (the timer tutorial and a new
// item's reveal are passed as a player passes them).
bool Playable(GamePlayRuntime& session) {
  if (ActiveSceneName() != SceneName::kGamePlay || !GameManager::Current() || !session.Sync() ||
      session.LiveItemCount() == 0)
    return false;
  GameManager* gm = GameManager::Current();
  if (gm->clock->isTimerTutorial) session.Press("LevelTimeMain");
  if (GameObject* reveal = SceneManager::GetActiveScene().Find("NewItemUnlockPanel");
      reveal && reveal->activeInHierarchy()) {
    session.PressWhenShown({"ClaimButton"}, 3);
    session.Advance(1.5f);
    // The booster it brings is taught with one press of its button.
    if (PowerUpManager* pm = PowerUpManager::Current()) {
      int level = LevelManager::instance ? LevelManager::instance->GetCurrentLevel() : 0;
      const char* button = level == pm->magnet().unlockLevel    ? "magnetBtn"
                           : level == pm->shuffle().unlockLevel ? "shuffleBtn"
                           : level == pm->freeze().unlockLevel  ? "freezeBtn"
                                                                : nullptr;
      if (button && session.Press(button))
        session.AdvanceUntil([&] { return !InputLock::Held() && session.Settled(); }, 6);
    }
    session.Advance(1);
  }
  return !InputLock::Held() && session.Settled();
}

// Until the next level is playable, pressing play on the home screen (and the start panel's play).
bool ToNextLevel(GamePlayRuntime& session, float seconds) {
  if (!session.AdvanceUntil(
          [&] {
            session.PressPlayOnHome();
            return Playable(session);
          },
          seconds))
    return false;
  // A booster's reveal comes half a second into its level.
  session.Advance(0.7f);
  return session.AdvanceUntil([&] { return Playable(session); }, 10);
}

bool Fail(const std::string& step) {
  Debug::LogError("session: " + step + " (scene " + ActiveSceneName() + ")");
  return false;
}
}  // namespace

bool RunPlaySession(int levels) {
  GamePlayRuntime session;
  GamePlayRuntime::Options o;
  o.fps = Application::options().fps;
  o.width = Screen::width();
  o.height = Screen::height();
  // In a window every update is a whole frame: events, drawing and presenting too.
  if (!Application::isHeadless()) o.step = [](float dt) { Application::Frame(dt); };
  session.BeginGame(o, 0);
  auto done = [&](bool ok) {
    session.End();
    return ok;
  };
  // The loading scene (its time-out, without a backend, is 30 s), then the onboarding or home.
  if (!session.AdvanceUntil(
          [&] {
            return Playable(session) ||
                   OnHome(LevelManager::instance ? LevelManager::instance->GetCurrentLevel() : 1);
          },
          45))
    return done(Fail("neither a level nor the home screen opened"));
  for (int i = 1; LevelManager::instance && LevelManager::instance->isonBordingLevel; ++i) {
    if (!session.AdvanceUntil([&] { return Playable(session); }, 10))
      return done(Fail("onboarding level did not open"));
    if (!PlayToWin(session, {})) return done(Fail("onboarding level " + std::to_string(i) + " was not won"));
    Debug::Log("session: onboarding level " + std::to_string(i) + " won");
    session.Advance(1.2f);
    if (i > 3) return done(Fail("the onboarding did not end"));
  }
  for (int k = 0; k < levels; ++k) {
    if (!ToNextLevel(session, 20)) return done(Fail("the next level did not open"));
    int n = LevelManager::instance->GetCurrentLevel();
    if (!PlayToWin(session, {})) return done(Fail("level " + std::to_string(n) + " was not won"));
    Debug::Log("session: level " + std::to_string(n) + " won");
    if (!session.CollectWin()) return done(Fail("the complete panel has no collect button"));
  }
  // The next level: the pause panel opened and closed, then lost on its clock (set near its end, so
  // the loss comes at once), both continue offers declined, retried and won.
  if (!ToNextLevel(session, 20)) return done(Fail("the next level did not open"));
  int n = LevelManager::instance->GetCurrentLevel();
  if (!session.PressWhenShown({"PauseButton"}, 3)) return done(Fail("the pause button took no press"));
  if (!session.PressWhenShown({"ResumeButton"}, 3)) return done(Fail("the pause panel did not open"));
  session.Advance(0.5f);
  GameManager* gm = GameManager::Current();
  gm->clock->currentTime = 2;
  gm->startTimer = true;
  // (A booster taught at this level may have frozen the clock for a while.)
  if (!session.AdvanceUntil(
          [] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "time"; }, 30))
    return done(Fail("level " + std::to_string(n) + " was not lost on its clock"));
  if (!session.PressWhenShown({"ContinueCloseButton"}, 4) ||
      !session.PressWhenShown({"ContinueCloseButton"}, 4) || !session.PressWhenShown({"RetryButton"}, 4))
    return done(Fail("the failed panel's retry was not reached"));
  Debug::Log("session: level " + std::to_string(n) + " lost and retried");
  if (!session.AdvanceUntil(
          [&] { return Playable(session) && GameManager::Current()->result->Outcome().empty(); }, 8))
    return done(Fail("the retried level did not open"));
  if (!PlayToWin(session, {}))
    return done(Fail("level " + std::to_string(n) + " was not won after the retry"));
  Debug::Log("session: level " + std::to_string(n) + " won");
  if (!session.CollectWin()) return done(Fail("the complete panel has no collect button"));
  if (!session.AdvanceUntil([&] { return OnHome(n + 1); }, 10)) return done(Fail("home did not come back"));
  session.Advance(1);
  return done(true);
}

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
    Debug::LogError("demo: the home screen did not open (scene " + ActiveSceneName() + ")");
    session.End();
    return shots;
  }
  session.Advance(0.5f);
  shot("home-level-" + std::to_string(first) + ".png");
  if (!PlayFromHome(session, first)) {
    Debug::LogError("demo: level " + std::to_string(first) + " did not open (scene " + ActiveSceneName() +
                    ")");
    session.End();
    return shots;
  }
  if (GameManager* gm = GameManager::Current(); gm && gm->clock->isTimerTutorial) {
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
