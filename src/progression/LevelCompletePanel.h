#pragma once
// The level complete panel: the level's coins, the wallet balance, the win-streak row and one video
// offer that multiplies the coins (variant 1: the multiplier the moving slider shows when the reward
// arrives; variant 2: three times). Every choice ends in NextLevel, which credits the coins once,
// flies ten coins to the wallet counter and, as the last one lands, closes the panel and leaves for
// the home screen.
//
// One per variant object of the gameplay scene; the level controller opens the chosen one.
// RewordSliderAnimation, on the same object, relays the slider's marks.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/SceneContext.h"
#include "play/LevelPanels.h"
#include "services/InGameCurrency.h"

namespace sw {

class LevelCoins;

class LevelCompletePanel : public Component, public LevelCompletePanelOpener {
 public:
  Ref<SceneContext> context;             // the gameplay scene's: the level's coins, the boosters, leaving
  Ref<GameObject> levelComplatePanel;    // the card: Animator "open" (the slider) and "close", PanelAnimation
  Ref<Text> LevelCompletePanelCoinText;  // "+ " and the level's coins
  Ref<Text> GameCoinText;                // the wallet balance
  Ref<Text> RewordMultiplierCoinText;    // the coins the video offer would give
  Ref<GameObject> gameCoinTarget_To;     // the height around which the flying coins appear
  Ref<GameObject> gameCoinTarget_From;   // where they land (the wallet counter)
  Ref<Button> nextLevel;                 // collect and go on (inside collectBtn)
  Ref<Button> watchAds;                  // the video offer
  Ref<Button> homeBtn;                   // collect and go home
  Ref<CanvasGroup> collectBtn;           // fades in 3 s after the panel opens
  Ref<GameObject> rewordObject;          // the win-streak row
  Ref<GameObject> rewordCoin;            // the coin row
  Ref<Image> levelCompleteEventSliderFill;
  float FillSize_x = 0;  // full width of that fill bar
  Ref<Text> levelCompletewinStreakCount;
  std::unique_ptr<InGameCurrency> inGameCurrency;
  std::vector<Ref<GameObject>> coinPictures;  // the ten flying coins (canvas pictures, over the panel)

  static constexpr int kFlyingCoins = 10;
  static constexpr const char* kVideoPlacement = "Level_Complete_Multiply_Coin_Reword";

  bool is3X = false;
  int multiplier = 0;  // the slider's mark now shown (variant 1)
  // Not open yet, or NextLevel ran (the coins are in the wallet): nothing here reacts.
  bool isChoiceMade = true;
  int creditedCoins = -1;                // what NextLevel credited (-1 before)
  std::optional<float> rewordCoinRestY;  // the coin row's height in the template

  void Start() override;

  void LevelCompletePanelOpen(bool is3X) override;
  // Fades the collect button in.
  void ShowCollectButton();
  // The video offers of variant 1 (slider) and variant 2 (three times).
  void WatchAdsToMultiplierCoin();
  void WatchAdTo_3x_Reward();
  // Takes the coins as they are and leaves for the home screen.
  void CollectClick();
  // Takes the coins and goes home; the slider keeps moving while the panel closes.
  void LevelCompleteToHome();
  // A slider mark: the offer becomes value times the level's coins.
  void RewordMultiplierUpdate(int value);
  // Credits, flies the coins, closes and (without callBack) leaves the scene; once per panel.
  void NextLevel(std::function<void()> callBack);
  void LevelCompletePanelClose(std::function<void()> callBack);
  // The coin fly-in from around `to` onto `from`; onComplete as the last coin lands.
  Routine LevelCompleteSpawnCoin(Ref<GameObject> to, Ref<GameObject> from, int coinCount,
                                 std::function<void()> onComplete);

  // value x coins, held at the largest 32-bit number.
  static int Multiplied(int coins, int value);

 private:
  LevelCoins* Coins() const;
  int EarnedCoins() const;
  void LeaveToHome() const;
  void SetChoiceButtons(bool on);
  void StartVideo(const char* variant);
  void ApplyVideoReward();
  void SetSliderSpeed(float speed);
  InGameCurrency& Wallet();
};

// On the panel's object: the slider animation calls RewordMultiplier at each mark.
class RewordSliderAnimation : public Component {
 public:
  void RewordMultiplier(int value);
};

}  // namespace sw
