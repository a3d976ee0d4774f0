#include "board/FrameSpecials.h"

#include "board/FrameMatch3.h"
#include "board/GameManager.h"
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
  if (FrameMatch3* f = frame(); f && f->isFrameBlocked) isFrameLock = true;
}

void FrameLocked::OnMouseDown() {
  if (!isFrameLock) return;
  isFrameLock = false;  // the offer is used up by the first press
  if (FrameMatch3* f = frame()) f->WatchRVForUnlockFrame();
}

// ---------------------------------------------------------------- FrameCurtainView

void FrameCurtainView::Play(const std::string& stateName) {
  state = stateName;
  if (!cloth) return;
  Transform* t = &cloth->transform();
  Tween::Kill(cloth.get());
  bool close = stateName == "CurtainClose";
  if (close) cloth->SetActive(true);
  Vector3 s = t->localScale();
  Ref<GameObject> c = cloth;
  Tween::Scale(t, {s.x, close ? 1.f : 0.f, 1}, 0.25f)
      .SetEase(close ? Ease::OutQuad : Ease::InQuad)
      .OnComplete([c, close] {
        if (c && !close) c->SetActive(false);
      });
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
  Apply(Color::white(), 12);
}

void ObjectLockWithRope::RopeLockBackActive() {
  if (lockRope) lockRope->SetActive(true);
  GameManager* gm = GameManager::instance.get();
  Apply(gm ? gm->stackItemColor : Color::white(), 11);
}

void ObjectLockWithRope::RopeLockMove() {
  if (lockRope) lockRope->SetActive(true);
  isActiveInFront = true;
  Apply(Color::white(), 50);
}

void ObjectLockWithRope::RopeLockTap() {
  if (!isActiveInFront) return;
  ++tapCount;
  if (!lockRope) return;
  Transform* t = &lockRope->transform();
  Tween::Kill(lockRope.get(), true);
  t->SetLocalRotation(0);
  auto seq = Tween::Sequence();
  seq.Append(Tween::LocalRotate(t, 12, 0.06f))
      .Append(Tween::LocalRotate(t, -10, 0.08f))
      .Append(Tween::LocalRotate(t, 0, 0.06f));
}

void ObjectLockWithRope::RopeLockDistroy() {
  if (!distroyRope) return;
  Transform* parent = transform().root();
  if (GameObject* fx = distroyRope(parent)) {
    fx->transform().SetPosition(lockRope ? lockRope->transform().position() : transform().position());
    Ref<GameObject> fxRef = fx;
    if (auto* gm = GameManager::instance.get())
      Wait(gm, 3.f, [fxRef] {
        if (fxRef) Destroy(fxRef.get());
      });
  }
}

void ObjectLockWithRope::RopeLockDisable() {
  if (lockRope) lockRope->SetActive(false);
}

}  // namespace sw
