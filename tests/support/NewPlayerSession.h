#pragma once
// A new player's first session played through the real scene flow, as a player plays it: the boot,
// the three onboarding levels, the home screen, levels 1 to 3 (each won and collected), a loss on
// level 3's clock and its retry, the pause panel opened and closed, and a restart of the game to its
// home screen. Shared by the scene-flow tests and the session benchmark: it records each update's
// wall time with the part of the session it belongs to, and the scene changes' times on the game's
// clock (updates of 1/60 s), from the player's action to the screen that takes the next one.
#include <functional>
#include <string>
#include <vector>

#include "board/LevelData.h"
#include "scenes/GamePlayRuntime.h"

namespace sw::testing {

class NewPlayerSession {
 public:
  struct Update {
    double seconds;     // wall time of the update, drawing included
    std::string scene;  // the active scene after it
    std::string part;   // the part of the session, e.g. "level 2"
  };
  // One scene change on the game's clock, from the action to the first update that takes input.
  struct Change {
    std::string what;  // "collect to home", "home play to start panel", "start panel play to level"
    std::string part;
    double seconds;
  };

  explicit NewPlayerSession(GamePlayRuntime& session) : session_(session) {}

  // Runs before every update the session makes itself (e.g. a short real pause so that a local
  // server answers as it would beside a real frame).
  std::function<void()> betweenUpdates;
  // The screen of the game (its size) at the boot and the restart.
  GamePlayRuntime::Options options;

  // The whole session on a data folder that is set up (fresh, for a new player) with the content
  // settings in place; false with `error` set when a step did not come.
  bool Play(std::string* error);
  // Its parts, for tests that need only some of them (each leaves the game where the next begins).
  bool Boot();
  bool PlayOnboarding();
  // From the home screen: level n (from the home screen's play) won and collected, back home.
  // With `loseFirst` it is first lost on its clock and retried, and the pause panel is opened and
  // closed before the win.
  bool PlayLevel(int n, bool loseFirst = false);
  bool Restart();

  // The level on the board is won by the solver's line (an onboarding level's first move is the
  // one its hand shows).
  bool WinBoard(const LevelTemplate& level);
  // Steps until pred holds, pressing play on the home screen as a player does when asked to.
  bool Until(const std::function<bool()>& pred, float maxSeconds, bool pressPlay = false);

  // The gameplay scene is up with a level that takes input (the fade gone, nothing holding drags).
  bool LevelInteractive() const;
  // The home screen is up and its play button takes a player's press.
  bool HomeInteractive() const;
  // The start panel's play takes a player's press.
  bool StartPanelInteractive() const;

  const std::vector<Update>& updates() const { return updates_; }
  const std::vector<Change>& changes() const { return changes_; }
  const std::string& error() const { return error_; }
  const std::string& part() const { return part_; }

  // Attaches the per-update record to the session (from now until this object goes).
  void Record();
  ~NewPlayerSession();

 private:
  bool Fail(const std::string& what);
  void Step(int n = 1);
  // Collect on the complete panel; records the time from the last coin landing to the home screen.
  bool CollectToHome();
  // Home's play to the start panel and its play to the level, both recorded.
  bool HomeToLevel();
  GamePlayRuntime& session_;
  std::string part_ = "boot";
  std::vector<Update> updates_;
  std::vector<Change> changes_;
  std::string error_;
  bool recording_ = false;
};

}  // namespace sw::testing
