#include "scenes/MetaHome.h"

#include "home/HomeScreen.h"
#include "platform/Render.h"
#include "progression/GameRateusPanel.h"
#include "progression/MegicToolReword.h"
#include "progression/MetaRewards.h"
#include "progression/RewardClaimer.h"
#include "progression/VideoMania.h"
#include "services/ToastManager.h"

namespace sw {

namespace {

// The home screen as the reward panels see it; registered while the home scene is up.
class HomeRewardTargets : public Component, public HomeRewardFeedback {
 public:
  Ref<HomeScreen> home;
  void Awake() override { Service<HomeRewardFeedback>::Register(this); }
  void OnDestroy() override { Service<HomeRewardFeedback>::Unregister(this); }
  GameObject* coinImg() override { return home ? home->coinImg.get() : nullptr; }
  GameObject* livesImg() override { return home ? home->livesImg.get() : nullptr; }
  GameObject* playBtn() override { return home && home->playBtn ? &home->playBtn->gameObject() : nullptr; }
  void CoinAddEffect() override {
    if (home) home->CoinAddEffect();
  }
  void LivesAddEffect() override {
    if (home) home->LivesAddEffect();
  }
  void PowerupAddEffect() override {
    if (home) home->PowerupAddEffect();
  }
  void CheckGameCurrencyUpdate() override {
    if (home) home->CheckGameCurrencyUpdate();
  }
};

}  // namespace

namespace {
Transform* CanvasOf(HomeScreen& h) {
  GameObject* anchor = h.RewardPanel ? h.RewardPanel.get() : nullptr;
  return anchor ? anchor->transform().parent() : nullptr;
}

}  // namespace

namespace {
// The meta game's side of the home screen's hook points.
class MetaHomeHooks final : public HomeMeta {
 public:
  void OpenRewardChest(HomeScreen& h) override {
    GameObject* outer = h.RewardPanel.get();
    if (!outer) return;
    MegicToolReword* chest = MegicToolReword::Build(&outer->transform());
    if (h.context) h.context->Provide<MegicToolReword>(chest);
    if (GameObject* inner = chest->rewardPanel.get()) inner->SetActive(true);
    chest->rewardPanel = outer;  // collecting hides the home screen's reward panel
    outer->SetActive(true);
    chest->OpenReward();
  }
  bool RewardClaimShowing() override {
    return Service<RewardClaimer>::Get() && Service<RewardClaimer>::Get()->isPanelShow;
  }
  void OpenRateus(HomeScreen& h) override {
    if (GameRateusPanel* p = SceneContext::Of<GameRateusPanel>(h.context.get())) p->RateusPanelOpen();
  }
  void OnHomeStart(HomeScreen& h) override {
    Transform* canvas = CanvasOf(h);
    if (!canvas) return;
    auto* targets =
        CreateUiObject("HomeRewardTargets", canvas, {0, 0}, {10, 10})->AddComponent<HomeRewardTargets>();
    targets->home = &h;
    ToastManager::CreateGameToast();
    RewardClaimer::CreateGameClaimer();
    // On the home tab itself: the offers go with it when the packs tab shows, and the home screen's
    // panels (settings, language, level entry) open over them.
    HomeOffers::Build(h.homeScreen ? &h.homeScreen->transform() : canvas, {0, -560});
    GameRateusPanel* rateUs = GameRateusPanel::Build(canvas);
    if (h.context) h.context->Provide<GameRateusPanel>(rateUs);
  }
};

MetaHomeHooks gHooks;
}  // namespace

void MetaHome::Uninstall() { Service<HomeMeta>::Unregister(&gHooks); }

void MetaHome::Install() { Service<HomeMeta>::Register(&gHooks); }

}  // namespace sw
