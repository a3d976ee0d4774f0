/*
 * Sells one use of a booster for coins or for a watched video. Opening sets the price, binds both
 * offer buttons to that booster, stores the caller's continuation and takes the input hold. A
 * purchase raises the stored count and then closes the panel; closing runs the continuation, hides
 * the panel and gives the hold back. When the coins do not suffice, the panel is hidden and shown
 * again with price, listeners and continuation untouched. One instance serves all scenes.
 */
#include "boosters/PowerupPurchasePanel.h"

#include <charconv>
#include <fstream>

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "boosters/PowerUpManager.h"
#include "platform/AssetRoot.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/formats/JsonRecord.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/PanelAnimation.h"
#include "services/RemoteValues.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

namespace {
std::string NoBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}
int Level() { return Prefs::GetInt("CurrentLevel"); }
void LogPurchase(const std::string& name, const char* by) {
  // The event name keeps the blanks of the booster's name, unlike the reason text given for the
  // coin deduction.
  std::string ev = name + "_Booster_Purchased";
  std::vector<std::pair<std::string, std::string>> p{{"Level_No", std::to_string(Level())},
                                                     {"PurchasedBy", by}};
  BoardFeedback::LogEvent(ev, p);
  ProductAnalyticsManager::Custom(ev, p);
}
}  // namespace

std::string PowerupPurchasePanel::PriceKey(const std::string& n) {
  const BoosterInfo* o = BoosterByName(n);
  // An unknown name yields an empty key; the purchase callbacks test CountKey for that before they
  // write a count.
  return o ? o->priceKey : "";
}
std::string PowerupPurchasePanel::CountKey(const std::string& n) {
  const BoosterInfo* o = BoosterByName(n);
  return o ? o->countKey : "";
}

int PowerupPurchasePanel::DefaultPrice(const std::string& name) {
  // Read on the first call and kept for the rest of the run. A failed read is logged once and
  // leaves an empty object, so each later lookup ends at the 100 below instead of trying the file
  // again.
  static Json prices = [] {
    try {
      std::string error;
      auto j = ReadJsonFile(AssetRoot::Path("scenes/boosters.json"), &error);
      if (!j) throw std::runtime_error(error);
      return j->at("prices");
    } catch (const std::exception& e) {
      Debug::LogError(std::string("booster prices: ") + e.what());
      return Json::object();
    }
  }();
  // Only a whole number counts as a price; a missing entry, a fraction or a text gives 100.
  if (prices.contains(name) && prices[name].is_number_integer()) return prices[name].get<int>();
  return 100;
}

int PowerupPurchasePanel::PriceOf(const std::string& name) {
  std::string key = PriceKey(name);
  std::string v;
  if (RemoteValues* rc = RemoteValues::instance.get()) v = rc->GetValue(key);
  int value = 0;
  // The whole string must be consumed. "80" gives 80 and "0" gives a price of 0, while "80 coins"
  // stops early, "-5" is negative and a number too large for int sets ec, so these three fall back
  // to the default price.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // A negative or partial number is not a price.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || value < 0) return DefaultPrice(name);
  return value;
}

void PowerupPurchasePanel::Awake() {
  // A second panel, for instance from a scene loaded again, removes itself and leaves the first
  // one registered.
  if (instance && instance.get() != this) {
    Destroy(&gameObject());
    return;
  }
  instance = this;
  // The root is marked, so the whole hierarchy above the panel is kept with it across scene loads.
  SceneManager::DontDestroyOnLoad(&gameObject().transform().root()->gameObject());
}

void PowerupPurchasePanel::Start() {
  if (!inGameCurrency) inGameCurrency = std::make_unique<InGameCurrency>();
  if (closeBtn) {
    Ref<PowerupPurchasePanel> self = this;
    closeBtn->RemoveAllListeners();
    closeBtn->AddListener([self] {
      if (self) self->PowerUpPurchasePanelClose();
    });
  }
}

void PowerupPurchasePanel::OnDestroy() {
  // A duplicate destroyed by Awake also gets here and must not clear the first panel's
  // registration.
  if (instance.get() == this) instance.reset();
}

void PowerupPurchasePanel::SetOfferButtons(bool on) {
  if (purchaseByCoinBtn) purchaseByCoinBtn->interactable = on;
  if (purchaseByAdsBtn) purchaseByAdsBtn->interactable = on;
}

PanelAnimation* PowerupPurchasePanel::Animation() const {
  // Gives nullptr until the first Show adds the component, unless the scene already has one; Hide
  // then skips the animation.
  return P_PurchasePanel ? P_PurchasePanel->GetComponent<PanelAnimation>() : nullptr;
}

void PowerupPurchasePanel::Show() {
  if (!P_PurchasePanel) return;
  // The shared popup pops the panel in (its offer buttons wait until it has); a panel that is
  // already up is hidden first so the pop plays again.
  if (P_PurchasePanel->activeSelf()) P_PurchasePanel->SetActive(false);
  if (!Animation()) {
    auto* anim = P_PurchasePanel->AddComponent<PanelAnimation>();  // the panel is hidden here
    // Buttons and close button are handed over before the panel is activated below, so the popup
    // has them when it starts.
    anim->clickable = {purchaseByCoinBtn, purchaseByAdsBtn};
    if (closeBtn) anim->closeBtn = &closeBtn->gameObject();
  }
  P_PurchasePanel->SetActive(true);
}

void PowerupPurchasePanel::Hide(std::function<void()> then) {
  PanelAnimation* anim = Animation();
  // With nothing to animate, the continuation runs at once, so callers can rely on it whether or
  // not the panel is on screen.
  if (!anim || !P_PurchasePanel->activeInHierarchy()) {
    if (then) then();
    return;
  }
  anim->ClosePanel(std::move(then));
}

void PowerupPurchasePanel::PowerUpPurchasePanelOpen(const std::string& powerUPName, const std::string& title,
                                                    SpritePtr powerUP, const std::string& msg,
                                                    std::function<void()> callBack) {
  // Start makes this too, but an opening may come before Start, and the coin text below needs it.
  if (!inGameCurrency) inGameCurrency = std::make_unique<InGameCurrency>();
  // An unknown name leaves the price and its text from the previous opening.
  if (BoosterByName(powerUPName)) {
    powerupPurchasePrice = PriceOf(powerUPName);
    if (purchasePriceText) purchasePriceText->text = std::to_string(powerupPurchasePrice);
  }
  action = std::move(callBack);
  Ref<PowerupPurchasePanel> self = this;
  if (purchaseByCoinBtn) {
    // The old listeners captured the previous booster's name; left in place, one click would buy
    // that one as well.
    purchaseByCoinBtn->RemoveAllListeners();
    purchaseByCoinBtn->AddListener([self, powerUPName] {
      if (self) self->OnClickToPurchaseByCoin(powerUPName);
    });
  }
  if (purchaseByAdsBtn) {
    purchaseByAdsBtn->RemoveAllListeners();
    purchaseByAdsBtn->AddListener([self, powerUPName] {
      if (self) self->OnClickToWatchAds(powerUPName);
    });
  }
  if (panel_title) panel_title->text = title;
  if (Panel_msg) Panel_msg->text = msg;
  if (panel_PowerUp_img) panel_PowerUp_img->sprite = std::move(powerUP);
  if (gameCoin) gameCoin->text = std::to_string(inGameCurrency->CurrentCurrencyAmount());
  isClosing = false;
  SetOfferButtons(true);  // the popup keeps them off until the panel has popped in
  Show();
  // Held until the close finishes, through a failed coin purchase and its reopening too.
  InputLock::Take(InputHolder::kPurchase);
}

void PowerupPurchasePanel::OnClickToPurchaseByCoin(const std::string& powerUPName) {
  BoardFeedback::Play("btnClick");
  // Off while the deduction is pending, so a second click cannot pay twice.
  SetOfferButtons(false);
  Ref<PowerupPurchasePanel> self = this;
  inGameCurrency->DeductCurrency(
      powerupPurchasePrice, "PowerUp_Purchase", NoBlanks(powerUPName) + "_PowerUp_Purchase", Level(),
      [self, powerUPName](int32_t) {
        std::string key = CountKey(powerUPName);
        // The count is raised before the close, because the continuation runs inside the close and
        // may press the booster again: a stored 0 must already be 1 by then. The count is saved
        // even if the panel is gone.
        if (!key.empty()) Prefs::SetInt(key, Prefs::GetInt(key) + 1);
        LogPurchase(powerUPName, "Coin");
        if (self) self->PowerUpPurchasePanelClose();
      },
      [self] {
        if (!self || !self->P_PurchasePanel) return;
        // Not enough coins: the panel closes and opens again; the continuation waits.
        self->Hide([self] {
          if (!self) return;
          self->P_PurchasePanel->SetActive(false);
          self->ReopenPurchasePanel();
        });
      });
}

void PowerupPurchasePanel::OnClickToWatchAds(const std::string& powerUPName) {
  BoardFeedback::Play("btnClick");
  SetOfferButtons(false);
  Ref<PowerupPurchasePanel> self = this;
  BoardFeedback::ShowRewardedVideo(powerUPName + "_Booster_Purchased", [self, powerUPName](bool rewarded) {
    if (!self) return;
    if (!rewarded) {
      // No reward leaves the panel open with both offers usable again, so the player can retry or
      // pay with coins.
      self->SetOfferButtons(true);
      return;
    }
    std::string key = CountKey(powerUPName);
    if (!key.empty()) Prefs::SetInt(key, Prefs::GetInt(key) + 1);
    LogPurchase(powerUPName, "WatchAd");
    self->PowerUpPurchasePanelClose();
  });
}

void PowerupPurchasePanel::ReopenPurchasePanel() {
  SetOfferButtons(true);
  Show();
}

void PowerupPurchasePanel::PowerUpPurchasePanelClose() {
  if (isClosing) return;  // one close at a time: the continuation must run once
  BoardFeedback::Play("btnClick");
  isClosing = true;
  Ref<PowerupPurchasePanel> self = this;
  auto finish = [self] {
    if (!self) return;
    self->isClosing = false;
    auto cb = std::move(self->action);
    // Moved out and emptied before the call, so a later close cannot run the same continuation
    // again.
    self->action = {};
    if (cb) {
      // An exception must not leave this function, or the panel would stay up and the input hold
      // would never be released.
      try {
        cb();
      } catch (const std::exception& e) {
        Debug::LogError(std::string("purchase panel continuation: ") + e.what());
      }
    }
    // The continuation may have destroyed the panel, so the Ref is tested once more.
    if (!self) return;
    if (self->P_PurchasePanel) self->P_PurchasePanel->SetActive(false);
    InputLock::Release(InputHolder::kPurchase);
  };
  // Runs finish after the closing animation, or immediately if there is none to play.
  Hide(finish);
}

}  // namespace sw
