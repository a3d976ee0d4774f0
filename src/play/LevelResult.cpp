/*
 * Keeps the single outcome of a level attempt and opens the panel that belongs to it. The outcome
 * string is the shared state: the deciding methods test it first, so a loss stands until
 * Continue() or Reset() clears it. A loss takes the input lock and opens the continue offer right
 * away, while a win is decided first and its complete panel opens through a separate call to
 * OpenCompletePanel.
 */
#include "play/LevelResult.h"

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "play/LevelFlow.h"
#include "play/LevelPanels.h"
#include "sdk/QuorvelManager.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {
namespace {
int PlayedLevelNumber() {
  return LevelSequence::instance ? LevelSequence::instance->CurrentLevelNumber() : 0;
}
}  // namespace

// winClosing_ has to go back to false with the outcome: left true, a new level won through
// DecideLastMatch would make DecideWin return false.
void LevelResult::Reset() {
  levelResult_.clear();
  winClosing_ = false;
  Global::isBackFromWin = false;  // this attempt has not been won (yet)
  lastFailFlag.clear();
  completeVariant = 0;
}

// After DecideLastMatch the outcome is "won" but winClosing_ is still false, so the next DecideWin
// returns true; a further call finds winClosing_ true and returns false. After a loss by "time" it
// returns false at once.
bool LevelResult::DecideWin() {
  // A level already lost stays lost (a continue clears the loss and asks again); a win already on
  // its way is not started twice.
  if (IsDecided() && (levelResult_ != "won" || winClosing_)) return false;
  levelResult_ = "won";
  Global::isBackFromWin = true;
  FrameStats::Note("level won");
  winClosing_ = true;
  return true;
}

bool LevelResult::DecideLastMatch() {
  if (IsDecided()) return false;
  levelResult_ = "won";
  Global::isBackFromWin = true;
  CloseFailedPanel();
  return true;
}

void LevelResult::Lose(const std::string& flag) {
  // A level has one outcome: a win on its way (or an earlier loss) is not lost again.
  if (IsDecided()) return;
  Debug::LogVerbose("Level failed panel open...");
  BoardFeedback::Play("levelFaild");
  // While another holder has the board the level stays undecided, so a later call can still lose
  // it.
  if (InputLock::Held()) return;
  BoardFeedback::LogEvent("Level_Failed", {{"Level_No", std::to_string(PlayedLevelNumber())}});
  ProductAnalyticsManager::Custom("Level_Failed", {{"Level_No", std::to_string(PlayedLevelNumber())}});
  InputLock::Take(InputHolder::kLevelEnd);
  FrameStats::Note("level lost: " + flag);
  levelResult_ = flag;
  // Unlike levelResult_, this reason is kept through Continue().
  lastFailFlag = flag;
  if (!levelFailedMain) return;
  levelFailedMain->SetActive(true);
  if (LevelContinueOffer* offer = continueOffer.get()) offer->LevelContinuePanelOpen(flag);
}

void LevelResult::CloseFailedPanel() {
  if (levelFailedMain) levelFailedMain->SetActive(false);
}

void LevelResult::OpenCompletePanel() {
  InputLock::Take(InputHolder::kLevelEnd);
  levelResult_ = "won";
  Ref<LevelResult> self = this;
  Wait(this, 0.5f, [self] {
    if (!self) return;
    LevelResult* r = self.get();
    int variant = 1;
    try {
      if (r->getLevelCompleteVariant)
        variant = r->getLevelCompleteVariant();
      else if (QuorvelManager* q = QuorvelManager::instance.get())
        variant = q->GetLevelCompleteVariant();
    } catch (...) {
      Debug::LogError("complete-panel variant lookup failed; showing variant 1");
    }
    // An answer other than 1 counts as variant 2, so 0 or 3 would also pick the second panel.
    r->completeVariant = variant == 1 ? 1 : 2;
    EventParams shown{{"Level_No", std::to_string(PlayedLevelNumber())},
                      {"ShowVariant", std::to_string(r->completeVariant)}};
    BoardFeedback::LogEvent("Level_Complete_Panel_Show_Variant", shown);
    ProductAnalyticsManager::Custom("Level_Complete_Panel_Show_Variant", shown);
    bool first = r->completeVariant == 1;
    GameObject* show = first ? r->levelComplatePanel.get() : r->levelComplatePanelVariant.get();
    LevelCompletePanelOpener* opener = first ? r->completePanel.get() : r->completePanelVariant.get();
    GameObject* hide = first ? r->levelComplatePanelVariant.get() : r->levelComplatePanel.get();
    if (hide) hide->SetActive(false);
    // Without a separate variant object the one complete panel stands for both.
    if (!show) {
      // For variant 2 without its own object, the step above has just hidden levelComplatePanel.
      // It is shown again here, and since first is still false it opens with is3X true.
      show = r->levelComplatePanel.get();
      opener = r->completePanel.get();
    }
    if (!show) return;
    show->SetActive(true);
    if (opener) opener->LevelCompletePanelOpen(!first);
  });
}

}  // namespace sw
