/*
 * Turns a tap on a chain-locked frame into the rewarded-video request, and switches the look of a
 * rope lock. For the chain lock, Start opens the offer, the mouse handlers separate a tap from a
 * drag, and a valid tap hands over to the parent frame. The rope methods share one helper that
 * recolours and reorders the rope's sprites as its item changes layer.
 */
#include "board/FrameSpecials.h"

#include "board/BoardLevel.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/SortingOrders.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

namespace sw {

// ---------------------------------------------------------------- FrameLocked

FrameMatch3* FrameLocked::frame() const { return gameObject().GetComponentInParent<FrameMatch3>(); }

void FrameLocked::Start() {
  // On a frame's own object it only serves falling frames.
  if (GetComponent<FrameMatch3>() && !GetComponent<RigidBody2D>()) {
    Destroy(this);
    return;
  }
  // Blocking is read once here, so the frame's isFrameBlocked must be set before this runs.
  if (FrameMatch3* f = frame(); f && f->isFrameBlocked) isFrameLock = true;
}

bool FrameLocked::OfferOpen() const {
  FrameMatch3* f = frame();
  return isFrameLock && f && f->isFrameBlocked && f->lockedCount > 0;
}

void FrameLocked::Update() {
  // Polled each update because lockedCount can reach 0 without any event here; comparing first
  // limits SetActive to real changes.
  if (GameObject* icon = videoIcon.get(); icon && icon->activeSelf() != OfferOpen())
    icon->SetActive(OfferOpen());
}

Vector3 FrameLocked::PointerWorld() {
  Vector2 p = Input::mousePosition();
  Camera* cam = Camera::main();
  return cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}) : Vector3{p.x, p.y, 0};
}

void FrameLocked::OnMouseDown() {
  pressed_ = true;
  moved_ = false;
  pressAt_ = PointerWorld();
}

void FrameLocked::OnMouseDrag() {
  // Latches: a pointer that strays 0.5 units and comes back is still a drag, though the distance
  // at release is 0.
  if (pressed_ && Vector2::Distance(PointerWorld().xy(), pressAt_.xy()) > kTapSlop) moved_ = true;
}

void FrameLocked::OnMouseUpAsButton() {
  bool tap = pressed_ && !moved_ && Vector2::Distance(PointerWorld().xy(), pressAt_.xy()) <= kTapSlop;
  pressed_ = false;
  // A drag across the lock, a lock already opening, or a board held by something else: no video.
  if (!tap || !OfferOpen() || InputLock::Held()) return;
  // Cleared before the call, so a second tap fails OfferOpen and cannot request another video.
  isFrameLock = false;  // the offer is used up by the tap that takes it
  if (FrameMatch3* f = frame()) f->WatchRVForUnlockFrame();
}

// ---------------------------------------------------------------- ObjectLockWithRope

void ObjectLockWithRope::Apply(Color color, int order) {
  for (auto& r : {s_1, s_2, s_3})
    if (r) {
      r->color = color;
      r->sortingOrder = order;
    }
}

void ObjectLockWithRope::RopeLockFrontActive() {
  if (lockRope) lockRope->SetActive(true);
  isActiveInFront = true;
  Apply(Color::white(), SortingOrder::kFrontItem);
}

void ObjectLockWithRope::RopeLockBackActive() {
  if (lockRope) lockRope->SetActive(true);
  BoardLevel* gm = SceneContext::Near<BoardLevel>(*this);
  Apply(gm ? gm->stackItemColor : Color::white(), SortingOrder::kStackItem);
}

void ObjectLockWithRope::RopeLockMove() {
  if (lockRope) lockRope->SetActive(true);
  isActiveInFront = true;
  Apply(Color::white(), SortingOrder::kLifted);
}

void ObjectLockWithRope::RopeLockTap() {
  // Taps while the rope is not in front are neither counted nor animated.
  if (!isActiveInFront) return;
  ++tapCount;
  if (!lockRope) return;
  if (auto* anim = lockRope->GetComponent<Animator>()) anim->Play("RopeTap");
}

void ObjectLockWithRope::RopeLockDistroy() {
  if (!distroyRope) return;
  // Parented to the root, so hiding lockRope does not hide the effect.
  Transform* parent = transform().root();
  if (GameObject* fx = distroyRope(parent)) {
    fx->transform().SetPosition(lockRope ? lockRope->transform().position() : transform().position());
    Ref<GameObject> fxRef = fx;
    if (auto* gm = SceneContext::Near<BoardLevel>(*this))
      Wait(gm, 3.f, [fxRef] {
        // The effect may already be gone after the 3 seconds, hence the test.
        if (fxRef) Destroy(fxRef.get());
      });
  }
}

void ObjectLockWithRope::RopeLockDisable() {
  if (lockRope) lockRope->SetActive(false);
}

}  // namespace sw
