// The rewarded-video service over the desktop adapter and its simulated SDK.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/AdsManager.h"
#include "ads/MediationAdsManager.h"
#include "board/BoardFeedback.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/store/Prefs.h"
#include "services/Toast.h"
#include "services/analytics/AppAnalytics.h"
#include "support/FreshStore.h"

using namespace sw;

class RewardedVideoTest : public ::testing::Test {
 protected:
  // The engine, the ad SDK and the analytics are reached through static calls, so what one test
  // leaves in them would reach the next without these resets.
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("ads");
    Debug::SetEcho(false);
    Engine::Reset();
    MediationAdSdk::Reset();
    AppAnalytics::Reset();
    Service<Toast>::Register(&toast_);
  }
  void TearDown() override {
    // Unregistered while toast_ still exists, since the registration was made with its address.
    Service<Toast>::Unregister(&toast_);
    Engine::Reset();
    MediationAdSdk::Reset();
    store_.reset();
  }
  void Step(float seconds) {
    // Rounds to whole frames at 60 per second: 0.1 s gives int(6.5) = 6 frames. The added half
    // keeps a product just below a whole number from losing a frame.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) Engine::Step(1.f / 60);
  }
  MediationAdsManager* Start() {
    auto* m = GameObject::Create("MediationAds")->AddComponent<MediationAdsManager>();
    // The first ad load falls within these frames, so a test sets its simulation values before it
    // calls Start.
    Step(0.1f);
    return m;
  }
  int Count(const std::string& suffix) {
    int n = 0;
    for (auto& e : AppAnalytics::Recorded())
      if (e.name == "Mediation" + suffix) ++n;
    return n;
  }
  // Asks for a video and records every answer.
  void Ask(MediationAdsManager* m, std::vector<bool>& answers) {
    m->ShowRewardedVideo(
        "Magnet_Booster_Purchased", [&answers](bool r) { answers.push_back(r); }, true);
  }
  // Declared ahead of toast_, which keeps a pointer to it. Members are destroyed in reverse order,
  // so the list outlives its writer.
  std::vector<std::string> toasts;
  struct RecordingToast final : Toast {
    std::vector<std::string>* lines;
    explicit RecordingToast(std::vector<std::string>* l) : lines(l) {}
    void ShowToast(const std::string& text) override { lines->push_back(text); }
  } toast_{&toasts};
  std::unique_ptr<FreshStore> store_;
};

TEST_F(RewardedVideoTest, OnDesktopEveryOfferIsGrantedAtOnce) {
  auto* m = Start();
  std::vector<bool> answers;
  Ask(m, answers);
  // No frame is stepped after Ask, so the answer has to arrive inside the call itself.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(MediationAdSdk::IsShowing());
}

TEST_F(RewardedVideoTest, SimulatedVideoRewardsAfterTheCountdownAndAnswersOnce) {
  MediationAdSdk::simulated = true;
  auto* m = Start();
  EXPECT_TRUE(m->isInit);
  EXPECT_EQ(Count("_RewardAd_Available"), 1);
  std::vector<bool> answers;
  Ask(m, answers);
  EXPECT_TRUE(MediationAdSdk::IsShowing());
  EXPECT_EQ(m->AdLocation, "Magnet_Booster_Purchased");
  // The two steps bracket the reward: no answer 4.5 s after the request, exactly one at 5.5 s.
  Step(4.5f);
  EXPECT_TRUE(answers.empty());
  Step(1);
  EXPECT_EQ(answers, std::vector<bool>{true});
  MediationAdSdk::CloseVideo();
  // Gives a second answer, caused by the close, time to appear; the list must still hold just the
  // one.
  Step(2);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(Count("_RewardAd_RewardSuccess"), 1);
  EXPECT_EQ(Count("_RewardAd_Close"), 1);
}

TEST_F(RewardedVideoTest, FailuresAnswerFalse) {
  struct Row {
    const char* what;
    bool noFill, failToShow;
    // Both times are in seconds; rows that use neither an early close nor a late reward carry -1.
    float closeEarlyAfter, rewardAfterClose;
    std::vector<bool> expected;
    bool toast;
  };
  // The last two rows bracket the grace period after an early close: a reward 0.3 s later still
  // answers true, one 3 s later no longer does.
  for (Row r : {Row{"no fill", true, false, -1, -1, {false}, true},
                Row{"fails to show", false, true, -1, -1, {false}, false},
                Row{"closed early", false, false, 2, -1, {false}, false},
                Row{"closed early, reward arrives within the grace", false, false, 2, 0.3f, {true}, false},
                Row{"closed early, reward arrives too late", false, false, 2, 3, {false}, false}}) {
    // Each row needs its own start: the resets come first, then the simulation values, then Start,
    // which already loads an ad with them.
    Engine::Reset();
    MediationAdSdk::Reset();
    toasts.clear();
    MediationAdSdk::simulated = true;
    MediationAdSdk::simulation.noFill = r.noFill;
    MediationAdSdk::simulation.failToShow = r.failToShow;
    MediationAdSdk::simulation.closeEarlyAfter = r.closeEarlyAfter;
    MediationAdSdk::simulation.rewardAfterClose = r.rewardAfterClose;
    auto* m = Start();
    std::vector<bool> answers;
    Ask(m, answers);
    // Long enough for the slowest row, where the close at 2 s and the reward 3 s later add up to 5
    // s.
    Step(8);
    EXPECT_EQ(answers, r.expected) << r.what;
    EXPECT_EQ(!toasts.empty(), r.toast) << r.what;
  }
}

TEST_F(RewardedVideoTest, UnavailableRetriesFiveTimesTenToThirtySecondsApart) {
  MediationAdSdk::simulated = true;
  MediationAdSdk::simulation.noFill = true;
  auto* m = Start();
  EXPECT_EQ(Count("_RewardAd_Unavailable"), 1);
  // Each retry waits 5 s longer than the one before: 10, 15, 20, 25 and 30 s.
  float now = 0, at = 0;
  float delays[] = {10, 15, 20, 25, 30};
  for (int i = 0; i < 5; ++i) {
    at += delays[i];
    // Stops 0.3 s before the retry is due, and the next step ends 0.3 s after it. For the second
    // retry at is 25 and now is 10.3, so this steps 14.4 s to 24.7 and the next one reaches 25.3.
    Step(at - 0.3f - now);
    EXPECT_EQ(Count("_RewardAd_Unavailable"), i + 1) << "retry " << i;
    Step(0.6f);
    now = at + 0.3f;
    EXPECT_EQ(Count("_RewardAd_Unavailable"), i + 2) << "retry " << i;
  }
  // Another minute brings no further attempt: the first failure and five retries make 6 events.
  Step(60);
  EXPECT_EQ(Count("_RewardAd_Unavailable"), 6);
  EXPECT_EQ(m->RV_loadingFailedCounter, -1);
}

TEST_F(RewardedVideoTest, ANewerRequestReplacesAnUnansweredOne) {
  MediationAdSdk::simulated = true;
  // The first video runs to its reward and closes by itself, yet that reward reaches neither list:
  // the first callback was replaced and the second has already had its false.
  MediationAdSdk::simulation.closeAfterReward = true;
  auto* m = Start();
  std::vector<bool> first, second;
  Ask(m, first);
  Ask(m, second);  // the video is showing: this one fails to show
  Step(8);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<bool>{false});
}

TEST_F(RewardedVideoTest, AdditionalConsentString) {
  struct Row {
    const char* consent;
    std::optional<bool> expected;
  };
  // True needs 2878 as a whole entry of the list, so 12878 does not count. A leading 3 or a
  // missing list gives no answer at all, which is different from false.
  for (Row r : {Row{"2~1.2878.35~dv.", true}, Row{"2~1.35.9~dv.", false}, Row{"1~2878", true},
                Row{"3~2878~dv.", std::nullopt}, Row{"2", std::nullopt}, Row{"", std::nullopt},
                Row{"2~12878.3", false}}) {
    // Clears the previous row's consent, which would otherwise hide a string that sets nothing.
    MediationAdSdk::Reset();
    MediationAdsManager::ApplyAdditionalConsent(r.consent);
    EXPECT_EQ(MediationAdSdk::Consent(), r.expected) << r.consent;
  }
}

TEST_F(RewardedVideoTest, TheBoardsVideoHookGoesThroughTheService) {
  MediationAdSdk::simulated = true;
  auto* m = Start();
  MediationAdsManager::WireBoard();
  std::vector<bool> answers;
  BoardFeedback::ShowRewardedVideo("Gameplay_Locked_Frame_Unlock", [&](bool r) { answers.push_back(r); });
  EXPECT_TRUE(m->isRewardedAdPlayedFromGamePlay);
  EXPECT_TRUE(MediationAdSdk::IsShowing());
  Step(6);
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The hook is static and SetUp does not clear it, so it would outlast this test.
  BoardFeedback::Reset();
}

TEST_F(RewardedVideoTest, PrimaryWrapperStartsAndGrantsOnDesktop) {
  auto* a = GameObject::Create("Ads")->AddComponent<AdsManager>();
  Step(0.1f);
  EXPECT_TRUE(a->isInit);
  std::vector<bool> answers;
  a->ShowRewardAd([&](bool r) { answers.push_back(r); });
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(RewardedVideoTest, PrimaryWrapperReadsTheEightSwitchesInRemoteConfigurationOrder) {
  // All, banner, interstitial, app-open, rewarded, rewarded interstitial, rectangle banner, native.
  auto* a = GameObject::Create("Ads")->AddComponent<AdsManager>();
  Step(0.1f);
  // The position in this table is the expectation: switches[i] has to land in fields[i].
  bool AdsManager::*fields[8] = {
      &AdsManager::_isAllAdsOff,          &AdsManager::_isBannerAdsOff,
      &AdsManager::_isInterstitialAdsOff, &AdsManager::_isAppOpenAdsOff,
      &AdsManager::_isRewardedAdsOff,     &AdsManager::_isRewardedInterstitialAdsOff,
      &AdsManager::_isMrecAdsOff,         &AdsManager::_isNativeAdsOff};
  for (int on = 0; on < 8; ++on) {
    std::array<bool, 8> switches;
    switches.fill(true);
    switches[on] = false;  // only this kind of ad is on
    a->PrepareAdManager(switches);
    // Compares all eight fields each time, so two swapped fields show up. With on = 2 only
    // _isInterstitialAdsOff may be false.
    for (int f = 0; f < 8; ++f) EXPECT_EQ(a->*fields[f], f != on) << "switch " << on << ", field " << f;
  }
}
