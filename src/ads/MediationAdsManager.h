#pragma once
// The rewarded-video service: every offer to watch a video goes through ShowRewardedVideo, which
// shows a video of the mediation ad SDK and answers once whether the reward was earned.
//
// A video closed before its reward: the SDK may still send the reward a moment after the close, so
// the close starts a grace period (closeGraceSeconds of real time); a reward within it answers
// true, otherwise the request answers false when it ends. Each request has its own id and answers
// at most once; a newer request replaces an unanswered one, which then gets no answer.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/ads/MediationAdSdk.h"

namespace sw {

class MediationAdsManager : public Component, public MediationAdListener {
 public:
  static inline Ref<MediationAdsManager> instance;

  bool isOn = true;
  bool isInit = false;
  std::string AdLocation;
  std::function<void(bool)> _isRewardGranted;
  bool isRewardedAdPlayedFromGamePlay = false;
  bool isRVEvenetSubscribed = false;
  int RV_loadingFailedCounter = 5;
  float RVAdRetryTime = 10;
  float closeGraceSeconds = 1.0f;         // wait for a late reward after an early close
  std::string eventPrefix = "Mediation";  // the SDK's name in event names (deployment value)
  std::string appKeyLive = "shelfwise-live", appKeyTesting = "shelfwise-test";

  void Awake() override;  // one instance; a second copy destroys itself
  void Start() override;  // starts the SDK once the internet is reachable
  void OnDestroy() override;

  // Shows a rewarded video; isRewardGranted is called at most once for this request.
  void ShowRewardedVideo(const std::string& AdCallLocation, std::function<void(bool)> isRewardGranted,
                         bool isPlayedFromgamePlay);
  void LoadRewardedAd();
  void LoadAgainRVAd();
  // App paused or resumed: passed on to the SDK.
  void OnApplicationPause(bool paused) override;
  // Applies the additional-consent string ("IABTCF_AddtlConsent") to the SDK.
  static void ApplyAdditionalConsent(const std::string& addtlConsent);
  // The board's rewarded videos go through this service (played from gameplay).
  static void WireBoard();

  // The SDK's events (registered once the SDK starts; the video events count once subscribed).
  void OnInitCompleted() override;
  void OnImpression(const AdInfo& info) override;
  void OnAvailable(const AdInfo& info) override;
  void OnUnavailable() override;
  void OnOpened(const AdInfo& info) override;
  void OnClicked(const AdInfo& info) override;
  void OnShowFailed(const AdError& error, const AdInfo& info) override;
  void OnRewarded(const std::string& placement, const AdInfo& info) override;
  void OnClosed(const AdInfo& info) override;

 private:
  Routine StartUp();
  void Subscribe();
  void Answer(uint64_t request, bool granted);
  void LogEvent(const std::string& suffix, const std::vector<std::pair<std::string, std::string>>& params);
  uint64_t request_ = 0;   // id of the current request (0: none)
  bool answered_ = true;   // the current request has answered
  bool rewarded_ = false;  // the current request's reward arrived
};

}  // namespace sw
