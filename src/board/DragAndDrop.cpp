/*
 * Moves one board item under the finger and decides where it lands. PickUp records the start pose
 * and the grab offset, Update turns the pointer into a follow point, LateUpdate eases the item
 * towards it, and Release looks for a target and starts a glide that Update carries to its end.
 * The PointerState decides which of these steps act. Items share the registry's isDragging and
 * dropTargetSlot, which hold back a second pick-up, and the registry learns of each phase through
 * the event lists.
 */
#include "board/DragAndDrop.h"

#include <exception>

#include "board/BoardFeedback.h"
#include "board/BoardLevel.h"
#include "board/DragAndDropObject.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/SafeCall.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {
namespace {
// A registry among the item's parents wins over the one in the scene's context. The result can be
// null, and callers then work without one.
DragAndDropObject* RegistryOf(const Component* c) {
  if (auto* r = c->gameObject().GetComponentInParent<DragAndDropObject>()) return r;
  return SceneContext::Near<DragAndDropObject>(*c);
}

float Distance2D(Vector3 a, Vector3 b) { return Vector2::Distance(a.xy(), b.xy()); }
constexpr float kDragStart = 0.01f;  // world units the finger moves before a press is a drag
}  // namespace

// The limits are read once: a centre at x 1 with xRange 2 gives -1 to 3, and moving Boundry later
// does not shift them. Without Boundry they lie around the origin.
void ObjectClamp::Start() {
  Vector3 c = Boundry ? Boundry->transform().position() : Vector3{};
  x_min = c.x - xRange;
  x_Max = c.x + xRange;
  y_min = c.y - yRange;
  y_Max = c.y + yRange;
}

const char* PointerStateName(PointerState s) {
  switch (s) {
    case PointerState::Idle:
      return "idle";
    case PointerState::Pressed:
      return "pressed";
    case PointerState::Dragging:
      return "dragging";
    case PointerState::Gliding:
      return "gliding";
    case PointerState::Returning:
      return "returning";
  }
  return "?";
}

void DragAndDrop::Enter(PointerState s) { state_ = s; }

ItemReferance* DragAndDrop::item() const { return GetComponent<ItemReferance>(); }

void DragAndDrop::Awake() {
  mainCamera = Camera::main();
  auto* ir = GetComponent<ItemReferance>();
  if (!ir) return;
  ir->dragAndDrop = this;
  ir->spriteRenderer = GetComponent<SpriteRenderer>();
  ir->itemCollider = GetComponent<BoxCollider2D>();
  if (ir->isHiddenItem) ir->spriteMask = gameObject().GetComponentInChildren<SpriteMask>(true);
  if (ir->isRopeLock) {
    // Set before the template is looked up, so the item stays locked even when there is no rope to
    // show.
    isRopeLocked = true;
    BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
    if (gm && gm->RopeLock) {
      GameObject* rope = gm->RopeLock(&transform());
      if (rope) ir->objectRopeLock = rope->GetComponentInChildren<ObjectLockWithRope>(true);
    }
  }
}

void DragAndDrop::Start() {
  DoAnimation();
  ConnectRegistry();
}

// Called from Start and from PickUp, whichever comes first; the flag keeps the registry from being
// told of each event twice.
void DragAndDrop::ConnectRegistry() {
  if (connected_) return;
  connected_ = true;
  DragAndDropObject* reg = RegistryOf(this);
  if (!reg) return;
  Ref<DragAndDropObject> r = reg;
  onStartDrag.push_back([r](DragAndDrop* d) {
    if (r) r->OnDragStart(d);
  });
  onDrop.push_back([r](DragAndDrop* d) {
    if (r) r->OnDrop(d);
  });
  onDropEnd.push_back([r](DragAndDrop* d) {
    if (r) r->OnDropEnd(d);
  });
  onDropFailed.push_back([r](DragAndDrop* d) {
    if (r) r->OnDropFailed(d);
  });
}

void DragAndDrop::Raise(Event& e) {
  auto listeners = e;  // a listener may add or remove listeners
  Ref<DragAndDrop> self = this;
  for (auto& f : listeners) {
    // A listener may destroy this item; the remaining ones are then skipped, since they would be
    // handed a dead object.
    if (!self) return;
    SafeCall([&] { return "drag event of '" + gameObject().name + "'"; }, f, this);
  }
}

Vector2 DragAndDrop::PointerScreen() const {
  if (Input::touchCount() > 0) return Input::GetTouch(0).position;
  return Input::mousePosition();
}

void DragAndDrop::Update() {
  // Glide.
  if (Moving()) {
    bool intoSlot = state_ == PointerState::Gliding;
    GameObject* dest = intoSlot ? itemDraggedSlot.get() : itemPlacedSlot.get();
    // The slot's position is read anew on each update, so the item also reaches a slot that moves
    // meanwhile. EndPosition serves only when there is no slot.
    Vector3 target = dest ? dest->transform().position() : EndPosition;
    float threshold = intoSlot ? 0.075f : 0.0075f;
    Transform& t = transform();
    Vector3 pos = t.position();
    if (Vector3::Distance(pos, target) > threshold) {
      // The step is a share of the remaining way per update. With speed 0.5 and 1 unit to go, 0.5,
      // 0.25, 0.125 and 0.0625 remain, so a glide into a slot is close enough after four steps,
      // while a return, with its 0.0075 limit, needs eight.
      float f = Mathf::Clamp01(speed);
      t.SetPosition(pos + (target - pos) * f);
      t.SetLocalScale(Vector3::Lerp(t.localScale(), EndScale, f));
      t.SetRotation(Mathf::LerpUnclamped(t.rotation(), EndRotation, f));
    } else {
      t.SetPosition(target);
      t.SetLocalScale(EndScale);
      t.SetRotation(EndRotation);
      // Idle comes before the event, so a listener sees an item at rest and may move it again.
      Enter(PointerState::Idle);
      Raise(onDropEnd);
      if (!IsAlive()) return;
    }
  }
  // Follow point of a held item.
  if (Held()) {
    if (Input::touchCount() > 1) {
      Release();
      return;
    }
    Camera* cam = mainCamera ? mainCamera.get() : Camera::main();
    Vector2 screen = Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2{};
    Vector3 w = cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vector3{screen.x, screen.y, 0};
    // Keeps the grabbed spot under the finger: an item at x 1 pressed at 1.2 has an Offset of 0.2,
    // so with startPoxX at 0 a finger at 1.7 puts it at 1.5.
    nPosition = {w.x - Offset.x - startPoxX, w.y - Offset.y - startPoxY, 0};
    // Dragging once the finger has taken the item away from where it was pressed.
    if (state_ == PointerState::Pressed && Distance2D(nPosition, StartPosition) > kDragStart)
      Enter(PointerState::Dragging);
    Raise(onDraging);
  }
}

void DragAndDrop::LateUpdate() {
  if (!Held()) return;
  Transform& t = transform();
  Vector3 pos = t.position();
  // The clamp to 1 keeps a slow frame from carrying the item past the follow point; 0.02 seconds
  // at a smoothness of 15 covers 0.3 of the gap.
  float factor = Mathf::Clamp01(Time::smoothDeltaTime * FollowSmoothness);
  Vector3 next = pos + (nPosition - pos) * factor;
  if (objectClamp) {
    next.x = Mathf::Clamp(next.x, objectClamp->x_min, objectClamp->x_Max);
    next.y = Mathf::Clamp(next.y, objectClamp->y_min, objectClamp->y_Max);
    next.z = pos.z;
  }
  t.SetPosition(next);
}

void DragAndDrop::OnMouseDown() { PickUp(); }
void DragAndDrop::OnMouseUp() { Release(); }

void DragAndDrop::PickUp() {
  if (isRopeLocked) {
    BoardFeedback::Play("objectTap");
    if (auto* ir = item(); ir && ir->objectRopeLock) ir->objectRopeLock->RopeLockTap();
    return;
  }
  DragAndDropObject* reg = RegistryOf(this);
  // Refuses a press while the registry has an item dragged or a drop target set, so two items
  // cannot compete for one slot.
  if (state_ != PointerState::Idle || isLocked || (reg && (reg->isDragging || reg->dropTargetSlot)) ||
      InputLock::Held() || disableDragAndDrop)
    return;
  // A press can reach an item shown in the last update before its Start has run.
  ConnectRegistry();
  Camera* cam = mainCamera ? mainCamera.get() : Camera::main();
  Vector2 screen = PointerScreen();
  Vector3 w = cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vector3{screen.x, screen.y, 0};
  Transform& t = transform();
  Offset = {w.x - t.position().x, w.y - t.position().y};
  Enter(PointerState::Pressed);
  nPosition = {t.position().x, t.position().y, 0};
  if (reg) reg->isDragging = true;
  StartPosition = t.position();
  StartRotation = t.rotation();
  StartScale = t.localScale();
  Raise(onStartDrag);
}

void DragAndDrop::Release() {
  // Only a held item is released: a press that was refused must not run the drop search.
  if (!Held()) return;
  DragAndDropObject* reg = RegistryOf(this);
  if (isLocked || isRopeLocked || (reg && reg->dropTargetSlot) || InputLock::Held() || disableDragAndDrop)
    return;

  Ref<ItemDropSlot> target;
  bool pointTarget = false;
  if (checkFrom == 1) {
    GameObject* placed = itemPlacedSlot.get();
    Transform* placedParent = placed ? placed->transform().parent() : nullptr;
    for (auto& ref : DropTargets) {
      ItemDropSlot* s = ref.get();
      if (!s) continue;
      // Measured from the follow point, not from the item, which lags behind the finger. The first
      // listed slot within the radius decides, even if a later one is nearer. It yields no target
      // when it shares the placed slot's parent at 0.45 or more, or has the current slotIndex.
      float d = Distance2D(s->transform().position(), nPosition);
      if (d > DropRadius) continue;
      // The walk ends at the first slot within the radius, whatever follows.
      if (d >= 0.45f && placedParent && s->transform().parent() == placedParent) {
      } else if (s->slotIndex == currentSlotIndex) {
      } else if (s->isSlotEmpty) {
        Debug::LogVerbose("Empty Slot...");
        target = s;
      } else {
        // A full slot stands for its whole shelf: the item goes to that shelf's first empty slot,
        // counted from 0. If there is none, target stays empty and the release counts as a miss.
        Debug::LogVerbose("Not Empty Slot...");
        if (FrameMatch3* f = s->frame())
          for (int c = 0; c < kFrameSlots; ++c)
            if (ItemDropSlot* other = f->slot(c); other && other->isSlotEmpty) {
              target = other;
              break;
            }
      }
      break;
    }
    if (target) {
      if (reg) reg->dropTargetSlot = target;
      currentSlotIndex = target->slotIndex;
      itemDraggedSlot = &target->gameObject();
    }
  } else if (checkFrom == 0) {
    pointTarget = Distance2D(transform().position(), DropTarget) <= DropRadius;
    if (pointTarget) itemDraggedSlot.reset();  // the glide ends on the point itself
  }

  if (target || pointTarget) {
    Vector3 to = target ? target->transform().position() : DropTarget;
    StartPosition = to;
    StartRotation = DropRotation.z;
    StartScale = DropScale;
    // The glide starts before the event, so onDrop listeners find the item already Gliding.
    Glide(PointerState::Gliding, to, DropScale, DropRotation.z);
    Raise(onDrop);
  } else {
    switch (whatOnRelease) {
      case WhatOnRelease::BackToPosition:
        Glide(PointerState::Returning, StartPosition, StartScale, StartRotation);
        Raise(onDropFailed);
        break;
      case WhatOnRelease::StayOnCurrentPosition:
        EndPosition = transform().position();
        Enter(PointerState::Idle);
        Raise(onDropFailed);
        break;
      case WhatOnRelease::DestroySelf:
        Destroy(&gameObject());
        break;
    }
  }
  DropTargets.clear();
  DropTarget = {};
}

void DragAndDrop::SetDropTarget(const std::vector<Ref<ItemDropSlot>>& slots) {
  DropTargets = slots;
  checkFrom = 1;
}

void DragAndDrop::SetDropTarget(Vector3 point) {
  DropTarget = point;
  checkFrom = 0;
}

// Cancels a drag without a drop search. onDropFailed is not raised; onDropEnd follows when the
// return glide arrives.
void DragAndDrop::StopMoving() {
  if (!Held()) return;
  DropTargets.clear();
  Glide(PointerState::Returning, StartPosition, StartScale, StartRotation);
}

// Stops a glide where it is, with no snap to the target and no onDropEnd.
void DragAndDrop::EndGlide() {
  if (Moving()) Enter(PointerState::Idle);
}

void DragAndDrop::Glide(PointerState to, Vector3 endPosition, Vector3 endScale, float endRotation) {
  if (Moving()) return;
  EndPosition = endPosition;
  EndScale = endScale;
  EndRotation = endRotation;
  Enter(to);
}

void DragAndDrop::DoAnimation() {
  Transform* t = &transform();
  KillScaleTween();
  t->SetLocalScale({0, 0, 1});
  // The pop ends at the item's size in its row (a waiting item is smaller).
  ItemReferance* ir = item();
  // A restScale of 0.5 pops to 0.55 high, squashes to 0.6 by 0.375 and settles at 0.5 after 0.52
  // seconds in all. An object without an ItemReferance uses 1.
  float k = ir ? ir->restScale : 1.f;
  auto seq = Tween::Sequence();
  seq.Append(Tween::Scale(t, {k, 1.1f * k, 1}, 0.2f).SetEase(Ease::InOutSine))
      .Append(Tween::Scale(t, {1.2f * k, 0.75f * k, 1}, 0.16f).SetEase(Ease::InOutSine))
      .Append(Tween::Scale(t, {0.97f * k, 1.1f * k, 1}, 0.08f))
      .Append(Tween::Scale(t, {k, k, 1}, 0.08f).SetEase(Ease::OutSine));
  scaleTween_ = seq;
}

void DragAndDrop::KillScaleTween() {
  if (scaleTween_) scaleTween_.Kill();
  scaleTween_ = {};
}

// Plays the last three steps of the pop at full size, 0.32 seconds long; it starts from whatever
// scale the item has and ends at 1.
void DragAndDrop::SquashTween() {
  Transform* t = &transform();
  KillScaleTween();
  auto seq = Tween::Sequence();
  seq.Append(Tween::Scale(t, {1.2f, 0.75f, 1}, 0.16f).SetEase(Ease::InOutSine))
      .Append(Tween::Scale(t, {0.97f, 1.1f, 1}, 0.08f))
      .Append(Tween::Scale(t, {1, 1, 1}, 0.08f).SetEase(Ease::OutSine));
  scaleTween_ = seq;
}

}  // namespace sw
