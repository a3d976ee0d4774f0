// The shuffle: gathering the board into the plain model, rearranging and laying the items out again.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <map>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "boosters/BoosterTiming.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerUpSupport.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/GameManager.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "services/DeveloperMode.h"

namespace sw {

using namespace powerups;

// ---------------------------------------------------------------------------------------------------
// Shuffle

ShuffleBooster::ShuffleBooster(PowerUpManager& owner) : Booster(owner, BoosterRow(BoosterKind::Shuffle)) {
  unlockLevel = BoosterUnlockLevel(BoosterKind::Shuffle);
  freeTagGivesOne = true;
}

// Returns false when the drag controller or the level is missing, or when the model's K comes out
// 0. The real stacks are written only in the last loop, so a false return leaves their layers as
// they were, although drags have been ended, items unlocked and `frameItemLists` permuted by then.
// Callers lay the lists out only after a true return.
bool ShuffleBooster::GatherAndRearrange(bool continueForm) {
  DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(owner_);
  GameManager* gm = owner_.Level();
  if (!reg || !gm) return false;
  itemList.clear();
  frameItemLists.clear();
  ShuffleModel model;
  model.continueForm = continueForm;
  for (auto& f : reg->FrameList) {
    if (!f) continue;
    // A null list is pushed too. It becomes an empty model stack below, so index i names the same
    // stack in `frameItemLists` and in `model.stacks`.
    frameItemLists.push_back(f->frameItemList);
    if (f->isFrameDistroy) model.anyDestroyable = true;
  }
  // The loop runs over a copy, so it stays valid if ending a drag changes the level's list. The
  // item is tested for life again after `OnDropEnd` for the same reason.
  for (auto r : std::vector<Ref<ItemReferance>>(gm->GoodsItemsObject)) {
    ItemReferance* ir = r.get();
    if (!Alive(ir)) continue;
    // A drag in progress is ended before the stacks are read further down, so the model is built
    // from the state the drop leaves.
    if (ir->dragAndDrop && ir->dragAndDrop->Moving()) reg->OnDropEnd(ir->dragAndDrop.get());
    if (!ir->IsAlive()) continue;
    if (ir->dragAndDrop) ir->dragAndDrop->isLocked = false;
    itemList.emplace_back(&ir->gameObject());
  }
  // The model: one entry per position, an index into the item table.
  std::vector<Ref<ItemReferance>> table;
  // An empty or dead position becomes -1 and keeps its place. If the first layer read holds A,
  // nothing, B, then `table` and `names` describe A and B, and the model layer is {0, -1, 1}.
  // `table` and `names` must grow together, because one index serves both.
  for (auto& st : frameItemLists) {
    ShuffleModel::Stack s;
    if (st)
      for (auto& layer : st->itemStack) {
        ShuffleModel::Layer l;
        for (auto& e : layer.item) {
          if (e && Alive(e.get())) {
            l.push_back(static_cast<int>(table.size()));
            table.push_back(e);
            model.names.push_back(SpriteName(e.get()));
          } else {
            l.push_back(-1);
          }
        }
        s.push_back(std::move(l));
      }
    model.stacks.push_back(std::move(s));
  }
  // Only the continue form also mixes the layers inside a stack. With order {2, 0, 1}, the old
  // layer 2 comes first, then 0, then 1. The real stack is not touched here; it receives the new
  // order when the model is written back.
  if (continueForm)
    for (size_t i = 0; i < frameItemLists.size(); ++i) {
      // The stack and its model layers take the same order.
      std::vector<int> order(model.stacks[i].size());
      for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
      Shuffle(order);
      ShuffleModel::Stack s;
      for (int k : order) s.push_back(model.stacks[i][k]);
      model.stacks[i] = std::move(s);
    }
  // This permutation decides which frame gets which stack, since the layout later hands
  // `frameItemLists[i]` to frame i. With perm {1, 0}, two frames swap their stacks. Lists and
  // model stacks go through the same permutation to stay paired.
  std::vector<int> perm(frameItemLists.size());
  for (size_t k = 0; k < perm.size(); ++k) perm[k] = static_cast<int>(k);
  Shuffle(perm);
  {
    std::vector<Ref<FrameItemList>> lists;
    std::vector<ShuffleModel::Stack> stacks;
    for (int k : perm) {
      lists.push_back(frameItemLists[k]);
      // Moving out is fine because a permutation names each index once, so no stack is read after
      // it was moved.
      stacks.push_back(std::move(model.stacks[k]));
    }
    frameItemLists = std::move(lists);
    model.stacks = std::move(stacks);
  }
  lastShuffle = model.Run();
  // With K at 0 the result is dropped before anything is written to the real stacks.
  if (lastShuffle.K == 0) return false;
  // Back to the real stacks.
  for (size_t i = 0; i < frameItemLists.size(); ++i) {
    FrameItemList* st = frameItemLists[i].get();
    if (!st) continue;
    std::vector<ItemList> layers;
    for (auto& l : model.stacks[i]) {
      ItemList out;
      // -1 turns back into an empty reference, so a layer keeps its number of positions and its
      // gaps.
      for (int e : l) out.item.push_back(e >= 0 ? table[e] : Ref<ItemReferance>());
      layers.push_back(std::move(out));
    }
    st->itemStack = std::move(layers);
  }
  return true;
}

// Common end of a run: it frees the input and zeroes the count of quiet shuffles, so a caller that
// still needs the count must save it first. The flag chooses between turning the buttons on
// directly and going through `EnablePowerUPBtn`.
void ShuffleBooster::End(bool enableAtOnce) {
  running = false;
  ReleaseInput(InputHolder::kShuffle);
  quietShuffleCount = 0;
  if (!enableAtOnce) {
    owner_.EnablePowerUPBtn();
    return;
  }
  owner_.ButtonsOn();
}

// Finds the transform that holds the stacks, which `Fire` spins as a whole. The first item leads
// there through its parent stack; if that parent carries no `FrameItemList`, the first frame with
// a list is used. Null means there is nothing to spin, and `Fire` then skips the animation.
static Transform* BoardContainer(const Component& from, const std::vector<Ref<GameObject>>& items) {
  if (!items.empty() && items.front()) {
    Transform* p = items.front()->transform().parent();
    if (p && p->gameObject().GetComponent<FrameItemList>()) return p->parent();
  }
  if (DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(from))
    for (auto& f : reg->FrameList)
      if (f && f->frameItemList) return f->frameItemList->transform().parent();
  return nullptr;
}

// The stacks are rearranged at once, but the frames receive them only after the spin, in the
// delayed step below. Input stays locked from here until `End`, or until `Repeat` gives up and
// fails the level.
void ShuffleBooster::Fire() {
  owner_.ShuffleHighlighteDisable();
  owner_.MagnetHighlighteDisable();
  owner_.PowerUpUseLog("Shuffle_Booster_Used", "Shuffle");
  frameItemLists.clear();
  running = true;
  owner_.DisablePowerUPBtn();
  InputLock::Take(InputHolder::kShuffle);
  quietShuffleCount = 0;
  if (!SceneContext::Near<DragAndDropObject>(owner_)) {
    End(true);
    return;
  }
  BoardFeedback::Play("p_refresh");
  if (!GatherAndRearrange(false)) {
    End(true);
    return;
  }
  DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(owner_);
  reg->DropTarget.clear();
  // This must come after `GatherAndRearrange`, which reads the items from this very list.
  if (GameManager* gm = owner_.Level()) gm->GoodsItemsObject.clear();
  if (effect)
    if (GameObject* fx = effect(nullptr)) {
      Ref<GameObject> fr = fx;
      Wait(&owner_, BoosterTiming::kShuffleEffect, [fr] {
        if (fr) Destroy(fr.get());
      });
    }
  Transform* box = BoardContainer(owner_, itemList);
  Ref<GameObject> boxRef = box ? &box->gameObject() : nullptr;
  // The resting angle is kept because the spin ends at rest + 1440, four full turns further, and
  // the delayed step sets it back exactly.
  float rest = box ? box->rotation() : 0;
  if (box) {
    Tween::Scale(box, 0.f, 1.2f).SetEase(Ease::InSine);
    // The callback gets its own copy, because `itemList` is refilled by the next gathering.
    auto items = itemList;
    Tween::Rotate(box, rest + 1440, 1.2f).SetEase(Ease::InSine).OnComplete([items] {
      for (auto& it : items)
        if (it) Tween::Move(&it->transform(), {0, 0, 0}, 0.15f).SetEase(Ease::OutQuad);
    });
  }
  Ref<PowerUpManager> owner = &owner_;
  Wait(&owner_, BoosterTiming::kShuffleBox, [owner, boxRef, rest] {
    if (!owner) return;
    ShuffleBooster* self = &owner->shuffle();
    if (boxRef) {
      // Tweens are stopped before the box is reset, since a running one would overwrite the scale
      // and angle set here. Without the reset the board would stay shrunk to scale 0.
      Tween::Kill(boxRef.get());
      boxRef->transform().SetLocalScale({1, 1, 1});
      boxRef->transform().SetRotation(rest);
    }
    // The controller is looked up again because it may have gone during the wait; ending the run
    // here still frees the input.
    DragAndDropObject* r = SceneContext::Near<DragAndDropObject>(*owner);
    if (!r) return self->End(true);
    for (size_t i = 0; i < r->FrameList.size() && i < self->frameItemLists.size(); ++i)
      if (FrameMatch3* f = r->FrameList[i].get()) {
        f->frameItemList = self->frameItemLists[i];
        f->SetObjectPosition(true);
      }
    for (auto& b : r->BucketList)
      if (b) b->SetObjectPosition();
    self->AfterRelayout(true);
  });
}

// Shared tail of both forms: wait, look for matches, wait, then test for a failed level. A board
// that still fails goes to `Repeat`, anything else to `End`. The booster form skips blocked frames
// in the match check, while the continue form checks them as well.
void ShuffleBooster::AfterRelayout(bool booster) {
  Ref<PowerUpManager> owner = &owner_;
  Wait(&owner_, booster ? BoosterTiming::kShuffleRelayout : BoosterTiming::kContinueRelayout,
       [owner, booster] {
         if (!owner) return;
         DragAndDropObject* r = SceneContext::Near<DragAndDropObject>(*owner);
         GameManager* gm = owner->Level();
         if (r) {
           if (booster && gm && gm->GoodsItemsObject.size() <= 3) r->FrameAllCurtainOpen();
           // Iterates over a copy, so a match that changes the frame list cannot break the loop.
           for (auto f : std::vector<Ref<FrameMatch3>>(r->FrameList))
             if (f && (!booster || !f->isFrameBlocked)) f->CheckForMatch();
         }
         Wait(owner.get(), booster ? BoosterTiming::kShuffleMatchCheck : BoosterTiming::kContinueMatchCheck,
              [owner, booster] {
                if (!owner) return;
                DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*owner);
                if (reg && reg->CheckLevelFail())
                  owner->shuffle().Repeat();
                else
                  owner->shuffle().End(booster);
              });
       });
}

// Starting from zero gives the continue its full allowance of `maxQuietShuffles` runs.
void ShuffleBooster::ContinueUse() {
  quietShuffleCount = 0;
  Repeat();
}

// Runs the continue form without the booster's spin, effect or usage log. With a limit of N, N
// calls in a row shuffle and the next one fails the level, which stops the loop between this
// method and `AfterRelayout`.
void ShuffleBooster::Repeat() {
  if (quietShuffleCount >= maxQuietShuffles) {
    // The board stays full however it is shuffled: the level ends as having no move left.
    Debug::LogVerbose("Shuffle: board still full after " + std::to_string(quietShuffleCount) +
                      " quiet shuffles");
    running = false;
    quietShuffleCount = 0;
    InputLock::Release(
        InputHolder::kShuffle);  // the failure takes the lock itself (it ignores a locked board)
    if (GameManager* gm = owner_.Level()) gm->LevelFailed("shuffle");
    return;
  }
  ++quietShuffleCount;
  owner_.DisablePowerUPBtn();
  InputLock::Take(InputHolder::kShuffle);
  frameItemLists.clear();
  running = true;
  owner_.ShuffleHighlighteDisable();
  owner_.MagnetHighlighteDisable();
  if (!SceneContext::Near<DragAndDropObject>(owner_) || !GatherAndRearrange(true)) {
    // `End` zeroes the count, so it is saved and put back; the runs already used still count
    // towards the limit.
    int left = quietShuffleCount;
    End(true);
    quietShuffleCount = left;
    return;
  }
  SceneContext::Near<DragAndDropObject>(owner_)->DropTarget.clear();
  if (GameManager* gm = owner_.Level()) gm->GoodsItemsObject.clear();
  owner_.StartCoroutine(ContinueLayout());
}

// The booster is owned by the controller that runs this routine, so it outlives it.
Routine ShuffleBooster::ContinueLayout() {
  InputLock::Take(InputHolder::kShuffle);
  co_await RealSeconds{BoosterTiming::kShuffleStart};
  DragAndDropObject* r = SceneContext::Near<DragAndDropObject>(owner_);
  if (!r) {
    End(false);
    co_return;
  }
  for (size_t i = 0; i < r->FrameList.size() && i < frameItemLists.size(); ++i) {
    if (FrameMatch3* f = r->FrameList[i].get()) {
      f->frameItemList = frameItemLists[i];
      f->SetObjectPosition(true);
    }
    co_await RealSeconds{BoosterTiming::kShuffleFrameStep};
    // The controller is fetched anew after the pause, since the pointer from before it may no
    // longer be valid.
    r = SceneContext::Near<DragAndDropObject>(owner_);
    if (!r) co_return;
  }
  for (auto& b : r->BucketList)
    if (b) b->SetObjectPosition();
  int repeats = quietShuffleCount;
  AfterRelayout(false);
  quietShuffleCount = repeats;
}

}  // namespace sw
