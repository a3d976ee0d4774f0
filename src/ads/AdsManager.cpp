/*
 * Drives the primary ad wrapper over a simulated ad SDK: one instance survives scene changes,
 * waits for the network, checks consent, then loads and shows the rewarded format that remote
 * configuration chose. PrepareAdManager stores the switches and the option, and half a second
 * later LoadChosen sets the loaded flag that ShowRewardAd reads. In simulation ShowRewardAd parks
 * the caller's callback in a member, and either its delayed step or the overlay's close button
 * reaches it through Answer. Without the simulated SDK, or with byPassAds set, the reward is
 * granted at once.
 */
#include "ads/AdsManager.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/device/Connectivity.h"
#include "services/RemoteValues.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

void AdsManager::Awake() {
  if (instance && instance.get() != this) {
    Destroy(&gameObject());
    return;
  }
  instance = this;
  AdSwitchTarget::instance = this;
  SceneManager::DontDestroyOnLoad(&gameObject().transform().root()->gameObject());
}

void AdsManager::OnDestroy() {
  // Cleared only when they point here, so a duplicate that Awake turned away does not wipe the
  // surviving instance.
  if (instance.get() == this) instance.reset();
  if (AdSwitchTarget::instance.get() == this) AdSwitchTarget::instance.reset();
}

void AdsManager::Start() {
  if (isOn) StartCoroutine(StartUp());
}

Routine AdsManager::StartUp() {
  while (!Connectivity::IsReachable()) co_await NextFrame{};
  // The consent answer: ads may be requested unless the player refused them.
  if (MediationAdSdk::Consent() == false) {
    Debug::LogVerbose("Primary ads: consent does not allow ad requests");
    co_return;
  }
  // The desktop primary SDK has one adapter, which is always ready.
  Debug::LogVerbose("Primary ads adapter desktop: ready");
  isInit = true;
}

void AdsManager::PrepareAdManager(const std::array<bool, 8>& s) {
  _isAllAdsOff = s[0];
  _isBannerAdsOff = s[1];
  _isInterstitialAdsOff = s[2];
  // Remote configuration passes the switches in its key order: app-open comes before the two rewarded kinds.
  _isAppOpenAdsOff = s[3];
  _isRewardedAdsOff = s[4];
  _isRewardedInterstitialAdsOff = s[5];
  _isMrecAdsOff = s[6];
  _isNativeAdsOff = s[7];
  if (RemoteValues* rv = RemoteValues::instance.get()) {
    rewardedId = rv->GetValue("android_Rewarded_Ad_Id");
    rewardedIntersititialAdId = rv->GetValue("android_RewardedIntersititial_Ad_Id");
    rewardedOption = rv->GetValue("android_rewarded_ad_option");
  }
  // The delayed step holds a Ref and tests it, because the component may be destroyed within the
  // half second.
  Ref<AdsManager> self = this;
  Wait(this, 0.5f, [self] {
    if (self && !self->_isAllAdsOff) self->LoadChosen();
  });
}

void AdsManager::LoadChosen() {
  // The simulated SDK has fill unless told otherwise; on plain desktop nothing can be loaded.
  bool fill = MediationAdSdk::simulated && !MediationAdSdk::simulation.noFill;
  if (rewardedOption == "0" && !_isRewardedAdsOff) {
    isRewardAdLoaded = fill;
    GameAnalyzer::LogTheEvent(fill ? "Rewarded_Ad_Loaded" : "Rewarded_Ad_Loading_Failed");
  } else if (rewardedOption == "1") {
    if (_isRewardedInterstitialAdsOff) {
      // A switched-off format will not load, so a caller already waiting for it is answered false
      // here.
      if (rewardedIntersititialcallBack) Answer(false);
      return;
    }
    isRewardIntersititialAdLoaded = fill;
    GameAnalyzer::LogTheEvent(fill ? "RewardedIntersititial_Ad_Loaded"
                                   : "RewardedIntersititial_Ad_Loading_Failed");
  }
}

void AdsManager::Answer(bool granted) {
  // Both callbacks are moved out and the members emptied before the calls, so a callback that
  // calls ShowRewardAd again can store a new one without losing it here, and a repeated Answer
  // finds nothing to call.
  auto a = std::move(rewardedAdCallBack);
  auto b = std::move(rewardedIntersititialcallBack);
  rewardedAdCallBack = {};
  rewardedIntersititialcallBack = {};
  for (auto* cb : {&a, &b})
    if (*cb) {
      // A standard exception from one callback is logged, so the other still gets its answer.
      try {
        (*cb)(granted);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("reward callback: ") + e.what());
      }
    }
}

void AdsManager::ShowRewardAd(std::function<void(bool)> isRewardGranted) {
  if (!MediationAdSdk::simulated || byPassAds) {
    if (isRewardGranted) isRewardGranted(true);
    return;
  }
  bool inter = rewardedOption == "1";
  // Read before the two-second wait: a load that finishes in the meantime does not change the
  // outcome of this show.
  bool loaded = inter ? isRewardIntersititialAdLoaded : isRewardAdLoaded;
  (inter ? rewardedIntersititialcallBack : rewardedAdCallBack) = std::move(isRewardGranted);
  Ref<AdsManager> self = this;
  Wait(this, 2, [self, inter, loaded] {
    if (!self) return;
    if (!loaded) {
      GameAnalyzer::LogTheEvent(inter ? "RewardedIntersititial_Ad_Failed_To_Show"
                                      : "Rewarded_Ad_Failed_To_Show");
      self->Answer(false);
      self->LoadChosen();
      return;
    }
    (inter ? self->isRewardIntersititialAdLoaded : self->isRewardAdLoaded) = false;
    GameAnalyzer::LogTheEvent(inter ? "RewardedIntersitital_Ad_Open" : "Rewarded_Ad_Open");
    GameAnalyzer::LogTheEvent(inter ? "RewardedIntersititial_Ad_Reward_Granted"
                                    : "Rewarded_Ad_Reward_Granted");
    if (inter)
      Wait(self.get(), 0.2f, [self] {
        if (self) self->Answer(true);
      });
    else
      self->Answer(true);
  });
}

void AdsManager::onClickToCloseAdLoader() { Answer(false); }

}  // namespace sw
