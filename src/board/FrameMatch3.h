#pragma once
// A frame (shelf): three slots, a layered stack, the layout and first view, blocking, the match
// check and its consequences, and the special kinds (chain lock, curtain, movers, falling).
#include <array>
#include <string>

#include "board/BoardTheme.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

namespace sw {

// The slots of a frame, left to right; a match is one full row of three alike.
inline constexpr int kFrameSlots = 3;

// The delays of the match sequence, in seconds.
namespace MatchTiming {
inline constexpr float kShrink = 0.1f;       // a matched item shrinks away
inline constexpr float kAfterMatch = 0.2f;   // then the row behind comes forward and the win test runs
inline constexpr float kBurst = 1.f;         // the match burst shows this long
inline constexpr float kFrameSettle = 0.1f;  // a falling frame settles before its stack is laid out
inline constexpr float kUnlockPop = 0.2f;    // the chain lock pops open
inline constexpr float kUnlockBurst = 1.f;   // the unlock effect shows this long
}  // namespace MatchTiming

class FrameItemList;
class ItemDropSlot;
class ItemReferance;
class Animator;

class FrameMatch3 : public Component {
 public:
  std::array<Ref<GameObject>, kFrameSlots> frameSlot;  // slot objects in column order (its first children)
  Ref<FrameItemList> frameItemList;
  bool isFrameBlocked = false;  // chain-locked (template)
  int lockedCount = 0;          // matches still needed to open the chain lock (template)
  Ref<GameObject> lockedFrame, frameLock;
  Prefab frameUnlockEffect;
  Ref<Text> lockedMatchCountText;
  bool isFrameCurtain = false, isDefaultCurtainClose = false;  // template
  Ref<GameObject> FrameCurtain;
  Ref<Animator> FrameCurtainAnimator;  // states "CurtainOpen" and "CurtainClose"
  bool isCurtainOpen = false;
  bool isMoveHorizontal = false, isMoveVertical = false;  // template
  float moveSpeed = 0.3f;
  float startPositionX = 0, endPositionX = 5;  // template
  Vector3 startPosition, endPosition;
  bool isFrameDistroy = false;  // falls and is removed when emptied (template)
  int modelIndex = -1;          // its number in the level file and the board model

  // Frame start: overlays, movers, falling set-up, registration and layout.
  void Start() override;
  // Movers move and wrap; moving or falling frames carry their stack object along.
  void LateUpdate() override;

  // Registers the slots and lays out the stack (isShuffle: the shuffle booster's relayout).
  void SetObjectPosition(bool isShuffle);
  // Puts the first non-empty layer from the stack's current one into the slots.
  void SetFirstViewItemPosition();
  // Slots and their items unavailable.
  void FrameBlocked();
  // Slots and their items available again.
  void FrameUnBlocked();
  // True when the stack object still has a child item.
  bool IsObjectExistInFrame() const;
  // Match check of the three slots and, on a match, its resolution.
  void CheckForMatch();
  // Destroy animation of one matched item.
  static void ItemDestroyAnim(ItemReferance* item);
  // Removes an emptied destroyable frame from the board.
  void FrameDisable();

  // Chain lock: one count off with the badge pulse; unlocks at zero.
  void FrameLockedCountDecrease();
  // Rewarded-video unlock (completed by the rewarded video service; see the source).
  void WatchRVForUnlockFrame();
  // Curtain: close (only with items left), open, toggle.
  void CurtainClose();
  void CurtainOpen();
  void CurtainOpenClose();

  ItemDropSlot* slot(int column) const;

 private:
  void AdvanceAfterMatch();
  void AfterMatch();
  void StartFalling();
  Ref<RigidBody2D> body_;
};

}  // namespace sw
