/*
 * Turns offers to watch a rewarded video into SDK calls and turns the SDK's events back into one
 * answer per request. StartUp waits for the network, applies consent and starts the SDK; its init
 * event then loads the first video and opens the gate isRVEvenetSubscribed, without which the
 * video events are ignored. ShowRewardedVideo gives each request a new id, and the reward,
 * show-failure and close events all end in Answer, which drops stale or repeated answers. The
 * board reaches the same path through the small adapter at the end.
 */
#include "ads/MediationAdsManager.h"

#include "board/BoardFeedback.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/device/Connectivity.h"
#include "platform/store/Prefs.h"
#include "sdk/QuorvelManager.h"
#include "services/Toast.h"
#include "services/analytics/AdRevenue.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/GameAnalyzer.h"
#include "services/analytics/ProductAnalyticsManager.h"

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
  // Start-up registered a plain pointer to this component, so it is withdrawn before the component
  // goes away.
  Service<MediationAdListener>::Unregister(this);
}

void MediationAdsManager::Start() {
  if (isOn) StartCoroutine(StartUp());
}

void MediationAdsManager::ApplyAdditionalConsent(const std::string& s) {
  Debug::LogVerbose("IABTCF_AddtlConsent: " + s);
  // An empty string, or one without '~', leaves the SDK's consent as it was; so does a version
  // other than 1 or 2.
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
  // Walks the dot-separated ids between the first and second '~'. For "2~43.2878.70~dv.12", second
  // is "43.2878.70" and the second id matches, so consent is set to true; "1~43.70" sets it to
  // false. Whole ids are compared, so "12878" does not match.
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
  while (!Connectivity::IsReachable()) co_await NextFrame{};
  ApplyAdditionalConsent(Prefs::GetString("IABTCF_AddtlConsent"));
  MediationAdSdk::SetUserId(QuorvelManager::DeviceId());
  // The listener is registered before Init, so the init event finds it even if it comes at once.
  Service<MediationAdListener>::Register(this);
  MediationAdSdk::Init(TestingMode::IsOn() ? appKeyTesting : appKeyLive);
}

void MediationAdsManager::LogEvent(const std::string& suffix,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
  // The suffix brings its own underscore: "Mediation" and "_RewardAd_Close" give
  // "Mediation_RewardAd_Close". Only the product analytics event carries the parameters.
  std::string name = eventPrefix + suffix;
  GameAnalyzer::LogTheEvent(name);
  ProductAnalyticsManager::Custom(name, params);
}

void MediationAdsManager::LoadRewardedAd() {
  MediationAdSdk::LoadRewardedVideo();
  if (!isRVEvenetSubscribed) Subscribe();
}

void MediationAdsManager::LoadAgainRVAd() { MediationAdSdk::LoadRewardedVideo(); }

void MediationAdsManager::Subscribe() { isRVEvenetSubscribed = true; }

void MediationAdsManager::OnInitCompleted() {
  isInit = true;
  LoadRewardedAd();
}

void MediationAdsManager::OnImpression(const AdInfo& info) {
  if (info.revenue <= 0) return;
  AdImpression impression{info.adNetwork, info.adUnit,  info.instanceName, AdLocation,
                          info.precision, info.country, info.revenue,      std::nullopt};
  // The lifetime revenue of this device, kept with the other ad settings.
  double ltv = static_cast<double>(Prefs::GetFloat("Ad_Lifetime_Revenue")) + info.revenue;
  Prefs::SetFloat("Ad_Lifetime_Revenue", static_cast<float>(ltv));
  // The reported total includes this impression: 1.50 stored and 0.02 earned give 1.52.
  impression.lifetimeRevenue = ltv;
  AdRevenue::Report(impression, Prefs::GetInt("CurrentLevel"));
}

void MediationAdsManager::OnAvailable(const AdInfo& info) {
  if (!isRVEvenetSubscribed) return;
  // A video arrived, so the retry budget and the delay go back to their starting values.
  RV_loadingFailedCounter = 5;
  RVAdRetryTime = 10;
  LogEvent("_RewardAd_Available", {{"Network", info.adNetwork}});
}

void MediationAdsManager::OnUnavailable() {
  if (!isRVEvenetSubscribed) return;
  LogEvent("_RewardAd_Unavailable", {{"Error", "Unavailable"}});
  // Starting from 5 tries and 10 seconds, unavailable events in a row schedule retries after 10,
  // 15, 20, 25 and 30 seconds; the sixth schedules none until OnAvailable resets both values.
  if (RV_loadingFailedCounter > 0) {
    // Game time, so a paused game does not keep asking.
    StartCoroutine([](Ref<MediationAdsManager> m, float d) -> Routine {
      // The lambda captures nothing and takes its values as parameters: a coroutine copies those
      // into its frame, while captures would die with the temporary lambda at the first wait.
      co_await Seconds{d};
      if (m) m->LoadAgainRVAd();
    }(this, RVAdRetryTime));
  }
  RV_loadingFailedCounter -= 1;
  RVAdRetryTime += 5;
}

void MediationAdsManager::OnOpened(const AdInfo& info) {
  if (isRVEvenetSubscribed) LogEvent("_RewardAd_Oppened", {{"Network", info.adNetwork}});
}

void MediationAdsManager::OnClicked(const AdInfo& info) {
  if (isRVEvenetSubscribed) LogEvent("_RewardAd_Clicked", {{"Network", info.adNetwork}});
}

void MediationAdsManager::OnShowFailed(const AdError& e, const AdInfo& info) {
  if (!isRVEvenetSubscribed) return;
  LogEvent("_RewardAd_ShowFailed", {{"Network", info.adNetwork},
                                    {"Error", NoBlanks(e.description)},
                                    {"ErrorCode", std::to_string(e.code)}});
  Answer(request_, false);
}

void MediationAdsManager::OnRewarded(const std::string&, const AdInfo& info) {
  if (!isRVEvenetSubscribed) return;
  LogEvent("_RewardAd_RewardSuccess", {{"Network", info.adNetwork}});
  AttributionManager::Event("af_rewarded_displayed");
  // Set before Answer, since the callback may start a new request that resets this flag.
  rewarded_ = true;
  Answer(request_, true);
  LoadRewardedAd();
}

void MediationAdsManager::OnClosed(const AdInfo& info) {
  if (!isRVEvenetSubscribed) return;
  LogEvent("_RewardAd_Close", {{"Network", info.adNetwork}});
  // Nothing is left to wait for; after a reward, OnRewarded has already asked for the next video.
  if (answered_ || rewarded_) return;
  // A reward may still follow the close: give it a moment, then answer false.
  StartCoroutine([](Ref<MediationAdsManager> m, uint64_t r, float grace) -> Routine {
    // Real time, so the answer still comes while game time stands still. If a newer request has
    // started by then, the old id r no longer matches and Answer ignores it.
    co_await RealSeconds{grace};
    if (m) m->Answer(r, false);
  }(this, request_, closeGraceSeconds));
  // The closed video is gone: ask for the next one.
  LoadRewardedAd();
}

void MediationAdsManager::Answer(uint64_t request, bool granted) {
  if (request == 0 || request != request_ || answered_) return;
  // The state is settled before the call, so the callback may itself call ShowRewardedVideo
  // without its new callback being overwritten.
  answered_ = true;
  auto cb = std::move(_isRewardGranted);
  _isRewardGranted = {};
  SafeCall("rewarded video callback", cb, granted);
}

void MediationAdsManager::ShowRewardedVideo(const std::string& AdCallLocation,
                                            std::function<void(bool)> isRewardGranted,
                                            bool isPlayedFromgamePlay) {
  isRewardedAdPlayedFromGamePlay = isPlayedFromgamePlay;
  _isRewardGranted = std::move(isRewardGranted);
  AdLocation = AdCallLocation;
  // The first id is 1, which leaves 0 free to mean that there is no request.
  uint64_t req = ++request_;
  answered_ = false;
  rewarded_ = false;
  if (!MediationAdSdk::simulated) {
    // Desktop: no ad network, the offer is granted at once.
    Answer(req, true);
    return;
  }
  // Sent before the availability check, so it counts offers taken up, including those that end in
  // the unavailable toast.
  AttributionManager::Event("af_rewarded_show");
  if (MediationAdSdk::IsRewardedVideoAvailable()) {
    MediationAdSdk::ShowRewardedVideo(AdCallLocation);
    return;
  }
  Toast::Show("toast_video_unavailable");  // "Rewarded video unavailable"
  Debug::LogVerbose("Rewarded video unavailable");
  Answer(req, false);
}

void MediationAdsManager::OnApplicationPause(bool paused) { MediationAdSdk::SetPause(paused); }

namespace {
// The board's rewarded videos go through the service (played from gameplay).
struct BoardVideo final : RewardedVideo {
  void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) override {
    // The instance is looked up at each call, so the adapter can be registered before the service
    // exists; without one the board is told false.
    if (MediationAdsManager* m = MediationAdsManager::instance.get())
      m->ShowRewardedVideo(placement, std::move(done), true);
    else if (done)
      done(false);
  }
  bool IsShowing() const override { return MediationAdSdk::IsShowing(); }
};
}  // namespace

void MediationAdsManager::WireBoard() {
  // Static because the registry is handed its address, which must stay valid after this function
  // returns.
  static BoardVideo video;
  Service<RewardedVideo>::Register(&video);
}

}  // namespace sw
