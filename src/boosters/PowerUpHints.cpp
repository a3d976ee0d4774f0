// The hint clock: the magnet and shuffle offers, the time-freeze offer, and the board questions they ask.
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
// Hints

void PowerUpManager::Update() {
  GameManager* gm = Level();
  // The wait counts only while the level's timer runs and nobody holds the input. With the default
  // of 20, the offer comes in the first frame that brings the sum to 20 s or more; the flag then
  // stops it from being made again each frame.
  if (gm && gm->startTimer && !InputLock::Held()) {
    lastPairMatchTime += Time::deltaTime;
    if (lastPairMatchTime >= lastPairMatchCounterTime && !isMagnetHighLightCall) {
      MagnetHighlighteEnable();
      isMagnetHighLightCall = true;
    }
  }
  // Outside the test above, so the boosters' own clocks are ticked even while the input is held.
  for (auto& b : boosters_) b->Tick();
}

void PowerUpManager::RestartLastPairTimer() {
  lastPairMatchTime = 0;
  // Cleared together with the time: with the flag left set, the next full wait would pass without
  // an offer.
  isMagnetHighLightCall = false;
}

// One hint at a time: the time freeze's offer (the 30 s alert) outranks the shuffle's, which outranks
// the magnet's.
void PowerUpManager::MagnetHighlighteEnable() {
  if (freeze_->highlighted) return;
  magnet_->ShowHint(true);
}

void PowerUpManager::MagnetHighlighteDisable() { magnet_->ShowHint(false); }

void PowerUpManager::ShuffleHighlighteEnable() {
  // A locked shuffle is not offered. The magnet's hint is taken down before this one is shown,
  // which keeps a single hint on screen.
  if (!shuffle_->Unlocked() || freeze_->highlighted) return;
  if (magnet_->highlighted) MagnetHighlighteDisable();
  shuffle_->ShowHint(true);
}

void PowerUpManager::ShuffleHighlighteDisable() { shuffle_->ShowHint(false); }

void PowerUpManager::CheckForShufflePowerupHighlight() {
  Ref<PowerUpManager> self = this;
  // The board is judged when the wait ends, not when it is asked for, so moves made in between
  // count. The controller may be gone by then, hence the Ref.
  Wait(this, BoosterTiming::kShuffleHintWait, [self] {
    if (!self) return;
    GameManager* gm = self->Level();
    size_t live = gm ? gm->GoodsItemsObject.size() : 0;
    // All three must hold: more than 6 listed items, fewer empty slots than kFrameSlots, and no
    // visible kind that reaches kFrameSlots. With 7 items the other two decide; with 6 the offer
    // is not made, and one already up is taken down.
    if (live > 6 && self->GetCurrentEmptySloteInFrames() < kFrameSlots &&
        self->GetHighestShowObjectInFrame().second < kFrameSlots)
      self->ShuffleHighlighteEnable();
    else if (self->shuffle().highlighted)
      self->ShuffleHighlighteDisable();
  });
}

void PowerUpManager::TimeFreezeHighlighteEnable() {
  if (!freeze_->Unlocked()) return;
  // The lower-ranked hints go first, since ShowHint on one booster is not seen to touch the others
  // here.
  if (magnet_->highlighted) MagnetHighlighteDisable();
  if (shuffle_->highlighted) ShuffleHighlighteDisable();
  freeze_->ShowHint(true);
}

void PowerUpManager::TimeFreezeHighlighteDisable() { freeze_->ShowHint(false); }

// ---------------------------------------------------------------------------------------------------
// Board questions

std::pair<std::string, int> PowerUpManager::GetHighestShowObjectInFrame() const {
  GameManager* gm = Level();
  if (!gm) return {"", 0};
  std::vector<std::pair<std::string, int>> groups;
  for (auto& r : gm->GoodsItemsObject) {
    ItemReferance* ir = r.get();
    // The list can still hold items that are dead or waiting to be destroyed; they must not add to
    // a count.
    if (!Alive(ir) || !ir->dragAndDrop) continue;
    if (!ir->dragAndDrop->isShowOnFrame || ir->dragAndDrop->isLocked) continue;
    std::string n = ir->IdentityName();
    auto it = std::find_if(groups.begin(), groups.end(), [&n = n](auto& g) { return g.first == n; });
    if (it == groups.end())
      groups.push_back({n, 1});
    else
      ++it->second;
  }
  // Groups stand in the order their kind was first met, and the stable sort keeps that order on a
  // tie. Items A, B, B, A give A 2 and B 2, so A is returned.
  std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.second > b.second; });
  return groups.empty() ? std::pair<std::string, int>{"", 0} : groups.front();
}

int PowerUpManager::FindEmptySlote() const {
  DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*this);
  if (!reg) return 0;
  int n = 0;
  for (auto& f : reg->FrameList) {
    if (!f || !f->frameItemList) continue;
    // Goes through each layer of the stack, not just the front one, and counts the null entries. A
    // result of 0 can also mean that there is no registry.
    for (auto& layer : f->frameItemList->itemStack)
      for (auto& e : layer.item)
        if (!e) ++n;
  }
  return n;
}

int PowerUpManager::GetCurrentEmptySloteInFrames() const {
  DragAndDropObject* reg = SceneContext::Near<DragAndDropObject>(*this);
  if (!reg) return 0;
  int n = 0;
  // Goes by the drop targets' own flag and not by the layers, so it can differ from
  // FindEmptySlote.
  for (auto& s : reg->DropTarget)
    if (s && s->isSlotEmpty) ++n;
  return n;
}

}  // namespace sw
