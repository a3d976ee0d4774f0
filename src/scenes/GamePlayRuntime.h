#pragma once
// The gameplay scene's runtime for one level on the real engine: it empties the engine, builds the
// "GamePlay" scene (GamePlayScene), places levels, steps fixed updates, drags items by slot or presses
// at world points, and reads the board as JSON. `shelfwise --level`/`--level-no`, the demo and the
// headless driver play levels through it; it records what the board asked of the sound, vibration
// and analytics services (the driver reports them) while they still reach the real services.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardFeedback.h"
#include "board/LevelLoader.h"
#include "platform/GameObject.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

class FrameMatch3;
class ItemBucket;
class ItemReferance;
class LevelModel;

class GamePlayRuntime {
 public:
  struct Options {
    int fps = 60;
    int width = 540, height = 960;
    float keepWidth = 6.4f;  // world width shown across the screen
    // Builds the scene's objects (camera, controllers, HUD) after the engine was emptied; unset
    // builds the gameplay scene from its template file (GamePlayScene::SessionOptions sets it).
    std::function<void(GamePlayRuntime&)> buildScene;
    bool timerTutorial = false;  // false marks the timer tutorial as seen, so level 1 is not held
    // One update of dt seconds; unset: Engine::Step. A window's frame (events, update, drawing,
    // presenting) when the game plays itself in a window.
    std::function<void(float)> step;
  };
  struct DragOutcome {
    bool pickedUp = false;  // the press took the item
    bool landed = false;    // the item came to rest (in a new slot or back)
    bool moved = false;     // it now belongs to the target slot
    std::string error;      // bad arguments
  };

  GamePlayRuntime();
  virtual ~GamePlayRuntime();
  GamePlayRuntime(const GamePlayRuntime&) = delete;
  GamePlayRuntime& operator=(const GamePlayRuntime&) = delete;

  // Empties the engine and builds the gameplay scene (no level yet).
  void Begin(const Options& options);
  void Begin() { Begin(Options{}); }
  // Empties the engine and opens the game at its loading scene (GameScenes::Open), recording as
  // Begin does; the scenes then run as in the game, level manager and scene changes included.
  void BeginGame(const Options& options, int levelNo = 0);
  // Adopts the level copy the level manager has on the board now (a new scene, the next onboarding
  // level); false when there is none. Frames and buckets are then numbered from that copy.
  bool Sync();
  bool isGame() const { return gameMode_; }
  // Empties the engine and unwires the feedback hooks.
  void End();

  // Places a level copy (replacing the current one) and starts the level; false with the error.
  bool PlaceFile(const std::string& path, std::string* error = nullptr);
  bool PlaceText(const std::string& json, const std::string& name, std::string* error = nullptr);
  void Place(const LevelTemplate& level);

  // Fixed updates of 1/fps seconds of game and real time.
  void Step(int updates = 1);
  // Told the seconds of work of each update (drawing included: the CPU time of this thread, which
  // other programs on the machine do not stretch), for frame-time measurements.
  std::function<void(double)> onUpdate;
  void Advance(float seconds);
  // Steps until pred holds or maxSeconds pass; true when it held.
  bool AdvanceUntil(const std::function<bool()>& pred, float maxSeconds);

  // Drags the front item of (frame, column) to the slot (toFrame, toColumn) and waits until it lands.
  DragOutcome Drag(int frame, int column, int toFrame, int toColumn);
  // Drags the top item of a bucket to a slot.
  DragOutcome DragFromBucket(int bucket, int toFrame, int toColumn);
  // Drags from one world point to another and waits for the landing.
  DragOutcome DragWorld(Vector2 from, Vector2 to);
  // Raw pointer at world points (finger 0).
  void PointerDown(Vector2 world, int finger = 0);
  void PointerMove(Vector2 world, int finger = 0);
  void PointerUp(Vector2 world, int finger = 0);
  // Presses a named object: a button is clicked, anything else gets a press and release on it.
  bool Press(const std::string& objectName);
  // Presses a named button of the screen UI as a player's finger would: down and up at its centre
  // through the input's hit test. False, with nothing pressed, when the press would not reach it
  // (something covers it, it cannot be seen, it is not on a screen canvas).
  bool PressOnScreen(const std::string& objectName);
  enum class PressLands { Yes, No, NotScreenUi };
  // A player's press on a screen UI button: a finger down and up at its centre through the hit
  // test. Not pressed, with the reason, when a player's press would not click it (hidden, switched
  // off, covered, or a finger already down: only the first finger presses); notScreenUi when the
  // button is not on a screen canvas (nothing is pressed then either).
  struct PlayerPress {
    bool pressed = false;
    bool notScreenUi = false;
    std::string reason;
  };
  PlayerPress PressAsPlayer(GameObject* button);
  // A named object of the active scene, or else of the kept one (the fade, the purchase and lives panels).
  static GameObject* FindNamed(const std::string& name);
  // A press and release at a screen point (pixels from the bottom-left), an update after each.
  void TapScreen(Vector2 at);
  // Whether a press at the centre of a screen UI button reaches it; `at` is that centre.
  static PressLands ScreenPress(GameObject* button, Vector2* at, std::string* reason = nullptr);
  // Waits (game updates) until one of the named objects is shown (and, for a button, interactable);
  // its name, or empty when none was within maxSeconds.
  std::string WaitUntilShown(const std::vector<std::string>& names, float maxSeconds);
  // The same, then presses it as a player would (a screen UI button once a press at its centre
  // reaches it, through the hit test); false when none was shown in time.
  bool PressWhenShown(const std::vector<std::string>& names, float maxSeconds);
  // On the home screen, does what a player does to start the level: presses the play button once it
  // takes presses, then the level start panel's play. True when it pressed something this time.
  bool PressPlayOnHome();
  // A won level's complete panel: waits for its collect button (either variant) and presses it.
  bool CollectWin(float maxSeconds = 8) {
    return PressWhenShown({"CollectButton", "CollectButtonVariant"}, maxSeconds);
  }

  // Frames and buckets in level-file order (none once destroyed).
  FrameMatch3* frame(int index) const;
  ItemBucket* bucket(int index) const;
  int frameCount() const { return static_cast<int>(frames_.size()); }
  ItemReferance* FrontItem(int frame, int column) const;
  int LiveItemCount() const;
  bool Won() const;
  bool Settled() const;  // nothing held, gliding or in flight
  // The whole board as JSON (see docs/headless-driver.md).
  Json State() const;
  // The board as it stands (front rows and the layers behind them, frames without a stack, the
  // buckets' piles, chain locks with the matches they still need, curtains as they are, falling
  // frames) as a level, for the board model and its solver. Frames and buckets that have gone are
  // left out: frameIndex and bucketIndex give the runtime number of each one kept. A board the level
  // format cannot hold gives no level and the reason.
  struct BoardSnapshot {
    std::optional<LevelTemplate> level;
    std::string error;
    std::vector<int> frameIndex, bucketIndex;
  };
  BoardSnapshot Snapshot() const;
  // The board model the board plays its landings on, while it is in step with the board (none once a
  // booster changed the board): its frames and buckets are numbered as here.
  const LevelModel* LiveModel() const;
  std::optional<LevelTemplate> CurrentBoard() const { return Snapshot().level; }

  Vector2 WorldToScreen(Vector2 world) const;
  GameObject* levelRoot() const { return root_.get(); }
  const Options& options() const { return options_; }

  // What the board asked of the sound, vibration and analytics services.
  std::vector<std::string> sounds;       // since Begin returned
  std::vector<std::string> sceneSounds;  // asked while the scene started (the music)
  std::vector<int> vibrations;
  std::vector<std::pair<std::string, Json>> events;
  // The answer the stand-in rewarded video gives (the ads service replaces it).
  bool rewardedVideoGranted = false;
  std::vector<std::string> videoPlacements;

 protected:
  // Builds the scene's objects into the emptied engine (see Options::buildScene).
  virtual void BuildScene();

 private:
  // Records each request of the board and passes it on to the real services.
  struct Recorder final : BoardServices, RewardedVideo {
    explicit Recorder(GamePlayRuntime* o) : owner(o) {}
    GamePlayRuntime* owner;
    void PlaySound(const std::string& sound) override;
    void Vibrate(int milliseconds) override;
    void LogEvent(const std::string& name, const EventParams& params) override;
    void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) override;
  };
  Recorder recorder_;
  void Reset(const Options& options);
  void Adopt(GameObject* root);
  bool gameMode_ = false;
  // What "gamePlayTimer" held before Begin marked the timer tutorial as seen (-1: absent).
  std::optional<int> timerMark_;
  DragOutcome FinishDrag(class DragAndDrop* d, Vector2 from, Vector2 to, Ref<GameObject> targetSlot);
  Options options_;
  Ref<GameObject> root_;
  std::vector<Ref<FrameMatch3>> frames_;
  std::vector<Ref<ItemBucket>> buckets_;
};

}  // namespace sw
