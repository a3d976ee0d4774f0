#pragma once
// Overlays of special frames and items: the chain lock, the curtain and the rope, and the press
// target of the rewarded-video unlock.
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class FrameMatch3;

// On the chain-lock overlay template.
class FrameChainLock : public Component {
 public:
  Prefab frameUnlockEffect;         // unlock effect template
  Ref<GameObject> textCounterMain;  // the counter badge
  Ref<Text> lockedMatchCountText;
};

// Press target of the rewarded-video unlock, on the chain-lock overlay or a falling frame. The video
// starts from a tap on it (a press released over it without moving away), never from a drag, and
// only while the lock still needs matches: at count 0 it is already opening.
class FrameLocked : public Component {
 public:
  bool isFrameLock = false;                // the video offer is open
  Ref<GameObject> videoIcon;               // shows the offer on the lock while it is open (optional)
  static constexpr float kTapSlop = 0.3f;  // world units a tap may wander
  void Start() override;
  void Update() override;
  void OnMouseDown() override;
  void OnMouseDrag() override;
  void OnMouseUpAsButton() override;
  FrameMatch3* frame() const;
  // The offer can be taken now: open, and the frame still needs matches.
  bool OfferOpen() const;

 private:
  bool pressed_ = false, moved_ = false;
  Vector3 pressAt_{};
  static Vector3 PointerWorld();
};

// On the rope overlay template, a child of a rope-locked item.
class ObjectLockWithRope : public Component {
 public:
  Ref<GameObject> lockRope;
  Prefab distroyRope;
  Ref<SpriteRenderer> s_1, s_2, s_3;
  bool isActiveInFront = false;
  int tapCount = 0;  // "RopeTap" plays

  void RopeLockFrontActive();  // front row: in front, opaque
  void RopeLockBackActive();   // layer behind: tinted, behind
  void RopeLockMove();         // gathered by a booster
  void RopeLockTap();          // plays "RopeTap" from its start when in front
  void RopeLockDistroy();      // rope-break effect on a match
  void RopeLockDisable();      // hides the rope

 private:
  void Apply(Color color, int order);
};

}  // namespace sw
