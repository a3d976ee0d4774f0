#include "ads/MediationAdsManager.h"

#include "board/BoardFeedback.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

namespace {
std::string NoBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}
}  // namespace

void MediationAdsManager::Awake() {
  if (instance && instance.get() != this) {
    Destroy(&gameObject());
    return;
  }
  instance = this;
  SceneManager::DontDestroyOnLoad(&gameObject().transform().root()->gameObject());
}

void MediationAdsManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void MediationAdsManager::Start() {
  if (isOn) StartCoroutine(StartUp());
}

void MediationAdsManager::ApplyAdditionalConsent(const std::string& s) {
  Debug::LogVerbose("IABTCF_AddtlConsent: " + s);
  if (s.empty()) return;
  size_t tilde = s.find('~');
  if (tilde == std::string::npos) return;
  std::string first = s.substr(0, tilde), rest = s.substr(tilde + 1);
  size_t next = rest.find('~');
  std::string second = next == std::string::npos ? rest : rest.substr(0, next);
  if (first != "1" && first != "2") return;
  // The mediation provider's number in the additional-consent list.
  bool listed = false;
  size_t start = 0;
  while (start <= second.size()) {
    size_t dot = second.find('.', start);
    std::string id = second.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (id == "2878") listed = true;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  MediationAdSdk::SetConsent(listed);
}

Routine MediationAdsManager::StartUp() {
  while (isInternetReachable && !isInternetReachable()) co_await NextFrame{};
  ApplyAdditionalConsent(Prefs::GetString("IABTCF_AddtlConsent"));
  MediationAdSdk::SetUserId(deviceId ? deviceId() : std::string());
  Ref<MediationAdsManager> self = this;
  MediationAdSdk::onInitCompleted = [self] {
    if (!self) return;
    self->isInit = true;
    self->LoadRewardedAd();
  };
  MediationAdSdk::onImpression = [self](const AdInfo& info) {
    if (self && info.revenue > 0 && adRevenue) adRevenue(info, self->AdLocation);
  };
  bool testing = isTestingMode && isTestingMode();
  MediationAdSdk::Init(testing ? appKeyTesting : appKeyLive);
}

void MediationAdsManager::LogEvent(const std::string& suffix,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
  std::string name = eventPrefix + suffix;
  GameAnalyzer::LogTheEvent(name);
  if (productCustomEvent) productCustomEvent(name, params);
}

void MediationAdsManager::LoadRewardedAd() {
  MediationAdSdk::LoadRewardedVideo();
  if (!isRVEvenetSubscribed) Subscribe();
}

void MediationAdsManager::LoadAgainRVAd() { MediationAdSdk::LoadRewardedVideo(); }

void MediationAdsManager::Subscribe() {
  isRVEvenetSubscribed = true;
  Ref<MediationAdsManager> self = this;
  MediationAdSdk::onAvailable = [self](const AdInfo& info) {
    if (!self) return;
    self->RV_loadingFailedCounter = 5;
    self->RVAdRetryTime = 10;
    self->LogEvent("_RewardAd_Available", {{"Network", info.adNetwork}});
  };
  MediationAdSdk::onUnavailable = [self] {
    if (!self) return;
    self->LogEvent("_RewardAd_Unavailable", {{"Error", "Unavailable"}});
    if (self->RV_loadingFailedCounter > 0) {
      // Game time, so a paused game does not keep asking.
      Ref<MediationAdsManager> s2 = self;
      float delay = self->RVAdRetryTime;
      self->StartCoroutine([](Ref<MediationAdsManager> m, float d) -> Routine {
        co_await Seconds{d};
        if (m) m->LoadAgainRVAd();
      }(s2, delay));
    }
    self->RV_loadingFailedCounter -= 1;
    self->RVAdRetryTime += 5;
  };
  MediationAdSdk::onOpened = [self](const AdInfo& info) {
    if (self) self->LogEvent("_RewardAd_Oppened", {{"Network", info.adNetwork}});
  };
  MediationAdSdk::onClicked = [self](const AdInfo& info) {
    if (self) self->LogEvent("_RewardAd_Clicked", {{"Network", info.adNetwork}});
  };
  MediationAdSdk::onShowFailed = [self](const AdError& e, const AdInfo& info) {
    if (!self) return;
    self->LogEvent("_RewardAd_ShowFailed", {{"Network", info.adNetwork},
                                            {"Error", NoBlanks(e.description)},
                                            {"ErrorCode", std::to_string(e.code)}});
    self->Answer(self->request_, false);
  };
  MediationAdSdk::onRewarded = [self](const std::string&, const AdInfo& info) {
    if (!self) return;
    self->LogEvent("_RewardAd_RewardSuccess", {{"Network", info.adNetwork}});
    if (attributionEvent) attributionEvent("af_rewarded_displayed");
    self->rewarded_ = true;
    self->Answer(self->request_, true);
    self->LoadRewardedAd();
  };
  MediationAdSdk::onClosed = [self](const AdInfo& info) {
    if (!self) return;
    self->LogEvent("_RewardAd_Close", {{"Network", info.adNetwork}});
    if (self->answered_ || self->rewarded_) return;
    // A reward may still follow the close: give it a moment, then answer false.
    uint64_t req = self->request_;
    Ref<MediationAdsManager> s2 = self;
    self->StartCoroutine([](Ref<MediationAdsManager> m, uint64_t r, float grace) -> Routine {
      co_await RealSeconds{grace};
      if (m) m->Answer(r, false);
    }(s2, req, self->closeGraceSeconds));
    // The closed video is gone: ask for the next one.
    self->LoadRewardedAd();
  };
}

void MediationAdsManager::Answer(uint64_t request, bool granted) {
  if (request == 0 || request != request_ || answered_) return;
  answered_ = true;
  auto cb = std::move(_isRewardGranted);
  _isRewardGranted = {};
  if (!cb) return;
  try {
    cb(granted);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("rewarded video callback: ") + e.what());
  }
}

void MediationAdsManager::ShowRewardedVideo(const std::string& AdCallLocation,
                                            std::function<void(bool)> isRewardGranted,
                                            bool isPlayedFromgamePlay) {
  isRewardedAdPlayedFromGamePlay = isPlayedFromgamePlay;
  _isRewardGranted = std::move(isRewardGranted);
  AdLocation = AdCallLocation;
  uint64_t req = ++request_;
  answered_ = false;
  rewarded_ = false;
  if (!MediationAdSdk::simulated) {
    // Desktop: no ad network, the offer is granted at once.
    Answer(req, true);
    return;
  }
  if (attributionEvent) attributionEvent("af_rewarded_show");
  if (MediationAdSdk::IsRewardedVideoAvailable()) {
    MediationAdSdk::ShowRewardedVideo(AdCallLocation);
    return;
  }
  if (showToast) showToast("Rewarded video unavailable");
  Debug::Log("Rewarded video unavailable");
  Answer(req, false);
}

void MediationAdsManager::OnApplicationPause(bool paused) { MediationAdSdk::SetPause(paused); }

void MediationAdsManager::WireBoard() {
  BoardFeedback::showRewardedVideo = [](const std::string& placement, std::function<void(bool)> done) {
    if (MediationAdsManager* m = instance.get())
      m->ShowRewardedVideo(placement, std::move(done), true);
    else if (done)
      done(false);
  };
}

}  // namespace sw
