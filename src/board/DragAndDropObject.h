#pragma once
// The board registry of one level copy: every slot, frame and bucket registers here as it starts.
// It is the registry side of pick-up and landing, and runs the curtain toggles, the chain-lock count
// and the no-move check.
#include <memory>
#include <string>
#include <vector>

#include "board/LevelModel.h"
#include "platform/GameObject.h"
#include "platform/SceneContext.h"

namespace sw {

class DragAndDrop;
class ItemDropSlot;
class FrameMatch3;
class ItemBucket;

class DragAndDropObject : public Component {
 public:
  // The registry of the level on screen, from its scene's context (the driver, tests, the demo). A
  // registry provides itself in its own scene's context as it wakes, so the latest level placed is it;
  // the board's components and the boosters ask their own scene's context.
  static DragAndDropObject* Current() { return SceneContext::Of<DragAndDropObject>(SceneContext::Active()); }

  std::vector<Ref<ItemDropSlot>> DropTarget;  // every slot, frame start order then column order
  std::vector<Ref<FrameMatch3>> FrameList;    // frames in start order
  std::vector<Ref<ItemBucket>> BucketList;    // buckets in start order
  int spriteSortingOrder = 0;                 // draw order of the held item before pick-up
  Ref<ItemDropSlot> dropTargetSlot;           // the slot chosen for the item in flight
  bool isDragging = false;
  bool isAllCurtainOpen = false;
  std::vector<Ref<FrameMatch3>> forwarded;  // rows that came forward, waiting for their match check

  void Awake() override;

  // Pick-up: starts the timer, tap feedback, squash, raises the item, hands it the slots.
  void OnDragStart(DragAndDrop* item);
  // Landing: the chosen slot takes the item; drag state cleared; draw order restored.
  void OnDropEnd(DragAndDrop* item);
  void OnDrop(DragAndDrop*) {}        // no registry work on release
  void OnDropFailed(DragAndDrop*) {}  // no registry work on a failed release
  void OnDragging(DragAndDrop*) {}

  // The first chain-locked frame in FrameList loses one count.
  void FrameLockedCheck();
  // Toggles every curtain frame, unless every curtain is open for good.
  void FrameCurtainOpenClose();
  // Opens every curtain for good.
  void FrameAllCurtainOpen();
  // The no-move check, half a second from now (stuckAlready: the landing already left no free slot
  // before the rows it brought forward were checked; the level is lost then too).
  void CheckForLevelFailDialogOpen(bool stuckAlready = false);
  // True when no slot of any frame is available.
  bool CheckLevelFail() const;

  // A row that came forward is checked for its own match as soon as the landing or match that
  // brought it is resolved (after a landing's first no-move moment), in the order the rows came.
  void RowCameForward(FrameMatch3* frame);
  void RunForwardedChecks();
  int settling = 0;  // above 0 while a landing or a match is being resolved

  // The board model of this level copy: every landing is played on it, in the level file's frame and
  // bucket numbers, and its outcome decides a stuck board. A booster's change of the board is not a
  // move of the model: the model is out of step (none) from the booster's start, and the next
  // landing (the booster done, as it holds the board) first makes it again from the board as it
  // stands.
  void StartModel(const LevelTemplate& level);
  LevelModel::Outcome ModelLanding(const SolverMove& move, std::vector<BoardEvent>& events);
  void ModelOutOfStep(const std::string& why);
  const LevelModel* model() const { return stale_ ? nullptr : model_.get(); }
  // The board as it stands as a level in the level file's numbers (a frame that has gone has no
  // stack, a bucket that has gone no items): what the model is made again from.
  LevelTemplate BoardAsLevel() const;
  std::vector<Ref<FrameMatch3>> placedFrames;  // in level-file order (LevelLoader::Place)
  std::vector<Ref<ItemBucket>> placedBuckets;

  // Registry bookkeeping used by frames.
  void RemoveFrame(FrameMatch3* frame);

 private:
  std::unique_ptr<LevelModel> model_;
  bool stale_ = false;
};

}  // namespace sw
