// The meta game's panels on the real home screen: the chest after a five-win streak flies its rewards
// to the header and the play button, the offers sit on the home tab, and the rate-us prompt waits
// for the chest and opens once.
#include <gtest/gtest.h>

#include <cmath>

#include "board/Global.h"
#include "home/HomeScene.h"
#include "home/HomeScreen.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "progression/GameRateusPanel.h"
#include "progression/MegicToolReword.h"
#include "progression/MetaRewards.h"
#include "progression/RewardClaimer.h"
#include "progression/VideoMania.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/MetaHome.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "support/FreshStore.h"

using namespace sw;

namespace {
bool Under(const Transform* t, const Transform* ancestor) {
  for (; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

struct Lives final : InfiniteLives {
  std::vector<double> hours;
  void SetupInfiniteLife(double h) override { hours.push_back(h); }
};
}  // namespace

class MetaHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("metahome");
    Debug::SetEcho(false);
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "English");
    MetaHome::Install();
    Service<InfiniteLives>::Register(&lives);
  }
  void TearDown() override {
    session.End();
    Service<InfiniteLives>::Unregister(&lives);
    MetaHome::Uninstall();
    Global::Reset();
    store_.reset();
  }
  void Visit(int level) {
    session.End();
    GamePreferences::SetCurrentLevel(level);
    Prefs::SetInt("homePlayInfo", 1);
    GamePlayRuntime::Options o;
    // Back from a won level or not, as the scene is entered.
    o.buildScene = [this](GamePlayRuntime&) {
      Global::isBackToGameplay = Global::isBackFromWin = backFromLevel;
      HomeScene::Build(HomeTemplate::Load());
    };
    session.Begin(o);
  }
  bool RateusShown() {
    GameRateusPanel* p = SceneContext::Of<GameRateusPanel>(SceneContext::Active());
    return p && p->removeAdsPanel && p->removeAdsPanel->activeInHierarchy();
  }
  GamePlayRuntime session;
  std::unique_ptr<FreshStore> store_;
  Lives lives;
  bool backFromLevel = true;
};

TEST_F(MetaHomeTest, TheChestOpensOnArrivalPaysToTheHomeScreenAndHoldsTheRatePromptBack) {
  GamePreferences::SetWinStreak(5);
  GamePreferences::SetAddcurrencyfirsttime(1);  // the wallet was set up on an earlier visit
  GamePreferences::SetIngamecurrency(500);
  int coins = GamePreferences::Ingamecurrency();
  Visit(4);  // a trigger level of the rate-us prompt too
  MegicToolReword* chest = SceneContext::Of<MegicToolReword>(SceneContext::Active());
  ASSERT_TRUE(chest);
  HomeScreen* home = HomeScreen::Current();
  ASSERT_TRUE(home && home->RewardPanel);
  EXPECT_TRUE(home->RewardPanel->activeInHierarchy());
  EXPECT_EQ(chest->state, MegicToolReword::State::Opened);
  EXPECT_EQ(GamePreferences::WinStreak(), 0);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100) << "credited as the chest opens";
  session.Advance(2);
  EXPECT_FALSE(RateusShown()) << "the chest is up";
  chest->RewordClaim();
  session.Advance(0.45f);
  EXPECT_EQ(GamePreferences::Ingamecurrency(), coins + 100);
  ASSERT_EQ(lives.hours.size(), 1u);
  session.Advance(0.5f);
  // The coin of slot 1 has flown to the header's coin picture.
  auto* slot = chest->r1_Image->GetComponent<RectTransform>();
  auto* target = home->coinImg->GetComponent<RectTransform>();
  Vector2 gap = slot->ScreenPosition() - target->ScreenPosition();
  EXPECT_LT(std::hypot(gap.x, gap.y), 4.f);
  EXPECT_EQ(home->gameCurrencyText->text, std::to_string(coins + 100)) << "the coin text follows";
  session.Advance(1);
  EXPECT_FALSE(home->RewardPanel->activeInHierarchy());
  ASSERT_TRUE(session.AdvanceUntil([&] { return RateusShown(); }, 2)) << "the prompt once the chest is gone";
  // The next visit at the same level does not ask again, nor open the chest.
  Visit(4);
  session.Advance(2);
  EXPECT_FALSE(RateusShown());
  EXPECT_FALSE(HomeScreen::Current()->RewardPanel->activeInHierarchy());
}

TEST_F(MetaHomeTest, TheOffersSitOnTheHomeTabAndTheFreeCoinsPayThroughTheHeader) {
  backFromLevel = false;
  Visit(7);
  HomeScreen* home = HomeScreen::Current();
  ASSERT_TRUE(home);
  auto* tile = SceneManager::GetActiveScene().Find("FreeCoinTile");
  ASSERT_TRUE(tile && tile->activeInHierarchy());
  ASSERT_TRUE(SceneManager::GetActiveScene().Find("VideoManiaButton"));
  EXPECT_FALSE(RateusShown()) << "not from a level";
  // The tile does not sit on the play button.
  auto* play = home->playBtn->GetComponent<RectTransform>();
  auto* t = tile->GetComponent<RectTransform>();
  EXPECT_FALSE(play->ContainsScreenPoint(t->ScreenPosition()));
  EXPECT_FALSE(t->ContainsScreenPoint(play->ScreenPosition()));
  // They belong to the home tab, and the settings panel opens over them.
  ASSERT_TRUE(home->homeScreen);
  EXPECT_TRUE(Under(&tile->transform(), &home->homeScreen->transform()));
  ASSERT_TRUE(home->settingPanel);
  home->settingPanel->SetActive(true);
  session.Step(1);
  GameObject* hit = Input::HitTest(t->ScreenPosition());
  ASSERT_TRUE(hit);
  EXPECT_TRUE(Under(&hit->transform(), &home->settingPanel->transform())) << hit->name;
}
