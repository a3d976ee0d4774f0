#pragma once
// The primary ad wrapper: started with the consent check, prepared by remote configuration with
// the eight ad switches, and able to show a rewarded format. The game shows its videos through
// MediationAdsManager; this wrapper's ShowRewardAd has no caller in the game but works the same
// way over the simulated SDK.
#include <array>
#include <functional>
#include <string>

#include "content/RemoteConfigManager.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class AdsManager : public AdSwitchTarget {
 public:
  static inline Ref<AdsManager> instance;

  bool isOn = true;
  bool byPassAds = false;
  bool isInit = false;
  bool _isAllAdsOff = true, _isBannerAdsOff = true, _isInterstitialAdsOff = true, _isRewardedAdsOff = true,
       _isRewardedInterstitialAdsOff = true, _isAppOpenAdsOff = true, _isMrecAdsOff = true,
       _isNativeAdsOff = true;
  std::string rewardedId, rewardedIntersititialAdId;
  bool isRewardAdLoaded = false, isRewardIntersititialAdLoaded = false;
  std::function<void(bool)> rewardedAdCallBack, rewardedIntersititialcallBack;
  std::string rewardedOption;  // "0" rewarded, "1" rewarded interstitial

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // The eight switches in their order; loads the chosen rewarded format 0.5 s later.
  void PrepareAdManager(const std::array<bool, 8>& switches) override;
  // Shows the chosen rewarded format; the callback answers once.
  void ShowRewardAd(std::function<void(bool)> isRewardGranted);
  // The waiting overlay's close button: both pending callbacks answer false.
  void onClickToCloseAdLoader();

 private:
  Routine StartUp();
  void LoadChosen();
  void Answer(bool granted);
};

}  // namespace sw
