#pragma once
// The drag controller of one item: pick-up on press, follow while held, drop-target search on
// release, glide into the chosen slot or back, and landing through the board registry.
#include <functional>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace sw {

class Camera;
class ItemDropSlot;
class ItemReferance;
class DragAndDropObject;

enum class WhatOnRelease { BackToPosition = 0, StayOnCurrentPosition = 1, DestroySelf = 2 };

// Where one item is in its press-drag-drop cycle. Only an idle item takes a press; only a held one
// (pressed or dragging) is released; a glide ends in idle.
//   idle -> pressed (press accepted) -> dragging (the finger moves it, from the next update)
//   pressed/dragging -> gliding (released over a target) | returning (released elsewhere, or the
//   hold was cancelled) | idle (released where it stays)
//   gliding/returning -> idle (arrived, or the board ended the glide)
enum class PointerState { Idle, Pressed, Dragging, Gliding, Returning };
const char* PointerStateName(PointerState s);

// Bounds for the held item, around Boundry.
class ObjectClamp : public Component {
 public:
  Ref<GameObject> Boundry;
  float xRange = 0, yRange = 0;
  float x_min = 0, x_Max = 0, y_min = 0, y_Max = 0;
  void Start() override;  // computes the bounds from Boundry
};

class DragAndDrop : public Component {
 public:
  using Event = std::vector<std::function<void(DragAndDrop*)>>;

  Vector3 StartPosition, StartScale{1, 1, 1};
  float StartRotation = 0;
  Vector3 EndPosition, EndScale{1, 1, 1};
  float EndRotation = 0;
  float startPoxX = 0, startPoxY = 0;  // constant offset subtracted from the follow point (template)
  Vector3 DropTarget;                  // single-point mode target (unused by the board)
  std::vector<Ref<ItemDropSlot>> DropTargets;
  Ref<Camera> mainCamera;
  bool disableDragAndDrop = false;
  int checkFrom = -1;  // 1 candidate list, 0 single point, -1 none
  Ref<GameObject> itemPlacedSlot;
  Ref<GameObject> itemDraggedSlot;
  bool isShowOnFrame = false;
  int currentSlotIndex = -1;
  bool isLocked = false;
  bool isRopeLocked = false;
  Vector3 DropScale{1, 1, 1};                                   // template
  Vector3 DropRotation;                                         // degrees (template)
  float FollowSmoothness = 50;                                  // template
  float DropRadius = 0.4f;                                      // template
  WhatOnRelease whatOnRelease = WhatOnRelease::BackToPosition;  // template
  float speed = 0;               // fraction of the remaining glide per update (template, must be above 0)
  Ref<ObjectClamp> objectClamp;  // template
  Vector2 Offset;
  Vector3 nPosition;

  Event onStartDrag, onDraging, onDrop, onDropEnd, onDropFailed;

  // Notes the camera and fills the item's references; creates the rope overlay of a rope-locked item.
  void Awake() override;
  // Pop-in and connection of the drag events to the board registry above.
  void Start() override;
  // Glide, then the follow point of a held item.
  void Update() override;
  // Follow move of a held item, after every update.
  void LateUpdate() override;
  void OnMouseDown() override;  // pick-up
  void OnMouseUp() override;    // release

  // Candidate slots for the next release (mode 1).
  void SetDropTarget(const std::vector<Ref<ItemDropSlot>>& slots);
  // Single drop point (mode 0).
  void SetDropTarget(Vector3 point);
  // Cancels a hold and glides back to the pick-up point.
  void StopMoving();
  // The board has landed the item itself (a shuffle lands a gliding item at once): the glide ends.
  void EndGlide();
  PointerState pointerState() const { return state_; }
  bool Held() const { return state_ == PointerState::Pressed || state_ == PointerState::Dragging; }
  bool Moving() const { return state_ == PointerState::Gliding || state_ == PointerState::Returning; }
  // Pop-in: from scale 0 to (1, 1.1, 1), then the squash.
  void DoAnimation();
  // Squash of a pick-up or a pop-in.
  void SquashTween();
  // Stops the running pop-in or squash (a matched item shrinks instead).
  void KillScaleTween();
  void Disable() { disableDragAndDrop = true; }
  void Enable() { disableDragAndDrop = false; }

  // Press and release, as the input layer delivers them (also used by tools).
  void PickUp();
  void Release();

  ItemReferance* item() const;

 private:
  void Raise(Event& e);
  void ConnectRegistry();  // the four drag events to the registry above, once
  // Glides to this end state (into the drop slot, or back); ignored while one runs.
  void Glide(PointerState to, Vector3 endPosition, Vector3 endScale, float endRotation);
  void Enter(PointerState s);
  PointerState state_ = PointerState::Idle;
  bool connected_ = false;
  TweenHandle scaleTween_;
  Vector2 PointerScreen() const;
};

}  // namespace sw
