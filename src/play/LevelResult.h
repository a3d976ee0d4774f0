#pragma once
// How the level ends: "" while playing, else "time", "shuffle" or "won". The outcome is set at the
// moment it is known (a win at the match or booster that empties the board, not when its panel
// opens), and nothing decides the level again until a continue takes a loss back. It opens the
// continue offer on levelFailedMain for a loss and the complete panel of the variant the publisher
// SDK's experiment picks for a win (play/LevelPanels.h).
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/SceneContext.h"
#include "play/LevelPanels.h"

namespace sw {

class LevelResult : public Component {
 public:
  Ref<GameObject> levelFailedMain, levelComplatePanel, levelComplatePanelVariant;  // template
  // The panels' own interfaces on those objects (set by the panels' builder).
  InterfaceRef<LevelContinueOffer> continueOffer;
  InterfaceRef<LevelCompletePanelOpener> completePanel, completePanelVariant;
  std::string lastFailFlag;  // the reason of the last loss of this level
  // The publisher SDK's complete-panel variant (its experiment answer); unset reads 1.
  std::function<int()> getLevelCompleteVariant;
  int completeVariant = 0;  // the complete-panel variant that was shown (1 or 2), 0 before

  // "" while playing, else "time", "shuffle", "won".
  const std::string& Outcome() const { return levelResult_; }
  // True once the level has its outcome (won, or lost until a continue takes the loss back).
  bool IsDecided() const { return !levelResult_.empty(); }

  // A new level: undecided and not won.
  void Reset();
  // The board is empty: true when this makes the level won now (a loss stands; a win already on its
  // way is not started twice).
  bool DecideWin();
  // The board's last match: true when this makes the level won (its failed panel goes).
  bool DecideLastMatch();
  // Loses the level with the reason "time" or "shuffle" and opens the continue offer, unless the
  // level is decided or something holds the board.
  void Lose(const std::string& flag);
  // A continue: the same attempt goes on, undecided.
  void Continue() { levelResult_.clear(); }
  // Locks input and, half a second later, shows the complete panel of the chosen variant.
  void OpenCompletePanel();
  // Hides the failed panel.
  void CloseFailedPanel();

 private:
  std::string levelResult_;
  bool winClosing_ = false;  // the won level's closing steps are on their way
};

}  // namespace sw
