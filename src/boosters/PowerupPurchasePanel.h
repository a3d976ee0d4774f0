#pragma once
// The booster purchase panel: one booster for coins (price from remote configuration) or for a
// rewarded video. Whoever opens it passes a continuation that runs when the panel closes, before
// the panel hides, so a continuation that reopens the panel is undone by the closing panel.
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "services/InGameCurrency.h"

namespace sw {

class PanelAnimation;

class PowerupPurchasePanel : public Component {
 public:
  static inline Ref<PowerupPurchasePanel> instance;

  Ref<GameObject> P_PurchasePanel;
  Ref<Button> purchaseByCoinBtn, purchaseByAdsBtn, closeBtn;
  Ref<Text> panel_title, Panel_msg, gameCoin, purchasePriceText;
  Ref<Image> panel_PowerUp_img;
  std::unique_ptr<InGameCurrency> inGameCurrency;
  int powerupPurchasePrice = 0;
  std::function<void()> action;
  bool isClosing = false;  // the closing animation runs

  void Awake() override;  // a second copy destroys itself
  void Start() override;
  void OnDestroy() override;

  // Opens the offer for a purchase name ("Magnet", "Shuffle", "TimeFreeze", "Magic", "AddTime").
  void PowerUpPurchasePanelOpen(const std::string& powerUPName, const std::string& title, SpritePtr powerUP,
                                const std::string& msg, std::function<void()> callBack);
  // Closes with the popup animation, then the continuation, then hides and unlocks the input.
  void PowerUpPurchasePanelClose();
  void OnClickToPurchaseByCoin(const std::string& powerUPName);
  void OnClickToWatchAds(const std::string& powerUPName);
  // Shows the panel again with both offer buttons on.
  void ReopenPurchasePanel();

  // Price key in remote configuration and stored count key of a purchase name ("" when unknown).
  static std::string PriceKey(const std::string& powerUPName);
  static std::string CountKey(const std::string& powerUPName);
  // The price: the remote value when it is a whole number, else the scene's default.
  static int PriceOf(const std::string& powerUPName);
  // The scene's default price (assets/scenes/boosters.json), 100 when the file has none.
  static int DefaultPrice(const std::string& powerUPName);

 private:
  void SetOfferButtons(bool on);
  // The shared popup animation on P_PurchasePanel (added on first use).
  PanelAnimation* Animation() const;
  void Show();
  // Shrinks the panel away with the popup, then runs `then` (at once when it is not shown).
  void Hide(std::function<void()> then);
};

}  // namespace sw
