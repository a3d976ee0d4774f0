/*
 * Drives the game from code: it builds the scene, advances the engine in fixed time steps, sends
 * pointer input and reads the board back. Begin or BeginGame resets the shared engine state first;
 * the Place methods then put a level on the board. Adopt lists the frames and buckets under the
 * level's root, and the indices taken by the drag methods and reported by State refer to those
 * lists. Presses and drags take effect through Step, which also picks up a replaced level.
 * Recorder logs sounds, vibrations, events and videos as the game requests them.
 */
#include "scenes/GamePlayRuntime.h"

#include <time.h>

#include "progression/SceneTransition.h"

#include "progression/LevelCompletePanel.h"
#include "progression/LevelFailedPanel.h"
#include "scenes/GamePlayScene.h"

#include "board/BoardFeedback.h"
#include "board/BoardTheme.h"
#include "board/DefaultItemPack.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/LevelData.h"
#include "boosters/PowerUpManager.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/ObjectPooling.h"
#include "progression/LevelCompletePanel.h"
#include "progression/LevelFailedPanel.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"
#include "scenes/GamePlayScene.h"
#include "scenes/GameScenes.h"
#include "services/SceneNames.h"

namespace sw {
namespace {
// Leaves out z: positions are reported in the plane of the board.
Json Vec(Vector3 v) { return Json::array({v.x, v.y}); }

// No item gives JSON null, so an empty place keeps its position in a list of slots or layers.
Json ItemJson(const ItemReferance* ir) {
  if (!ir) return nullptr;
  return ir->IdentityName();
}
}  // namespace

// Starts a bare board: resets, marks the timer tutorial as seen unless it is wanted, builds the
// scene and lets it start. No level is on the board until one of the Place methods runs.
void GamePlayRuntime::Begin(const Options& options) {
  Reset(options);
  // Saved only while timerMark_ is empty, so a second Begin does not take the 1 written by the
  // first for the player's own value. A stored 0 is kept as 0, and a missing key as -1.
  if (!options.timerTutorial && !timerMark_) {
    // The bare board skips the timer tutorial; the player's own answer comes back for the game.
    timerMark_ = Prefs::HasKey("gamePlayTimer") ? std::optional<int>(Prefs::GetInt("gamePlayTimer"))
                                                : std::optional<int>(-1);
    Prefs::SetInt("gamePlayTimer", 1);
  }
  BuildScene();
  Step(2);  // controllers start; StartGame runs on the second update
  // The records start with the level: the scene's music request is in sceneSounds.
  sceneSounds = std::move(sounds);
  // A moved-from container has no promised content, so it is emptied explicitly before the level's
  // own records begin.
  sounds.clear();
}

// Opens the whole game at a level instead of the bare board. Reset has emptied root_, and Step
// follows a level only once root_ is set, so the frame and bucket lists stay empty until Sync is
// called.
void GamePlayRuntime::BeginGame(const Options& options, int levelNo) {
  Reset(options);
  gameMode_ = true;
  // The game runs as the player has it: a tutorial the board session marked as seen shows again.
  if (timerMark_) {
    // A negative mark means the key did not exist; it is deleted again, since writing any value
    // would make HasKey true.
    if (*timerMark_ < 0)
      Prefs::DeleteKey("gamePlayTimer");
    else
      Prefs::SetInt("gamePlayTimer", *timerMark_);
    // Emptied so that a later Begin saves the value as it stands then.
    timerMark_.reset();
  }
  // In the game the rewarded videos go through the ads service (the gameplay scene registers it).
  Service<RewardedVideo>::Unregister(&recorder_);
  GameScenes::Open(levelNo);
  Step(1);
}

// Makes the lists follow the level the manager holds now and tells whether there is one. Tutorial
// levels are kept in a field of their own, so the flag decides which root to read.
bool GamePlayRuntime::Sync() {
  LevelManager* lm = LevelManager::instance.get();
  GameObject* root = nullptr;
  if (lm) root = lm->isonBordingLevel ? lm->currentOnBoerdingLevel.get() : lm->currentLevel.get();
  if (!root) {
    // The lists are dropped only when the adopted root is gone too; while it still lives, its
    // frames stay reachable.
    if (!root_) frames_.clear(), buckets_.clear();
    return false;
  }
  // With the same root the lists are not rebuilt, so an index keeps its meaning even after frames
  // before it are destroyed.
  if (root == root_.get()) return true;
  Adopt(root);
  return true;
}

// Looks at direct children only and keeps their order: index 2 is the third FrameMatch3 under the
// root. Entries are never removed singly; a destroyed frame reads as null at its old index.
void GamePlayRuntime::Adopt(GameObject* root) {
  frames_.clear();
  buckets_.clear();
  root_ = root;
  if (!root) return;
  for (Transform* ch : root->transform().children()) {
    if (auto* f = ch->gameObject().GetComponent<FrameMatch3>()) frames_.emplace_back(f);
    if (auto* b = ch->gameObject().GetComponent<ItemBucket>()) buckets_.emplace_back(b);
  }
}

// The common start of Begin and BeginGame. It drops the handles to the old level, resets the
// process-wide engine, board and input state, and empties the logs. Settings such as onUpdate and
// rewardedVideoGranted are kept, and sceneSounds stays until Begin replaces it.
void GamePlayRuntime::Reset(const Options& options) {
  options_ = options;
  gameMode_ = false;
  root_ = {};
  frames_.clear();
  buckets_.clear();
  Engine::Reset();
  Global::Reset();
  Input::Reset();
  Screen::SetSize(options.width, options.height);
  sounds.clear();
  vibrations.clear();
  events.clear();
  videoPlacements.clear();
  // Every request is recorded and still goes to the real services (silent headless players).
  Service<BoardServices>::Register(&recorder_);
  // BeginGame takes this registration back so that videos go to the ads service.
  Service<RewardedVideo>::Register(&recorder_);
}

// The log shows what the game asked for, not what was heard: the name is stored before the service
// gets it.
void GamePlayRuntime::Recorder::PlaySound(const std::string& sound) {
  owner->sounds.push_back(sound);
  BoardFeedback::ServicePlay(sound);
}
void GamePlayRuntime::Recorder::Vibrate(int milliseconds) {
  owner->vibrations.push_back(milliseconds);
  BoardFeedback::ServiceVibrate(milliseconds);
}
// The log gets the parameters as a JSON object, where a repeated key would keep its last value;
// the service receives them unchanged.
void GamePlayRuntime::Recorder::LogEvent(const std::string& name, const EventParams& params) {
  Json p = Json::object();
  for (auto& [k, v] : params) p[k] = v;
  owner->events.emplace_back(name, std::move(p));
  BoardFeedback::ServiceLogEvent(name, params);
}
// The stand-in video until a scene registers the ads service: it answers rewardedVideoGranted.
void GamePlayRuntime::Recorder::ShowRewardedVideo(const std::string& placement,
                                                  std::function<void(bool)> done) {
  // Answers inside the call: done runs before this method returns, so a requester must have its
  // state ready before it asks. An empty done is accepted, and the placement is logged either way.
  owner->videoPlacements.push_back(placement);
  if (done) done(owner->rewardedVideoGranted);
}

// The recorder points back to this object and its own address is handed to the services, so the
// runtime has to stay where it was constructed.
GamePlayRuntime::GamePlayRuntime() : recorder_(this) {}

// The services hold pointers to a member, which must not outlive it. The engine is not reset here;
// End does that.
GamePlayRuntime::~GamePlayRuntime() {
  Service<BoardServices>::Unregister(&recorder_);
  Service<RewardedVideo>::Unregister(&recorder_);
}

// A buildScene option replaces the standard scene completely and receives the runtime itself.
void GamePlayRuntime::BuildScene() {
  if (options_.buildScene)
    options_.buildScene(*this);
  else
    GamePlayScene::Build(GamePlayTemplate::Load());
}

// Tears down the shared state but leaves the logs, so sounds and events can still be read
// afterwards.
void GamePlayRuntime::End() {
  Engine::Reset();
  BoardFeedback::Reset();
  Global::Reset();
  frames_.clear();
  buckets_.clear();
}

// False means the level could not be read; the board is then untouched and the reason is in error,
// which may be null. True means it was read and handed to Place, which does nothing more than
// clear up if there is no level manager.
bool GamePlayRuntime::PlaceFile(const std::string& path, std::string* error) {
  auto r = LevelLoader::LoadFile(path);
  if (!r.level) {
    if (error) *error = r.error;
    return false;
  }
  Place(*r.level);
  return true;
}

// Same result rules as PlaceFile, with the JSON taken from memory.
bool GamePlayRuntime::PlaceText(const std::string& json, const std::string& name, std::string* error) {
  auto r = LevelLoader::ParseText(json, name);
  if (!r.level) {
    if (error) *error = r.error;
    return false;
  }
  Place(*r.level);
  return true;
}

// Puts a level into the running scene. What the previous level left behind is cleared first: its
// items, its running clock and alerts, and its fail or complete panels. The new root is then
// adopted and given one update.
void GamePlayRuntime::Place(const LevelTemplate& level) {
  GameManager* gm = GameManager::Current();
  if (gm) {
    // Emptied before loading: entries of the previous level would count in LiveItemCount and could
    // keep Settled from becoming true.
    gm->GoodsItemsObject.clear();
    gm->startTimer = false;
    gm->clock->TimeAlertDisable();
    gm->clock->DisableRedBorderAlert();
    if (gm->bottomCollider) gm->bottomCollider->SetActive(false);
    gm->LevelFailPanelCloseForceFully();
    if (gm->result->levelComplatePanel) gm->result->levelComplatePanel->SetActive(false);
    if (gm->result->levelComplatePanelVariant) gm->result->levelComplatePanelVariant->SetActive(false);
  }
  LevelManager* lm = LevelManager::instance.get();
  if (!lm) {
    frames_.clear();
    buckets_.clear();
    return;
  }
  // Hands the manager its own current level number, so placing a board does not choose another
  // number.
  Adopt(lm->LoadLevel(LevelAsset{level, {}}, lm->GetCurrentLevel()));
  if (!root_) return;
  Step(1);  // frames and items start
}

// Time passes for the scene here, and the waiting and pressing methods all come through it. Each
// update lasts 1/fps whatever the real time, so the same calls give the same number of updates on
// a slow machine. Step(0) runs none but still looks for a replaced level.
void GamePlayRuntime::Step(int updates) {
  // The lower bound of 1 keeps an fps of zero from dividing by zero.
  float dt = 1.f / std::max(1, options_.fps);
  for (int i = 0; i < updates; ++i) {
    auto step = [&] {
      if (options_.step)
        options_.step(dt);
      else
        Engine::Step(dt);
    };
    if (!onUpdate) {
      step();
      continue;
    }
    // Processor time of this thread, not wall time, so waits while other work runs are not
    // counted. 2 s and 500000000 ns make 2.5.
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec + t.tv_nsec * 1e-9;
    };
    double start = cpu();
    step();
    // Called after each single update with the seconds that update took, not once for the whole
    // Step.
    onUpdate(cpu() - start);
  }
  // A retry places the level again through the level manager: follow its new copy.
  if (root_) Sync();
}

void GamePlayRuntime::Advance(float seconds) {
  // Rounds to the nearest update: at 60 fps 0.3 s gives 18, while 0.005 s gives 0.3 + 0.5 and so
  // none.
  int n = static_cast<int>(seconds * options_.fps + 0.5f);
  Step(n);
}

// Tests before each update and once more after the last: three updates mean up to four tests. A
// condition that already holds costs no time, and no update runs after the test that succeeded, so
// what it saw is still current when this returns.
bool GamePlayRuntime::AdvanceUntil(const std::function<bool()>& pred, float maxSeconds) {
  int n = static_cast<int>(maxSeconds * options_.fps + 0.5f);
  for (int i = 0; i < n; ++i) {
    if (pred()) return true;
    Step(1);
  }
  return pred();
}

// Takes the point at z = 0. Without a main camera the world position comes back unchanged.
Vector2 GamePlayRuntime::WorldToScreen(Vector2 world) const {
  Camera* cam = Camera::main();
  if (!cam) return world;
  Vector3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

// These three only give Input a new position or phase; the callers here follow them with Step so
// that the scene can react.
void GamePlayRuntime::PointerDown(Vector2 w, int finger) { Input::PointerDown(finger, WorldToScreen(w)); }
void GamePlayRuntime::PointerMove(Vector2 w, int finger) { Input::PointerMove(finger, WorldToScreen(w)); }
void GamePlayRuntime::PointerUp(Vector2 w, int finger) { Input::PointerUp(finger, WorldToScreen(w)); }

// Null has two meanings: an index outside the list, or a frame that has been destroyed since
// Adopt. bucket works the same way.
FrameMatch3* GamePlayRuntime::frame(int index) const {
  if (index < 0 || index >= static_cast<int>(frames_.size())) return nullptr;
  return frames_[index].get();
}

ItemBucket* GamePlayRuntime::bucket(int index) const {
  if (index < 0 || index >= static_cast<int>(buckets_.size())) return nullptr;
  return buckets_[index].get();
}

// A missing frame, a missing slot and an empty slot all end in null.
ItemReferance* GamePlayRuntime::FrontItem(int f, int column) const {
  FrameMatch3* fr = frame(f);
  ItemDropSlot* s = fr ? fr->slot(column) : nullptr;
  return s ? s->item.get() : nullptr;
}

// Destroyed items stay in the manager's list as empty references and are skipped here; State gives
// the length of that list as listedItems.
int GamePlayRuntime::LiveItemCount() const {
  GameManager* gm = GameManager::Current();
  if (!gm) return 0;
  int n = 0;
  for (auto& r : gm->GoodsItemsObject)
    if (r) ++n;
  return n;
}

bool GamePlayRuntime::Won() const {
  GameManager* gm = GameManager::Current();
  return gm && gm->result->Outcome() == "won";
}

// True when nothing is under way on the board: no drag, no slot waiting for a drop, and no item
// held or moving. A missing register or manager is skipped, so an empty scene counts as settled.
bool GamePlayRuntime::Settled() const {
  DragAndDropObject* reg = DragAndDropObject::Current();
  if (reg && (reg->isDragging || reg->dropTargetSlot)) return false;
  GameManager* gm = GameManager::Current();
  if (gm)
    for (auto& r : gm->GoodsItemsObject)
      if (r && r->dragAndDrop && (r->dragAndDrop->Moving() || r->dragAndDrop->Held())) return false;
  return true;
}

// Carries one item with a simulated finger: wait until item and target are visible, press, move in
// eight steps, release, wait for rest. pickedUp, landed and moved tell how far it got. Without a
// targetSlot the finger goes to the fixed point, and moved stays false.
GamePlayRuntime::DragOutcome GamePlayRuntime::FinishDrag(DragAndDrop* d, Vector2 from, Vector2 to,
                                                         Ref<GameObject> targetSlot) {
  DragOutcome out;
  // The item can be destroyed during any update, for example by a match, so it is tested again
  // through this Ref after each one.
  Ref<DragAndDrop> ref = d;
  // The finger follows the target slot as a player's would: a falling or moving shelf keeps moving
  // while the item is carried over.
  auto aim = [&] { return targetSlot ? targetSlot->transform().position().xy() : to; };
  // A mover that wraps round just as the finger lets go takes its slot away from under it; the item
  // glides home and the player drops it again.
  // A mover may carry the item or its target out of sight; the player waits for it to come back
  // (a whole pass at the slowest speed the levels use).
  auto onScreen = [&](Vector2 w) {
    // An edge of 8 pixels is left free, so a point only just inside the screen does not count as
    // visible.
    Vector2 s = WorldToScreen(w);
    return s.x >= 8 && s.y >= 8 && s.x <= Screen::width() - 8 && s.y <= Screen::height() - 8;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The result is not checked: after 40 s the press goes ahead wherever the item is. An item
    // that has gone ends the wait at once.
    AdvanceUntil([&] { return !ref || (onScreen(ref->transform().position().xy()) && onScreen(aim())); },
                 40.f);
    if (!ref) break;
    // Read afresh because the item may have moved during the wait; this replaces the position the
    // caller passed in.
    from = ref->transform().position().xy();
    PointerDown(from);
    Step(1);
    // A failed pick-up is only noted. The gesture still plays to its end, so the finger is lifted
    // again in every case.
    out.pickedUp = ref && ref->Held();
    const int moves = 8;
    for (int i = 1; i <= moves; ++i) {
      // The target is asked for at every move, so the path bends after a moving slot: the fourth
      // of eight moves lies half way to where the slot is now.
      PointerMove(from + (aim() - from) * (i / static_cast<float>(moves)));
      Step(1);
    }
    PointerMove(aim());
    Step(2);
    Vector2 release = aim();
    PointerUp(release);
    Step(1);
    // One update after the release, a slot more than 1 world unit from the release point has
    // jumped and not merely slid on.
    bool wrapped = targetSlot && Vector2::Distance(aim(), release) > 1.0f;
    // An item that no longer exists counts as landed; one still moving after 5 s does not.
    out.landed = AdvanceUntil([&] { return !ref || (!ref->Moving() && !ref->Held() && Settled()); }, 5.f);
    // Needs the item alive and lying in the wanted slot, so an item that is gone gives landed
    // without moved.
    out.moved = ref && targetSlot && ref->itemPlacedSlot == targetSlot.get();
    // The second attempt is only for an item that came to rest elsewhere because its slot jumped;
    // every other result is final.
    if (out.moved || !wrapped || !out.landed || !ref) break;
  }
  return out;
}

// Drags between slots named by frame and column. Arguments are checked before any input is sent,
// so a result with an error means that no time has passed. Columns run from 0 to 2.
GamePlayRuntime::DragOutcome GamePlayRuntime::Drag(int f, int column, int toFrame, int toColumn) {
  DragOutcome out;
  ItemReferance* ir = FrontItem(f, column);
  FrameMatch3* target = frame(toFrame);
  ItemDropSlot* slot = target ? target->slot(toColumn) : nullptr;
  if (!frame(f) || column < 0 || column > 2)
    out.error = "no frame " + std::to_string(f) + " column " + std::to_string(column);
  else if (!ir || !ir->dragAndDrop)
    out.error = "no item in frame " + std::to_string(f) + " column " + std::to_string(column);
  else if (!slot)
    out.error = "no slot at frame " + std::to_string(toFrame) + " column " + std::to_string(toColumn);
  if (!out.error.empty()) return out;
  return FinishDrag(ir->dragAndDrop.get(), ir->transform().position().xy(), slot->transform().position().xy(),
                    &slot->gameObject());
}

// Drags the item of a bucket that can be taken now. Like Drag, it reports an error without sending
// input when the bucket, the item or the slot is missing.
GamePlayRuntime::DragOutcome GamePlayRuntime::DragFromBucket(int b, int toFrame, int toColumn) {
  DragOutcome out;
  ItemBucket* bk = bucket(b);
  FrameMatch3* target = frame(toFrame);
  ItemDropSlot* slot = target ? target->slot(toColumn) : nullptr;
  ItemReferance* top = nullptr;
  if (bk && bk->bucketItemsList)
    for (auto& r : bk->bucketItemsList->bucketItems)
      if (r && r->TouchOn()) {
        // The first item that accepts touches is taken; those behind it in the list are not looked
        // at.
        top = r.get();
        break;
      }
  if (!bk)
    out.error = "no bucket " + std::to_string(b);
  else if (!top || !top->dragAndDrop)
    out.error = "bucket " + std::to_string(b) + " has no item to take";
  else if (!slot)
    out.error = "no slot at frame " + std::to_string(toFrame) + " column " + std::to_string(toColumn);
  if (!out.error.empty()) return out;
  return FinishDrag(top->dragAndDrop.get(), top->transform().position().xy(),
                    slot->transform().position().xy(), &slot->gameObject());
}

// Drags from whatever lies under a world point. The hit test only picks the item; FinishDrag then
// presses at the item's own position, which may differ from `from`.
GamePlayRuntime::DragOutcome GamePlayRuntime::DragWorld(Vector2 from, Vector2 to) {
  Camera* cam = Camera::main();
  GameObject* hit = cam ? Input::HitTest(WorldToScreen(from)) : nullptr;
  DragAndDrop* d = hit ? hit->GetComponent<DragAndDrop>() : nullptr;
  // Nothing to drag here: the finger still goes down, moves once and is lifted, so the scene gets
  // the gesture. landed is true and pickedUp stays false.
  if (!d) {
    DragOutcome out;
    PointerDown(from);
    Step(1);
    PointerMove(to);
    Step(1);
    PointerUp(to);
    Step(1);
    out.landed = true;
    return out;
  }
  return FinishDrag(d, from, to, nullptr);
}

// The active scene is searched first, so an object there hides one of the same name among those
// kept across scene changes.
GameObject* GamePlayRuntime::FindNamed(const std::string& name) {
  GameObject* go = SceneManager::GetActiveScene().Find(name);
  return go ? go : SceneManager::KeptScene().Find(name);
}

// Press and release get an update each, so the scene sees them one after the other and at the same
// point.
void GamePlayRuntime::TapScreen(Vector2 at) {
  Input::PointerDown(0, at);
  Step(1);
  Input::PointerUp(0, at);
  Step(1);
}

// Where a press on a button of the screen UI goes: its centre, and whether the hit test there reaches
// that button (or a child of it), as a player's finger would.
GamePlayRuntime::PressLands GamePlayRuntime::ScreenPress(GameObject* go, Vector2* at, std::string* reason) {
  // at is written only after the button has proved to be shown screen UI, so callers use it for
  // Yes alone. NotScreenUi tells them to press in some other way.
  auto* b = go->GetComponent<Button>();
  auto* rt = go->GetComponent<RectTransform>();
  Canvas* canvas = go->GetComponentInParent<Canvas>();
  if (!b || !rt || !canvas || canvas->renderMode != RenderMode::ScreenSpaceOverlay)
    return PressLands::NotScreenUi;
  if (!go->activeInHierarchy()) {
    if (reason) *reason = "'" + go->name + "' is not shown";
    return PressLands::No;
  }
  // The centre comes from the rectangle and not from the object's position, which is the pivot and
  // may lie at an edge.
  Rect r = rt->rect();
  *at = rt->CanvasMatrix().Apply({r.x + r.width / 2, r.y + r.height / 2});
  GameObject* hit = Input::HitTest(*at);
  Button* reached = nullptr;
  // Climbs from the object hit to the nearest button above it, so a hit on a button's label counts
  // as the button, while a panel in front leads elsewhere.
  for (Transform* t = hit ? &hit->transform() : nullptr; t && !reached; t = t->parent())
    reached = t->gameObject().GetComponent<Button>();
  if (reached == b) return PressLands::Yes;
  std::string why = "'" + go->name + "' takes no press at its centre (it goes to " +
                    (hit ? "'" + hit->name + "'" : std::string("nothing")) + ")";
  Debug::LogVerbose("press: " + why);
  if (reason) *reason = why;
  return PressLands::No;
}

// Presses a screen button only if a player could, and otherwise gives the reason. notScreenUi
// leaves the choice of another way to the caller.
GamePlayRuntime::PlayerPress GamePlayRuntime::PressAsPlayer(GameObject* go) {
  PlayerPress out;
  Vector2 at;
  switch (ScreenPress(go, &at, &out.reason)) {
    case PressLands::NotScreenUi:
      out.notScreenUi = true;
      return out;
    case PressLands::No:
      return out;
    case PressLands::Yes:
      break;
  }
  // ScreenPress checks only whether the finger reaches the button; a disabled one is reached as
  // well, so it is refused here.
  if (auto* b = go->GetComponent<Button>(); b && !b->IsInteractable()) {
    out.reason = "'" + go->name + "' is switched off (takes no press now)";
    return out;
  }
  // Only the first finger down presses anything: with a finger holding an item, a second one
  // reaches no button.
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase != TouchPhase::Ended) {
      out.reason = "a finger is already down (holding an item): a second finger presses nothing";
      return out;
    }
  TapScreen(at);
  // Says that the tap was made, not what the button did with it.
  out.pressed = true;
  return out;
}

// Taps a button by name if the finger would reach it. False means that no input was sent and no
// time passed.
bool GamePlayRuntime::PressOnScreen(const std::string& name) {
  GameObject* go = FindNamed(name);
  Vector2 at;
  if (!go || ScreenPress(go, &at) != PressLands::Yes) return false;
  TapScreen(at);
  return true;
}

// Presses without asking whether a player could: a button is clicked directly, even when covered
// or hidden, and anything else gets a pointer at its world position. PressOnScreen is the form
// that respects what lies in front.
bool GamePlayRuntime::Press(const std::string& name) {
  GameObject* go = FindNamed(name);
  if (!go) return false;
  if (auto* b = go->GetComponent<Button>()) {
    b->Click();
    Step(1);
    return true;
  }
  Vector2 p = go->transform().position().xy();
  PointerDown(p);
  Step(1);
  PointerUp(p);
  Step(1);
  return true;
}

// Returns the name that became usable first, or an empty string when the time runs out. If several
// are ready in the same update the earlier in the list wins. An object without a Button needs only
// to be active.
std::string GamePlayRuntime::WaitUntilShown(const std::vector<std::string>& names, float maxSeconds) {
  std::string shown;
  auto find = [&] {
    for (const auto& n : names) {
      GameObject* go = FindNamed(n);
      Button* b = go ? go->GetComponent<Button>() : nullptr;
      if (go && go->activeInHierarchy() && (!b || b->IsInteractable())) {
        shown = n;
        return true;
      }
    }
    return false;
  };
  return AdvanceUntil(find, maxSeconds) ? shown : std::string();
}

// Makes at most one press towards starting a level. True means that something was pressed, which
// may have been the close button of the prompt, so a caller may have to call again. False means
// that nothing could be pressed yet.
bool GamePlayRuntime::PressPlayOnHome() {
  Scene& scene = SceneManager::GetActiveScene();
  if (scene.name != SceneName::kHomeScreen) return false;
  SceneTransition* fade = SceneTransition::Instance.get();
  // The cover takes every press while it is up, also after the scene change itself has finished.
  if (fade && (fade->isTransitioning() || fade->isCovering())) return false;
  // Pressed as a player's finger would, through the hit test: a prompt over the home screen (the
  // rating prompt) is closed first, as a player closes it.
  for (const char* name : {"StartPlayButton", "PlayButton", "RateusCloseButton"}) {
    GameObject* go = FindNamed(name);
    Button* b = go ? go->GetComponent<Button>() : nullptr;
    if (!b || !go->activeInHierarchy() || !b->IsInteractable()) continue;
    Vector2 at;
    switch (ScreenPress(go, &at)) {
      case PressLands::Yes:
        TapScreen(at);
        return true;
      case PressLands::No:
        // Something lies over this button, so the next name gets its turn; that is how the
        // prompt's close button is reached when the prompt covers the play buttons.
        continue;
      case PressLands::NotScreenUi:
        b->Click();
        Step(1);
        return true;
    }
  }
  return false;
}

bool GamePlayRuntime::PressWhenShown(const std::vector<std::string>& names, float maxSeconds) {
  // A button of the screen UI is pressed as a player presses it: once a press at its centre would
  // reach it and it has come to rest (a panel popping in moves its buttons: a press that starts on
  // one and ends beside it is no click); anything else as Press does.
  std::string shown;
  std::optional<Vector2> shownAt;  // where to press it, for screen UI
  // The place where each name was seen at the previous check, in the order of names; empty means
  // not seen or not reachable then.
  std::vector<std::optional<Vector2>> last(names.size());
  auto ready = [&] {
    for (size_t i = 0; i < names.size(); ++i) {
      const auto& n = names[i];
      GameObject* go = FindNamed(n);
      Button* b = go ? go->GetComponent<Button>() : nullptr;
      if (!go || !go->activeInHierarchy() || (b && !b->IsInteractable())) {
        // A button that was hidden or disabled starts over, so its old position cannot count as
        // rest when it comes back.
        last[i].reset();
        continue;
      }
      Vector2 at;
      PressLands lands = b ? ScreenPress(go, &at) : PressLands::NotScreenUi;
      if (lands == PressLands::No) {
        last[i].reset();
        continue;
      }
      if (lands == PressLands::Yes) {
        // Rest needs two checks in a row less than half a pixel apart. A button seen for the first
        // time is therefore never pressed at once; at least one update passes.
        bool still = last[i] && Vector2::Distance(*last[i], at) < 0.5f;
        last[i] = at;
        if (!still) continue;
        shownAt = at;
      }
      shown = n;
      return true;
    }
    return false;
  };
  if (!AdvanceUntil(ready, maxSeconds)) return false;  // the last check held: nothing moved since
  // No screen position was noted, so the object is not screen UI and goes through Press by its
  // name.
  if (!shownAt) return Press(shown);
  TapScreen(*shownAt);
  return true;
}

// Read from the adopted root and not through DragAndDropObject::Current, so it belongs to the
// level whose frames are listed here. Null when there is no level.
const LevelModel* GamePlayRuntime::LiveModel() const {
  DragAndDropObject* reg = root_ ? root_->GetComponent<DragAndDropObject>() : nullptr;
  return reg ? reg->model() : nullptr;
}

// Writes the board as it stands into a new level template. Frames that are gone are left out, so
// positions in the template can differ from runtime indices; frameIndex and bucketIndex lead back.
// With frame 1 gone, frames 0 and 2 give frameIndex 0, 2.
GamePlayRuntime::BoardSnapshot GamePlayRuntime::Snapshot() const {
  BoardSnapshot out;
  if (!root_) {
    out.error = "no level on the board";
    return out;
  }
  // Only what the board model reads: each item's kind and whether a rope holds it in place. Matched
  // items still shrinking away are no longer on the board.
  auto item = [](const ItemReferance* ir) -> std::optional<ItemDef> {
    if (!ir || ir->matched) return std::nullopt;
    ItemDef d;
    d.sprite = ir->IdentityName();
    d.isRopeLock = ir->isRopeLock;
    return d;
  };
  LevelTemplate level;
  level.file = "current-board";
  DragAndDropObject* reg = DragAndDropObject::Current();
  auto listed = [reg](FrameMatch3* f) {
    // Without a register there is nothing to check against, so every living frame is taken.
    if (!reg) return true;
    for (auto& r : reg->FrameList)
      if (r.get() == f) return true;
    return false;
  };
  for (size_t i = 0; i < frames_.size(); ++i) {
    FrameMatch3* f = frames_[i].get();
    if (!f || !listed(f)) continue;  // a falling frame that left at its match, still shrinking away
    FrameDef fd;
    fd.name = f->gameObject().name;
    fd.position = f->transform().position().xy();
    FrameItemList* st = f->frameItemList.get();
    fd.hasStack = st != nullptr;
    // The specials as they stand: the matches a chain lock still needs, the curtain as it is now
    // (open for good once few items are left), a frame that leaves when emptied.
    fd.isFrameBlocked = f->isFrameBlocked && f->lockedCount > 0;
    // A count left over on a frame that is no longer blocked is written as 0, so flag and count
    // agree.
    fd.lockedCount = fd.isFrameBlocked ? f->lockedCount : 0;
    fd.isFrameCurtain = f->isFrameCurtain && !(reg && reg->isAllCurtainOpen);
    fd.isDefaultCurtainClose = fd.isFrameCurtain && !f->isCurtainOpen;
    fd.isFrameDistroy = f->isFrameDistroy;
    if (st) {
      std::array<std::optional<ItemDef>, 3> front;
      // The front row is read from the slots, because dragging changes what lies there.
      for (int c = 0; c < 3; ++c) {
        ItemDropSlot* sl = f->slot(c);
        front[c] = item(sl ? sl->item.get() : nullptr);
      }
      // The front row is always the first layer. With itemStackLayerIndex 1 and four layers in the
      // stack, layers 2 and 3 follow it; a negative index is treated as 0.
      fd.layers.push_back(front);
      // The layers behind the front row; the current layer is the front row itself.
      for (size_t l = static_cast<size_t>(std::max(0, st->itemStackLayerIndex)) + 1; l < st->itemStack.size();
           ++l) {
        // Three places in every row: a shorter layer leaves the rest empty, and entries after the
        // third are not read.
        std::array<std::optional<ItemDef>, 3> row;
        const auto& entries = st->itemStack[l].item;
        for (size_t c = 0; c < 3 && c < entries.size(); ++c) row[c] = item(entries[c].get());
        fd.layers.push_back(row);
      }
    }
    level.frames.push_back(std::move(fd));
    out.frameIndex.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < buckets_.size(); ++i) {
    ItemBucket* b = buckets_[i].get();
    if (!b) continue;
    BucketDef bd;
    bd.name = b->gameObject().name;
    bd.position = b->transform().position().xy();
    if (b->bucketItemsList)
      for (auto& r : b->bucketItemsList->bucketItems)
        if (auto d = item(r.get())) bd.items.push_back(*d);  // top first
    level.buckets.push_back(std::move(bd));
    out.bucketIndex.push_back(static_cast<int>(i));
  }
  out.level = std::move(level);
  return out;
}

// Describes the running game as JSON. Missing single objects appear as null or false, but the
// blocks that come from the GameManager, such as timer, combo and panels, are absent when there is
// no manager, so a reader has to test for the key.
Json GamePlayRuntime::State() const {
  Json s = Json::object();
  DragAndDropObject* reg = DragAndDropObject::Current();
  GameManager* gm = GameManager::Current();
  Json frames = Json::array();
  for (size_t i = 0; i < frames_.size(); ++i) {
    FrameMatch3* f = frames_[i].get();
    Json fj = Json::object();
    fj["index"] = i;
    if (!f) {
      // A destroyed frame keeps its entry, so the position in the array stays equal to the index
      // the drag methods take.
      fj["alive"] = false;
      frames.push_back(fj);
      continue;
    }
    fj["alive"] = true;
    fj["name"] = f->gameObject().name;
    fj["position"] = Vec(f->transform().position());
    // A living frame can be missing from the register's list, as when it shrinks away after its
    // match; alive and inFrameList are therefore reported separately.
    bool listed = false;
    if (reg)
      for (auto& r : reg->FrameList) listed = listed || r.get() == f;
    fj["inFrameList"] = listed;
    fj["isFrameBlocked"] = f->isFrameBlocked;
    fj["lockedCount"] = f->lockedCount;
    fj["isFrameCurtain"] = f->isFrameCurtain;
    fj["isCurtainOpen"] = f->isCurtainOpen;
    fj["isMoveHorizontal"] = f->isMoveHorizontal;
    fj["isMoveVertical"] = f->isMoveVertical;
    fj["isFrameDistroy"] = f->isFrameDistroy;
    Json slots = Json::array();
    for (int c = 0; c < 3; ++c) {
      ItemDropSlot* sl = f->slot(c);
      Json sj = Json::object();
      sj["item"] = sl ? ItemJson(sl->item.get()) : Json(nullptr);
      // The slot's own flag, reported beside the item and not worked out from it, so a
      // disagreement between the two can be seen.
      sj["available"] = sl && sl->isSlotEmpty;
      sj["slotIndex"] = sl ? sl->slotIndex : -1;
      if (sl && sl->item && sl->item->dragAndDrop) sj["locked"] = sl->item->dragAndDrop->isLocked;
      slots.push_back(sj);
    }
    fj["slots"] = slots;
    if (FrameItemList* st = f->frameItemList.get()) {
      fj["layerIndex"] = st->itemStackLayerIndex;
      Json layers = Json::array();
      for (auto& l : st->itemStack) {
        Json lj = Json::array();
        // An empty place is written as null and not skipped, so the position in the list remains
        // the column.
        for (auto& e : l.item) lj.push_back(ItemJson(e.get()));
        layers.push_back(lj);
      }
      fj["layers"] = layers;
    } else {
      // Null marks a frame that has no stack at all, unlike an empty list of layers.
      fj["layerIndex"] = nullptr;
      fj["layers"] = nullptr;
    }
    frames.push_back(fj);
  }
  s["frames"] = frames;
  Json buckets = Json::array();
  for (size_t i = 0; i < buckets_.size(); ++i) {
    ItemBucket* b = buckets_[i].get();
    Json bj = Json::object();
    bj["index"] = i;
    if (!b) {
      bj["alive"] = false;
      buckets.push_back(bj);
      continue;
    }
    bj["alive"] = true;
    bj["name"] = b->gameObject().name;
    bj["position"] = Vec(b->transform().position());
    bj["count"] = b->Count();
    // Only living items are listed; a destroyed one leaves no null here, unlike in the layers of a
    // frame.
    Json items = Json::array();
    if (b->bucketItemsList)
      for (auto& r : b->bucketItemsList->bucketItems)
        if (r) items.push_back(ItemJson(r.get()));
    bj["items"] = items;
    bj["counterText"] = b->itemCountText ? Json(b->itemCountText->text) : Json(nullptr);
    bj["closed"] = b->box_1_close && b->box_1_close->activeSelf();
    buckets.push_back(bj);
  }
  s["buckets"] = buckets;
  s["liveItems"] = LiveItemCount();
  // Counts destroyed entries too, so the difference from liveItems is the number of items that are
  // gone.
  s["listedItems"] = gm ? static_cast<int>(gm->GoodsItemsObject.size()) : 0;
  s["won"] = Won();
  s["result"] = gm ? gm->result->Outcome() : std::string();
  s["isStopDrag"] = InputLock::Held();
  s["inputLock"] = InputLock::Holders();
  s["isDragging"] = reg && reg->isDragging;
  s["dropTargetSlots"] = reg ? static_cast<int>(reg->DropTarget.size()) : 0;
  if (gm) {
    auto text = [](const Ref<Text>& t) { return t ? Json(t->text) : Json(nullptr); };
    // Asks for the whole hierarchy: a panel that is active itself but lies under a hidden parent
    // is reported as not shown.
    auto shown = [](const Ref<GameObject>& g) { return g && g->activeInHierarchy(); };
    s["timer"] = {{"currentTime", gm->clock->currentTime},
                  {"levelPlayTime", gm->clock->levelPlayTime},
                  {"startTimer", gm->startTimer},
                  {"text", text(gm->clock->timeText)},
                  {"minutes", gm->clock->minutes},
                  {"seconds", gm->clock->seconds},
                  {"isTimerTutorial", gm->clock->isTimerTutorial}};
    s["combo"] = {
        {"isCombo", gm->combo->isCombo},
        {"comboCount", gm->combo->comboCount},
        {"comboTime", gm->combo->comboTime},
        {"comboCompleteTime", gm->combo->comboCompleteTime},
        {"fill", gm->combo->comboSliderFill ? Json(gm->combo->comboSliderFill->fillAmount) : Json(nullptr)},
        {"text", text(gm->combo->comboSliderText)}};
    s["coins"] = gm->coins->Earned();
    s["coinText"] = text(gm->coins->LevelcoinText);
    s["progress"] = text(gm->coutText);
    s["totalItems"] = gm->totalItems;
    s["levelText"] = text(gm->levelText);
    std::string timerState;
    if (gm->clock->levelTimeMain)
      if (auto* anim = gm->clock->levelTimeMain->GetComponent<Animator>())
        timerState = anim->GetCurrentStateName();
    s["alerts"] = {{"isTimeAlert", gm->clock->isTimeAlert},
                   {"isRedTimeAlert", gm->clock->isRedTimeAlert},
                   {"redBorderShown", shown(gm->clock->timeAlert)},
                   {"timerAnimation", timerState},
                   {"alertSounds", gm->clock->alertSoundCount}};
    s["panels"] = {{"levelFailedMain", shown(gm->result->levelFailedMain)},
                   {"levelComplatePanel", shown(gm->result->levelComplatePanel)},
                   {"levelComplatePanelVariant", shown(gm->result->levelComplatePanelVariant)},
                   {"addTimer", shown(gm->clock->addTimer)},
                   {"completeVariant", gm->result->completeVariant},
                   {"pausePanel", shown(gm->pause->pausePanel)},
                   {"levelQuitPanel", shown(gm->pause->levelQuitPanel)}};
    // What the pause panel's switches show (true: on), whether or not the panel is up.
    auto pictureOn = [](const Ref<Image>& img, const SpritePtr& on) { return img && img->sprite == on; };
    // Taken from the picture each switch shows, not from the stored setting; a missing image
    // counts as off.
    s["panels"]["switches"] = {{"music", pictureOn(gm->pause->music_img, gm->pause->musicOn)},
                               {"sound", pictureOn(gm->pause->sound_img, gm->pause->soundOn)},
                               {"vibration", pictureOn(gm->pause->vibration_img, gm->pause->vibrationOn)}};
    if (auto* failed = gm->result->levelFailedMain
                           ? gm->result->levelFailedMain->GetComponent<LevelFailedPanel>()
                           : nullptr) {
      s["panels"]["levelContinuePanel"] = shown(failed->levelContinuePanel);
      s["panels"]["levelFailedPanel"] = shown(failed->levelFailedPanel);
      s["panels"]["revivePrice"] = failed->levelRevivePrice;
    }
    for (GameObject* root :
         {gm->result->levelComplatePanel.get(), gm->result->levelComplatePanelVariant.get()}) {
      auto* complete = root ? root->GetComponent<LevelCompletePanel>() : nullptr;
      // Only a complete panel that is on screen is described. Both write the same keys, so the
      // variant, which comes second, would win if both were up.
      if (!complete || !root->activeInHierarchy()) continue;
      s["panels"]["completeOffer"] =
          complete->RewordMultiplierCoinText ? complete->RewordMultiplierCoinText->text : "";
      s["panels"]["completeCredited"] = complete->creditedCoins;
    }
    // Only the exit service of type SceneExitRequests remembers a request; with any other, or
    // none, the cast gives null and the text is empty.
    auto* exit = dynamic_cast<SceneExitRequests*>(Service<SceneExit>::Get());
    s["sceneRequested"] = exit ? exit->requested : std::string();
    s["failReason"] = gm->result->lastFailFlag;
    s["sessionSeconds"] = gm->GamePlaySession;
  }
  // These lists hold only the frames concerned, so each entry carries its frame index: locks on
  // frames 0 and 3 give two entries, marked 0 and 3.
  Json locks = Json::array(), curtains = Json::array();
  for (size_t i = 0; i < frames_.size(); ++i) {
    FrameMatch3* f = frames_[i].get();
    if (!f) continue;
    // A frame with a lock overlay stays listed after it opens, with locked false, so the opening
    // itself can be followed.
    if (f->lockedFrame || f->isFrameBlocked)
      locks.push_back(
          {{"frame", i},
           {"locked", f->isFrameBlocked},
           {"count", f->lockedCount},
           {"badge", f->lockedMatchCountText ? Json(f->lockedMatchCountText->text) : Json(nullptr)},
           {"overlayShown", f->lockedFrame && f->lockedFrame->activeSelf()}});
    if (f->isFrameCurtain)
      curtains.push_back(
          {{"frame", i},
           {"open", f->isCurtainOpen},
           {"animation",
            f->FrameCurtainAnimator ? Json(f->FrameCurtainAnimator->GetCurrentStateName()) : Json(nullptr)}});
  }
  s["locks"] = locks;
  s["curtains"] = curtains;
  s["allCurtainsOpen"] = reg && reg->isAllCurtainOpen;
  return s;
}

}  // namespace sw
