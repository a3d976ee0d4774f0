/*
 * Drives the whole game from boot to restart through simulated presses and drags, checking after
 * each action that the game reached the expected state. The parts run in order, each starting
 * where the previous one left the game, and nearly all waiting is a bounded loop of 1/60 s updates
 * that polls a condition. Boards are won by solving the live board and dragging the solver's
 * moves. A failing step stores its reason and returns false, which stops the run. The current
 * part's name labels errors, recorded updates and timed scene changes.
 */
#include "support/NewPlayerSession.h"

#include "board/Global.h"
#include "board/InputLock.h"
#include "content/levels/LevelSolver.h"
#include "home/HomeScreen.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "play/GameManager.h"
#include "progression/LevelCompletePanel.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"
#include "progression/SceneTransition.h"

namespace sw::testing {
namespace {
// Turns time limits into update counts and counts back into seconds, so it has to match the
// session's update length of 1/60 s.
constexpr int kFps = 60;
std::string SceneName() { return SceneManager::GetActiveScene().name; }
bool Covered() {
  SceneTransition* fade = SceneTransition::Instance.get();
  return fade && (fade->isTransitioning() || fade->isCovering());
}
LevelManager* Lm() { return LevelManager::instance.get(); }
// The win may be shown on either of two panels, so both are tried and the one active in the
// hierarchy is returned, or null while neither is open.
LevelCompletePanel* OpenCompletePanel() {
  GameManager* gm = GameManager::Current();
  if (!gm) return nullptr;
  for (GameObject* root :
       {gm->result->levelComplatePanel.get(), gm->result->levelComplatePanelVariant.get()}) {
    auto* p = root ? root->GetComponent<LevelCompletePanel>() : nullptr;
    if (p && root->activeInHierarchy()) return p;
  }
  return nullptr;
}
bool AnyCoinFlying(LevelCompletePanel* p) {
  for (auto& c : p->coinPictures)
    if (c && c->activeSelf()) return true;
  return false;
}
// Looks in the active scene first and falls back to the kept scene, so an object carried across
// scene changes is still found.
GameObject* FindInScenes(const std::string& name) {
  GameObject* go = SceneManager::GetActiveScene().Find(name);
  return go ? go : SceneManager::KeptScene().Find(name);
}
bool Shown(const char* name) {
  GameObject* go = SceneManager::GetActiveScene().Find(name);
  return go && go->activeInHierarchy();
}
}  // namespace

// The hook captures this object while the session is only borrowed, so a hook left in place would
// be called on a dead object. It is cleared only if Record installed it.
NewPlayerSession::~NewPlayerSession() {
  if (recording_) session_.onUpdate = {};
}

void NewPlayerSession::Record() {
  recording_ = true;
  session_.onUpdate = [this](double s) { updates_.push_back({s, SceneName(), part_}); };
}

// Keeps only the first reason. When WinBoard fails with "no winning line", the caller's later "not
// won" does not replace it. Always returns false so that callers can return its result directly.
bool NewPlayerSession::Fail(const std::string& what) {
  if (error_.empty()) error_ = part_ + ": " + what + " (scene " + SceneName() + ")";
  return false;
}

void NewPlayerSession::Step(int n) {
  for (int i = 0; i < n; ++i) {
    if (betweenUpdates) betweenUpdates();
    session_.Step(1);
  }
}

// The condition is tested before each update and once more after the last, so a limit of 5 s means
// at most 300 turns and 301 tests. A successful press on play uses up a turn in place of Step, so
// betweenUpdates does not run for it.
bool NewPlayerSession::Until(const std::function<bool()>& pred, float maxSeconds, bool pressPlay) {
  int n = static_cast<int>(maxSeconds * kFps);
  for (int i = 0; i < n; ++i) {
    if (pred()) return true;
    if (pressPlay && session_.PressPlayOnHome()) continue;
    Step();
  }
  return pred();
}

bool NewPlayerSession::LevelInteractive() const {
  GameManager* gm = GameManager::Current();
  return SceneName() == "GamePlay" && gm && !Covered() && session_.Sync() && session_.LiveItemCount() > 0 &&
         !InputLock::Held();
}

namespace {
// An active, interactable button is not enough: the press at its screen position must also land on
// it.
bool TakesPress(GameObject* go) {
  Button* b = go ? go->GetComponent<Button>() : nullptr;
  if (!b || !go->activeInHierarchy() || !b->IsInteractable()) return false;
  Vector2 at;
  return GamePlayRuntime::ScreenPress(go, &at) == GamePlayRuntime::PressLands::Yes;
}
}  // namespace

// The home screen's play, or the rating prompt a player answers first, takes a press.
bool NewPlayerSession::HomeInteractive() const {
  // True for either button, so a caller that needs play itself must close the rating prompt first,
  // as HomeToLevel does.
  HomeScreen* home = HomeScreen::Current();
  if (SceneName() != "HomeScreen" || !home || !home->playBtn || Covered()) return false;
  return TakesPress(&home->playBtn->gameObject()) || TakesPress(FindInScenes("RateusCloseButton"));
}

bool NewPlayerSession::StartPanelInteractive() const {
  GameObject* go = SceneManager::GetActiveScene().Find("StartPlayButton");
  Button* b = go ? go->GetComponent<Button>() : nullptr;
  if (!b || !go->activeInHierarchy() || !b->IsInteractable()) return false;
  Vector2 at;
  return GamePlayRuntime::ScreenPress(go, &at) == GamePlayRuntime::PressLands::Yes;
}

bool NewPlayerSession::WinBoard(const LevelTemplate& level) {
  // On a tutorial level this line is dropped: the guided move is made first and the board it
  // leaves is solved afresh.
  auto line = LevelSolver::Solve(level);
  if (Lm() && Lm()->isonBordingLevel) {
    // The one move the tutorial's hand shows comes first; the rest is free.
    if (!Until([] { return OnBording::Current() && OnBording::Current()->guidedItem(); }, 5))
      return Fail("no guided move");
    int column = -1;
    // The guided item is looked for at the front of the three columns of frame 0; column stays -1
    // if it is not there, which fails the step below.
    for (int c = 0; c < 3; ++c)
      if (session_.FrontItem(0, c) == OnBording::Current()->guidedItem()->item()) column = c;
    if (column < 0 || !session_.Drag(0, column, 1, 1).moved) return Fail("the guided move");
    if (!Until([] { return !OnBording::Current()->guidedItem() && !OnBording::Current()->handObject; }, 3))
      return Fail("the hand stays");
    Step(30);
    // The guided move may already clear the board, leaving nothing to solve.
    if (session_.LiveItemCount() == 0) return true;
    auto rest = session_.CurrentBoard();
    if (!rest) return Fail("no board");
    line = LevelSolver::Solve(*rest);
  }
  if (!line.won()) return Fail("no winning line");
  for (size_t i = 0; i < line.moves.size(); ++i) {
    const auto& m = line.moves[i];
    // Each drag waits for the board to settle and the input lock to go, since the solver's next
    // move assumes the previous one is complete.
    if (!Until([&] { return !InputLock::Held() && session_.Settled(); }, 5))
      return Fail("the board never settled before move " + std::to_string(i));
    // A bucket index of 0 or more means the item comes out of a bucket; otherwise it comes from a
    // frame and column.
    auto out = m.fromBucket >= 0 ? session_.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session_.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    if (!out.moved) return Fail("move " + std::to_string(i) + " did not land " + out.error);
    Step(30);
  }
  if (!Until([] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "won"; }, 3))
    return Fail("not won");
  return true;
}

bool NewPlayerSession::Boot() {
  part_ = "boot";
  session_.BeginGame(options);
  return true;
}

bool NewPlayerSession::PlayOnboarding() {
  for (int i = 1; i <= 3; ++i) {
    part_ = "onboarding " + std::to_string(i);
    // The onboarding flag is required too, so an ordinary level that takes input does not pass for
    // an onboarding one.
    if (!Until([&] { return LevelInteractive() && Lm() && Lm()->currentOnBoerdingLevel; }, 40))
      return Fail("the onboarding level did not come");
    auto board = session_.CurrentBoard();
    if (!board || !WinBoard(*board)) return Fail("not won");
  }
  part_ = "onboarding to home";
  if (!Until([&] { return HomeInteractive(); }, 10)) return Fail("no home screen");
  return true;
}

bool NewPlayerSession::HomeToLevel() {
  if (!Until([&] { return HomeInteractive(); }, 10)) return Fail("no home screen");
  if (TakesPress(FindInScenes("RateusCloseButton")) && !session_.PressWhenShown({"RateusCloseButton"}, 3))
    return Fail("the rating prompt");
  if (!Until([&] { return HomeInteractive(); }, 3)) return Fail("no home screen after the prompt");
  HomeScreen* home = HomeScreen::Current();
  Vector2 at;
  GamePlayRuntime::ScreenPress(&home->playBtn->gameObject(), &at);
  session_.TapScreen(at);  // two updates
  // Starts at the tap's two updates, so 28 further steps give n = 30 and a recorded change of 0.5
  // s.
  int n = 2;
  while (!StartPanelInteractive() && n < 5 * kFps) Step(), ++n;
  if (!StartPanelInteractive()) return Fail("no start panel");
  changes_.push_back({"home play to start panel", part_, n / double(kFps)});
  // Pressed once the button is at rest, as a player does.
  if (!session_.PressWhenShown({"StartPlayButton"}, 3)) return Fail("the start panel's play");
  // The count starts over here, so updates spent waiting for the button to come to rest are not
  // part of the recorded change.
  n = 2;
  GameManager* gm = nullptr;
  for (; n < 10 * kFps; ++n) {
    gm = GameManager::Current();
    // Level 1 opens with the timer tutorial, which holds the board until the timer is tapped: the
    // level is interactive when that tap is what it asks for.
    if (SceneName() == "GamePlay" && gm && gm->clock->isTimerTutorial && !Covered()) break;
    if (LevelInteractive()) break;
    Step();
  }
  if (n >= 10 * kFps) return Fail("the level did not come");
  changes_.push_back({"start panel play to level", part_, n / double(kFps)});
  return true;
}

bool NewPlayerSession::CollectToHome() {
  if (!session_.CollectWin()) return Fail("no collect button");
  LevelCompletePanel* panel = OpenCompletePanel();
  if (!panel) return Fail("no complete panel");
  // The panel can be destroyed while the coins are being watched, so the loop tests this reference
  // on every turn instead of using the raw pointer.
  Ref<LevelCompletePanel> p = panel;
  bool flying = false;
  int n = 0;
  for (; n < 10 * kFps && p; ++n) {
    bool now = AnyCoinFlying(p.get());
    // Landing counts only after a coin has been seen in the air; otherwise the loop would end
    // before the first one starts.
    if (flying && !now) break;
    flying = flying || now;
    Step();
  }
  if (!p || n >= 10 * kFps) return Fail("the coins never landed");
  // Updates recorded from here belong to, say, "level 2 to home", and the count restarts at the
  // last coin's landing.
  part_ += " to home";
  n = 0;
  for (; n < 10 * kFps && !HomeInteractive(); ++n) Step();
  if (!HomeInteractive()) return Fail("no home screen after the win");
  changes_.push_back({"last coin to home", part_, n / double(kFps)});
  return true;
}

bool NewPlayerSession::PlayLevel(int n, bool loseFirst) {
  part_ = "level " + std::to_string(n);
  if (!HomeToLevel()) return false;
  if (GameManager* gm = GameManager::Current(); gm && gm->clock->isTimerTutorial)
    session_.Press("LevelTimeMain");
  // A level without a reveal spends the full second here before going on.
  if (Until([] { return Shown("NewItemUnlockPanel"); }, 1)) {
    // A booster's reveal holds the board until it is claimed; the booster is then taught by a press.
    if (!session_.PressWhenShown({"ClaimButton"}, 3)) return Fail("the reveal's claim");
    Step(90);
    int before = session_.LiveItemCount();
    if (!session_.Press("magnetBtn")) return Fail("no magnet button");
    // The magnet must take exactly three items: with 12 on the board, the wait ends at 9.
    if (!Until([&] { return session_.LiveItemCount() == before - 3; }, 6))
      return Fail("the magnet took none");
    Step(60);
  }
  if (!Until([&] { return LevelInteractive(); }, 6)) return Fail("the level takes no input");
  if (loseFirst) {
    part_ = "level " + std::to_string(n) + " lost";
    GameManager* gm = GameManager::Current();
    gm->clock->currentTime = 2;  // the clock nearly out
    gm->startTimer = true;
    if (!Until([] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "time"; },
               4))
      return Fail("the clock did not run out");
    // Two offers come up one after the other and close with a button of the same name, hence the
    // repeated press.
    if (!session_.PressWhenShown({"ContinueCloseButton"}, 3) ||
        !session_.PressWhenShown({"ContinueCloseButton"}, 3))
      return Fail("the continue offers");
    if (!session_.PressWhenShown({"RetryButton"}, 3)) return Fail("no retry");
    part_ = "level " + std::to_string(n) + " retry";
    int k = 0;
    for (; k < 10 * kFps; ++k) {
      // An empty outcome shows that the loss has been cleared and the retried level is running.
      if (LevelInteractive() && GameManager::Current()->result->Outcome().empty()) break;
      Step();
    }
    if (k >= 10 * kFps) return Fail("the retried level takes no input");
    changes_.push_back({"retry to level", part_, k / double(kFps)});
    part_ = "level " + std::to_string(n) + " paused";
    if (!session_.PressWhenShown({"PauseButton"}, 3)) return Fail("no pause button");
    if (!session_.PressWhenShown({"ResumeButton"}, 3)) return Fail("no resume button");
    if (!Until([&] { return LevelInteractive() && !Shown("PausePanel"); }, 3)) return Fail("the pause stays");
    part_ = "level " + std::to_string(n);
  }
  // Read from the live board, because a magnet may have removed items and a retry starts the level
  // again.
  auto board = session_.CurrentBoard();
  if (!board || !WinBoard(*board)) return Fail("not won");
  return CollectToHome();
}

bool NewPlayerSession::Restart() {
  part_ = "restart";
  // The data folder is not touched between the two calls, so the game is expected to come up on
  // the home screen from its saved progress, without onboarding.
  session_.End();
  session_.BeginGame(options);
  if (!Until([&] { return HomeInteractive(); }, 40)) return Fail("no home screen after the restart");
  return true;
}

bool NewPlayerSession::Play(std::string* error) {
  // The parts stop at the first failure, and only level 3 is lost before it is won.
  bool ok = Boot() && PlayOnboarding() && PlayLevel(1) && PlayLevel(2) && PlayLevel(3, true) && Restart();
  if (!ok && error) *error = error_;
  return ok;
}

}  // namespace sw::testing
