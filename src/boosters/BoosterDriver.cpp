/*
 * Gives the headless driver a JSON view of the boosters and a way to operate them. State reads the
 * saved counts and locks first, then adds live values from the current PowerUpManager and from the
 * purchase panel. Handle picks a branch by "cmd" and sends button presses through the caller's
 * press callback, so they meet the same obstacles as a player's finger. Where a scene has no
 * button to press, it calls the booster or the video directly and says so under "bypassed". A
 * successful booster command carries a fresh State in its answer, so the caller sees the effect at
 * once.
 */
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
  // A row whose lock key is an empty string has no saved lock, so it adds no entry here.
  for (const BoosterInfo& b : kBoosters)
    if (*b.lockKey) s[b.lockKey] = Prefs::GetInt(b.lockKey);
  s[kMagicMsgKey] = Prefs::GetInt(kMagicMsgKey);
  PowerUpManager* pm = PowerUpManager::Current();
  // Without a controller the answer holds only the saved values. A reader must expect the live
  // keys, from "isMagnetuse" down to "purchasePrice", to be absent.
  if (!pm) return s;
  s["isMagnetuse"] = pm->magnet().Running();
  s["isShuffling"] = pm->shuffle().Running();
  s["isFreezeTime"] = pm->freeze().Running();
  s["isMagicUse"] = pm->magic().Running();
  s["buttonsDisabled"] = pm->isPowerUpBtnDisabled;
  s["meterFill"] = pm->magic().Fill();
  s["meterCharged"] = pm->magic().charged;
  s["sliderFillCount"] = pm->magic().sliderFillCount;
  // The time left counts only while the countdown runs. Otherwise 0 is reported, whatever timeLeft
  // still holds.
  s["freezeTimeLeft"] = pm->freeze().counting ? pm->freeze().timeLeft : 0.f;
  Json hints = Json::object(), badges = Json::object(), refusals = Json::object();
  for (auto& b : pm->Boosters()) {
    refusals[b->Row().key] = RefusalName(b->WhyNot());
    // Refusals cover every booster of the controller, but an uncounted one has no hint or badge
    // entry. The badge is the text on the button, which can be compared with the saved count
    // above.
    if (!b->Counted()) continue;
    hints[b->Row().key] = b->highlighted;
    badges[b->Row().key] = b->view.countText ? b->view.countText->text : "";
  }
  s["hints"] = hints;
  s["badges"] = badges;
  s["refusals"] = refusals;
  const auto& r = pm->shuffle().lastShuffle;
  s["lastShuffle"] = {{"census", r.census},
                      {"K", r.K},
                      {"P", r.P},
                      {"targets", r.targets},
                      {"quietRepeats", pm->shuffle().quietShuffleCount}};
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  // No panel object and a hidden panel both read as false here. The price is added only when the
  // panel object exists, open or not.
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
    const BoosterInfo* row = nullptr;
    // The name is looked up among the controller's own boosters, not in kBoosters, so Get below is
    // asked only for a kind that the controller holds.
    for (auto& b : pm->Boosters())
      if (name == b->Row().key) row = &b->Row();
    if (!row) return {{"ok", false}, {"error", "name must be magnet, shuffle, freeze or magic"}};
    Button* b = pm->Get(row->kind)->view.button.get();
    Json answer = {{"ok", true}};
    // Three cases: a visible button is pressed through the callback, a missing button is replaced
    // by a direct Press, and a button that exists but is hidden is an error, because a player
    // could not press it either.
    if (b && b->gameObject().activeInHierarchy()) {
      answer = press(&b->gameObject());
      if (!answer.value("ok", false)) return answer;
    } else if (!b) {
      // No buttons in this scene: the press itself, and the answer says so.
      pm->Press(row->kind, true);
      answer["bypassed"] = "no " + name + " button in this scene: the booster's press was called directly";
    } else {
      return {{"ok", false}, {"error", "the " + name + " button is hidden (locked)"}};
    }
    answer["state"] = State();
    return answer;
  }
  if (cmd == "purchase") {
    PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
    // The coin, video and close buttons live inside this panel, so they are refused while it is
    // hidden.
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
    // Settings are applied one by one and a value of the wrong type throws. With noFill true and
    // videoSeconds "x", noFill stays set and the answer is the error for videoSeconds.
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
    // Asking to close when no video is showing is not an error: the answer stays ok with "closed"
    // false.
    if (command.value("close", false) && MediationAdSdk::IsShowing()) {
      // The video's own close button, pressed as a player presses it.
      GameObject* close = SceneManager::GetActiveScene().Find("RewardedVideoClose");
      // The button is searched for in the active scene first, then in the kept scene.
      if (!close) close = SceneManager::KeptScene().Find("RewardedVideoClose");
      if (close) {
        answer = press(close);
        if (!answer.value("ok", false)) return answer;
      } else {
        MediationAdSdk::CloseVideo();
        answer["bypassed"] = "the video shows no close button: it was closed directly";
      }
      // Read back from the SDK instead of assumed, since a successful press does not by itself
      // prove that the video has ended.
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
