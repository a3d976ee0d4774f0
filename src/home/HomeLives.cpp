#include "home/HomeLives.h"

#include "home/HomeLooks.h"
#include "home/HomeScreen.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "progression/SceneTransition.h"

namespace sw {

using namespace home_looks;

void HomeLives::ShowHeader(HomeScreen& home) {
  GameObject* canvas = SceneManager::GetActiveScene().Find("HomeCanvas");
  if (!canvas)
    canvas = home.homeScreen ? home.homeScreen->transform().parent()
                                   ? &home.homeScreen->transform().parent()->gameObject()
                                   : nullptr
                             : nullptr;
  if (!canvas) return;
  auto* header = Ui("LivesHeader", T(canvas), {0, -120}, {1040, 190}, {0.5f, 1});
  auto* coins = Ui("CoinPill", T(header), {200, 0}, {340, 120});
  Pic(coins, PillPicture());
  auto* coinImg = Ui("CoinImg", T(coins), {-120, 0}, {100, 100});
  Pic(coinImg, Emoji("coin", "\xF0\x9F\xAA\x99"));
  auto* coinText = Ui("CoinText", T(coins), {40, 0}, {220, 100});
  Text* t = Label(coinText, "0", 60, kCream);
  t->alignment = TextAnchor::MiddleLeft;
  home.gameCurrencyText = t;
  home.coinImg = coinImg;
  home.livesHeader = header;
}

void HomeLives::OpenLevelStart(std::function<void()> onClosed) {
  (void)onClosed;
  if (SceneTransition* fade = SceneTransition::Instance.get())
    fade->LoadSceneWithFade("GamePlay");
  else
    Debug::LogError("no scene transition: the level cannot start");
}

}  // namespace sw
