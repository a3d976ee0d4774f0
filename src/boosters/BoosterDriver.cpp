#include "boosters/BoosterDriver.h"

#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"

namespace sw {

Json BoosterDriver::State() {
  Json s = Json::object();
  for (const BoosterInfo& b : kBoosters) s[b.countKey] = Prefs::GetInt(b.countKey);
  for (const BoosterInfo& b : kBoosters)
    if (*b.lockKey) s[b.lockKey] = Prefs::GetInt(b.lockKey);
  s[kMagicMsgKey] = Prefs::GetInt(kMagicMsgKey);
  PowerUpManager* pm = PowerUpManager::Current();
  if (!pm) return s;
  s["isMagnetuse"] = pm->isMagnetuse;
  s["isShuffling"] = pm->isShuffling;
  s["isFreezeTime"] = pm->isFreezeTime;
  s["isMagicUse"] = pm->isMagicUse;
  s["buttonsDisabled"] = pm->isPowerUpBtnDisabled;
  s["meterFill"] = pm->MagicFill();
  s["meterCharged"] = pm->isUseMagicPowerup;
  s["sliderFillCount"] = pm->sliderFillCount;
  s["freezeTimeLeft"] = pm->isFreezeTimeCounterStart ? pm->currentFirdgeTime : 0.f;
  s["hints"] = {{"magnet", pm->isMagnetHighlight},
                {"shuffle", pm->isShuffleHighlight},
                {"freeze", pm->isFreezeHighlight}};
  s["badges"] = {{"magnet", pm->magnet_Count_Text ? pm->magnet_Count_Text->text : ""},
                 {"shuffle", pm->shuffle_Count_Text ? pm->shuffle_Count_Text->text : ""},
                 {"freeze", pm->freeze_Count_Text ? pm->freeze_Count_Text->text : ""}};
  const auto& r = pm->lastShuffle;
  s["lastShuffle"] = {{"census", r.census},
                      {"K", r.K},
                      {"P", r.P},
                      {"targets", r.targets},
                      {"quietRepeats", pm->quietShuffleCount}};
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  s["purchasePanelOpen"] = pp && pp->P_PurchasePanel && pp->P_PurchasePanel->activeSelf();
  if (pp) s["purchasePrice"] = pp->powerupPurchasePrice;
  return s;
}

Json BoosterDriver::Handle(const Json& command, const Press& press) {
  PowerUpManager* pm = PowerUpManager::Current();
  std::string cmd = command.value("cmd", "");
  if (cmd == "booster") {
    if (!pm) return {{"ok", false}, {"error", "no booster controller"}};
    std::string name = command.value("name", "");
    Button* b = name == "magnet"    ? pm->magnetBtn.get()
                : name == "shuffle" ? pm->shuffleBtn.get()
                : name == "freeze"  ? pm->freezeBtn.get()
                : name == "magic"   ? pm->magicBtn.get()
                                    : nullptr;
    if (name != "magnet" && name != "shuffle" && name != "freeze" && name != "magic")
      return {{"ok", false}, {"error", "name must be magnet, shuffle, freeze or magic"}};
    Json answer = {{"ok", true}};
    if (b && b->gameObject().activeInHierarchy()) {
      answer = press(&b->gameObject());
      if (!answer.value("ok", false)) return answer;
    } else if (!b) {
      // No buttons in this scene: the press itself, and the answer says so.
      if (name == "magnet") pm->MagnetPowerUpClick(true);
      if (name == "shuffle") pm->ShufflePowerUpClick(true);
      if (name == "freeze") pm->FreezePowerUpClick(true);
      if (name == "magic") pm->MagicPowerupUse();
      answer["bypassed"] = "no " + name + " button in this scene: the booster's press was called directly";
    } else {
      return {{"ok", false}, {"error", "the " + name + " button is hidden (locked)"}};
    }
    answer["state"] = State();
    return answer;
  }
  if (cmd == "purchase") {
    PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
    if (!pp || !pp->P_PurchasePanel || !pp->P_PurchasePanel->activeSelf())
      return {{"ok", false}, {"error", "the purchase panel is not open"}};
    std::string by = command.value("by", "");
    Button* b = by == "coin"    ? pp->purchaseByCoinBtn.get()
                : by == "video" ? pp->purchaseByAdsBtn.get()
                : by == "close" ? pp->closeBtn.get()
                                : nullptr;
    if (!b) return {{"ok", false}, {"error", "by must be coin, video or close"}};
    return press(&b->gameObject());
  }
  if (cmd == "video") {
    // The simulated rewarded video: how the next ones behave, and the close button of the one showing.
    AdSimulation& sim = MediationAdSdk::simulation;
    try {
      if (command.contains("noFill")) sim.noFill = command.at("noFill").get<bool>();
      if (command.contains("failToShow")) sim.failToShow = command.at("failToShow").get<bool>();
      if (command.contains("videoSeconds")) sim.videoSeconds = command.at("videoSeconds").get<float>();
      if (command.contains("closeEarlyAfter"))
        sim.closeEarlyAfter = command.at("closeEarlyAfter").get<float>();
      if (command.contains("rewardAfterClose"))
        sim.rewardAfterClose = command.at("rewardAfterClose").get<float>();
    } catch (const std::exception& e) {
      return {{"ok", false}, {"error", std::string("bad video setting: ") + e.what()}};
    }
    bool closed = false;
    Json answer = {{"ok", true}};
    if (command.value("close", false) && MediationAdSdk::IsShowing()) {
      // The video's own close button, pressed as a player presses it.
      GameObject* close = SceneManager::GetActiveScene().Find("RewardedVideoClose");
      if (!close) close = SceneManager::KeptScene().Find("RewardedVideoClose");
      if (close) {
        answer = press(close);
        if (!answer.value("ok", false)) return answer;
      } else {
        MediationAdSdk::CloseVideo();
        answer["bypassed"] = "the video shows no close button: it was closed directly";
      }
      closed = !MediationAdSdk::IsShowing();
    }
    answer["simulated"] = MediationAdSdk::simulated;
    answer["showing"] = MediationAdSdk::IsShowing();
    answer["closed"] = closed;
    return answer;
  }
  return {{"ok", false}, {"error", "unknown booster command"}};
}

}  // namespace sw
