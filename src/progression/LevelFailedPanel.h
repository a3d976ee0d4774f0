#pragma once
// A lost level: first the continue offer (for coins or a video: 60 more seconds when time ran out, a
// free shuffle or magnet when no room is left), then, once declined, the warnings of what is lost
// (the level's coins, a life, the win streak), one life taken, and the level failed panel with retry
// (boosters pre-selectable), retry with both boosters for a video, and home.
//
// Nothing here closes by itself: every step waits for the player's press.
#include <functional>
#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"
#include "play/LevelPanels.h"
#include "services/InGameCurrency.h"

namespace sw {

class GameManager;
class PowerUpManager;

class LevelFailedPanel : public Component, public LevelContinueOffer {
 public:
  Ref<SceneContext> context;           // the gameplay scene's: the level controller and the boosters
  Ref<GameObject> levelFailedMain;     // root of both panels
  Ref<GameObject> levelContinuePanel;  // the continue offer
  Ref<GameObject> levelFailedPanel;    // the level failed panel
  Ref<GameObject> addTimeWithContinue, shuffleWithContinue, magnetWithContinue;  // one is shown
  Ref<GameObject> loseLife, loseWinStreak;  // the warnings after declining
  int levelRevivePrice = 900;               // coins of a continue (remote configuration)
  Ref<Text> levelRevivePriceText;
  Ref<Text> LevelContinuePanelGameCoinText;  // wallet balance
  Ref<Text> rewordedCoinLose;                // "-" and the level's coins
  Ref<GameObject> rewordedCoinLoseRow;       // that row (with its coin), hidden when no coin is lost
  Ref<Button> purchaseByCoinBtn, watchAdBtn, closeBtn;
  Ref<Text> panelTitle;
  Ref<GameObject> holdToShow;  // hold to see the board through the panel
  Ref<CanvasGroup> panelCanvasGroup;
  Ref<Text> levelFaildPaneltext, levelCompleteTime;
  Ref<Button> retryBtn, playeWithPowerUpBtn, homeBtn;
  // Booster pre-select of the failed panel: frame, selection mark, count text, lock picture,
  // unlocked picture, picture.
  Ref<Image> p_TimerFrame;
  Ref<GameObject> t_Selector;
  Ref<Text> time_Powerup_Text;
  Ref<GameObject> time_Powerup_Badge;  // the count's badge, hidden with it (optional)
  Ref<GameObject> p_TimerUnlock, addTime_unlock;
  SpritePtr addTime_img;
  Ref<Image> p_MagicFrame;
  Ref<GameObject> m_Selector;
  Ref<Text> magic_Powerup_Text;
  Ref<GameObject> magic_Powerup_Badge;
  Ref<GameObject> p_MagicUnlock, magic_unlock;
  SpritePtr magic_img;
  SpritePtr selectedFrame, unSelectedFrame;
  Ref<Image> levelQuitEventSliderFill;
  float winStreakFillWidth = 0;  // full width of the streak bar
  Ref<Text> winStreakCount;
  std::string Flag = "time";  // the reason of the current failure
  bool isShuffle = false;     // the no-room continue is a shuffle (else a magnet)
  std::unique_ptr<InGameCurrency> inGameCurrency;

  // Where the decline button leads now (the steps of declining).
  enum class DeclineStep { LifeWarning, StreakWarning, Close };
  DeclineStep declineStep = DeclineStep::LifeWarning;
  bool isContinuing = false;        // a continue is being paid for or applied
  bool isFailedChoiceMade = false;  // retry, play with boosters or home was chosen on the failed panel
  int livesTaken = 0;               // lives taken by this panel (one per declined attempt)

  void Start() override;  // the revive price from remote configuration

  void LevelContinuePanelOpen(const std::string& flag) override;
  // "coin" or "ads".
  void LevelContinue(const std::string& flag);
  // The decline button: the life warning, the streak warning, then the failed panel.
  void OnDeclineClick();
  void OpenLifeAndRewordLose();
  void OpenWinStreakLose();
  void LevelContinuePanelClose();
  void LevelFailedPanelOpen();
  void LevelFailedRetryClick();
  void LevelRetry();
  void LevelFailedHomeClick();
  void AddTimerPowerUp();
  void AddMagicPowerUp();
  void PlayWithPowerup();
  // Hold-to-peek: the panel turns see-through while held.
  void SetPeek(bool held);

  // The revive price from its remote-configuration text; fallback when it is not a whole number >= 0.
  static int RevivePriceFrom(const std::string& text, int fallback);

 private:
  GameManager* Level() const;
  PowerUpManager* Boosters() const;
  struct Booster;
  Booster AddTime();
  Booster Magic();
  void PreSelect(const Booster& b);
  void ShowBoosterSlot(const Booster& b, bool clearSelection);
  void SetContinueButtons(bool on);
  void SetFailedButtons(bool on);
  void ApplyContinue();
  void ClosePart(GameObject* part, std::function<void()> then);
  void ShowPart(GameObject* part);
  InGameCurrency& Wallet();
};

// On the hold-to-peek control: while its button is held the failed panel is see-through.
class HoldToShow : public Component {
 public:
  Ref<LevelFailedPanel> panel;
  void Update() override;
  void OnDisable() override;

 private:
  bool held_ = false;
};

}  // namespace sw
