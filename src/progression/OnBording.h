#pragma once
// The onboarding tutorial of the first levels: the screen dims except for the shelves and goods, a
// message shows, and a hand drags the one movable item from the first frame to slot 1 of the second.
// The first match frees every item and takes the hand away; winning the level takes the overlay away.
//
// The hand plays "handmovestart" (press) and "handmoveend" (release); OnBordingAnimation on it relays
// their ends back here, which moves the hand and loops it. When the player moves the guided item
// somewhere else the hand starts over from where the item now stands.
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/SceneContext.h"
#include "play/LevelFlow.h"

namespace sw {

class LocalizedTextView;

class DragAndDrop;
class ItemDropSlot;
class Renderer;
class Text;

// A transparency group for world drawables: every sprite renderer and world text under the object
// shows at its own alpha times `alpha`.
class WorldFadeGroup : public Component {
 public:
  float alpha = 1;
  void LateUpdate() override { Apply(); }
  void Apply();

 private:
  std::unordered_map<const Object*, float> base_;  // each drawable's own alpha, taken when first seen
};

class OnBording : public LevelTutorial {
 public:
  // The tutorial of the scene on screen, from its context (the driver, the demo, tests).
  static OnBording* Current() { return SceneContext::Of<OnBording>(SceneContext::Active()); }
  // Provides the tutorial in its scene's context, under its own type, the level's view of it and
  // the board's.
  static void Provide(SceneContext* context, OnBording* tutorial);
  // The keyed line of an onboarding level (by Progress): the drag, the layer behind, the clock.
  static const char* MessageKey(int progress);

  // Scene template.
  std::function<GameObject*()> HandObject;  // makes the hand (animation states as above)
  Ref<GameObject> blackOverlay;             // the dimming layer (a world picture over the whole view)
  Ref<WorldFadeGroup> msgObject;            // the message group
  Ref<LocalizedTextView> msgText;           // its line, set for what each onboarding level teaches
  // Screen pieces drawn over the world (the booster bar): dimmed with the board while the overlay is up.
  std::vector<Ref<GameObject>> hudToDim;
  static constexpr float kDimmedHudAlpha = 0.15f;

  Vector3 ToPosition;    // where the hand starts: the slot of the item to drag
  Vector3 FromPosition;  // where the hand ends: the target slot
  int moveIndex = 0;     // guidance steps run in this level
  Ref<GameObject> handObject;

  bool isTutorialActive = false;  // the overlay is up
  int callLevel1Count = 0;        // CallLevel1 calls (one after each onboarding match)

  static constexpr int kFrameOrder = 101;  // frames above the overlay...
  static constexpr int kItemOrder = 102;   // ...and their items above them
  static constexpr int kOverlayOrder = 100;
  static constexpr int kHandOrder = 120;
  static constexpr float kOverlayAlpha = 0.95f;

  void OnDestroy() override;
  void Update() override;

  void LevelTutorialsEnable() override;
  void CallLevel1() override;
  void LevelTutorialsDisable() override;
  void RestartMoves() override { moveIndex = 0; }

  // The hand's animation ends (through OnBordingAnimation).
  void MoveHandObject();
  void RestartHandObject();
  // A press on the dimmed screen (the overlay's press trigger): while the hand shows the move and
  // the guided item is not held, the hand shows it again from the start at once.
  void PointOutMove();

  // The item the hand guides and the slot it should go to (none outside the first step).
  DragAndDrop* guidedItem() const { return guided_.get(); }
  ItemDropSlot* targetSlot() const { return target_.get(); }

 private:
  void GuidanceStep();  // the step run at the start and after each match
  void OnBordingCall();
  void PlaceHand();
  void RemoveHand(float fade);
  void StartHandLoop();
  void SetOverlayAlpha(float a);
  void RaiseBoard();
  void RestoreBoard();
  void LockEveryItem(bool locked);
  void DimHud(bool dim);
  static float Progress();

  Ref<DragAndDrop> guided_;
  Ref<ItemDropSlot> target_;
  Ref<GameObject> guidedFrom_;  // the slot the guided item stood in when the hand was placed
  bool guidedHeld_ = false;
  bool raised_ = false;  // the board is drawn above the overlay
  // Draw orders the board had before the tutorial raised it.
  std::vector<std::pair<Ref<Renderer>, int>> savedOrders_;
};

// Sits on the hand: the end of "handmovestart" calls StartMove, the end of "handmoveend" calls
// RestartAnimation.
class OnBordingAnimation : public Component {
 public:
  Ref<OnBording> tutorial;  // the tutorial that made the hand
  void StartMove() {
    if (OnBording* ob = tutorial.get()) ob->MoveHandObject();
  }
  void RestartAnimation() {
    if (OnBording* ob = tutorial.get()) ob->RestartHandObject();
  }
};

}  // namespace sw
