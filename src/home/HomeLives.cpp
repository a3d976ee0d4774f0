/*
 * Connects the home screen to the lives controller and to the way into a level. ShowHeader finds a
 * place for the header, lets the lives controller fill it or builds a coins-only one, and stores
 * the parts on the HomeScreen. OpenLevelStart opens the start panel, or fades straight to the
 * gameplay scene when there is none.
 */
#include "home/HomeLives.h"

#include "home/HomeLooks.h"
#include "home/HomeScreen.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "progression/LevelPlayPanel.h"
#include "progression/LifeManager.h"
#include "progression/SceneTransition.h"
#include "services/SceneNames.h"

namespace sw {

using namespace home_looks;

namespace {
// Follows the names one child level at a time. A null start or a missing name gives null, so
// callers may pass an unchecked object.
GameObject* Child(GameObject* go, std::initializer_list<const char*> path) {
  for (const char* name : path) {
    if (!go) return nullptr;
    Transform* t = go->transform().Find(name);
    go = t ? &t->gameObject() : nullptr;
  }
  return go;
}

// Without a lives controller (a home scene built on its own) the header still shows the coins.
void CoinsOnlyHeader(HomeScreen& home, Transform* slot) {
  auto* header = Ui("LivesHeader", slot, {0, 0}, {1040, 190});
  auto* coins = Ui("CoinPill", T(header), {200, 0}, {340, 120});
  Pic(coins, PillPicture());
  auto* coinImg = Ui("CoinImg", T(coins), {-120, 0}, {100, 100});
  Pic(coinImg, PanelLooks::Emoji("coin", PanelLooks::kCoin));
  Text* t = Label(Ui("CoinText", T(coins), {40, 0}, {220, 100}), "0", 60, kCream);
  t->alignment = TextAnchor::MiddleLeft;
  home.gameCurrencyText = t;
  home.coinImg = coinImg;
  home.livesHeader = header;
}
}  // namespace

void HomeLives::ShowHeader(HomeScreen& home) {
  // The scene builder names this slot. Without it the header goes under the home tab's parent, and
  // without that no header is made.
  GameObject* slot = SceneManager::GetActiveScene().Find("HeaderSlot");
  if (!slot && home.homeScreen && home.homeScreen->transform().parent())
    slot = &home.homeScreen->transform().parent()->gameObject();
  if (!slot) return;
  LifeManager* lives = Service<LifeManager>::Get();
  if (!lives) {
    CoinsOnlyHeader(home, T(slot));
    return;
  }
  GameObject* header = lives->CreateHeader(T(slot), {-40, 0});
  home.livesHeader = header;
  home.gameCurrencyText = lives->inGameCurrencyText;
  // The pictures reward effects land on: the header's coin and heart.
  home.coinImg = Child(lives->coin.get(), {"HeaderCoins", "Icon"});
  home.livesImg = Child(lives->lives.get(), {"MainLifeObject", "Heart"});
  // The lives controller keeps this callback, so it holds a Ref and checks it before use.
  Ref<HomeScreen> h = &home;
  lives->onCoinsChanged = [h] {
    if (h) h->CheckGameCurrencyUpdate();
  };
}

void HomeLives::OpenLevelStart(LevelPlayPanel* panel, std::function<void()> onClosed) {
  if (panel) {
    // The callback is handed over before the panel opens. Without a panel it is dropped, as
    // nothing will be closed.
    panel->enableHomePlayButton = std::move(onClosed);
    panel->StartLevelPanelOpen();
    return;
  }
  // No start panel on this screen: straight into the level.
  if (SceneTransition* fade = SceneTransition::Instance.get())
    fade->LoadSceneWithFade(SceneName::kGamePlay);
  else
    Debug::LogError("no scene transition: the level cannot start");
}

}  // namespace sw
