// How the gameplay HUD reads: every text stands out from what is drawn behind it, the coin is a coin,
// and a locked booster looks locked. Drawn with the software renderer of the headless mode.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "board/DefaultItemPack.h"
#include "boosters/BoosterHud.h"
#include "boosters/NewItemCollectAnimation.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Scene.h"
#include "platform/Texture.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayScene.h"
#include "support/BoardSession.h"

#include "support/FreshStore.h"

using namespace sw;

namespace {

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

class HudLooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("hudlooks");
    Debug::SetEcho(false);
    BoardSession::Options o;
    o.width = 540;
    o.height = 960;
    session.Begin(GamePlayScene::SessionOptions(o));
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    RenderSystem::Attach(renderer_);
  }
  void TearDown() override {
    RenderSystem::ClearCaches();
    RenderSystem::Attach(nullptr);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    session.End();
    store_.reset();
  }
  Color Pixel(int x, int yFromTop) const {
    auto* p = static_cast<uint8_t*>(surface_->pixels) + yFromTop * surface_->pitch + x * 4;
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
  GameObject* Find(const std::string& name) { return SceneManager::GetActiveScene().Find(name); }
  // What is drawn behind a text: the picture without it, the median colour of the middle of its box.
  Color Behind(Text* t) {
    t->SetEnabled(false);
    RenderSystem::DrawFrame();
    t->SetEnabled(true);
    auto* rt = t->GetComponent<RectTransform>();
    Rect r = rt->rect();
    Affine2 m = rt->CanvasMatrix();
    std::vector<Color> samples;
    for (int i = 1; i < 10; ++i)
      for (int j = 3; j < 8; ++j) {
        Vector2 s = m.Apply({r.x + r.width * i / 10.f, r.y + r.height * j / 10.f});
        int x = std::clamp(static_cast<int>(s.x), 0, 539),
            y = std::clamp(959 - static_cast<int>(s.y), 0, 959);
        samples.push_back(Pixel(x, y));
      }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end(),
                     [](Color a, Color b) { return Luminance(a) < Luminance(b); });
    return samples[samples.size() / 2];
  }
  void ExpectReadable(const std::string& name) {
    GameObject* go = Find(name);
    ASSERT_NE(go, nullptr) << name;
    Text* t = go->GetComponent<Text>();
    if (!t) t = go->GetComponentInChildren<Text>();
    ASSERT_NE(t, nullptr) << name;
    ExpectReadable(t);
  }
  void ExpectReadable(Text* t) {
    ASSERT_NE(t, nullptr);
    const std::string& name = t->gameObject().name;
    Color fg = t->color;
    fg.a = 1;
    Color bg = Behind(t);
    EXPECT_GE(Contrast(fg, bg), 4.5) << name << " '" << t->text << "': " << fg.r << "," << fg.g << "," << fg.b
                                     << " on " << bg.r << "," << bg.g << "," << bg.b;
  }
  BoardSession session;
  std::unique_ptr<FreshStore> store_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

constexpr const char* kLevel = R"({"format":"shelfwise-level","version":1,"frames":[
  {"position":[-1.4,0.5],"layers":[["apple","apple",null]]},{"position":[1.4,0.5],"layers":[["apple","pear",null]]},
  {"position":[0,-1.5],"layers":[["pear","pear",null]]}]})";

TEST_F(HudLooksTest, EveryHudTextStandsOutFromWhatIsBehindIt) {
  Prefs::SetInt("magnetLock", 1);
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(0.6f);
  // The combo line as it shows during a combo.
  GameManager* gm = GameManager::Current();
  gm->ComboEnable();
  session.Advance(0.3f);
  for (const char* name : {"LevelText", "TimeText", "LevelcoinText", "coutText", "ComboSliderText"})
    ExpectReadable(name);
  ExpectReadable(PowerUpManager::Current()->magnet_Count_Text.get());

  // The booster purchase panel: title, message and the coins the player has.
  Prefs::SetInt("MagnetPowerUp", 0);
  PowerUpManager::Current()->MagnetPowerUpClick(false);
  session.Advance(0.8f);
  PowerupPurchasePanel* pp = PowerupPurchasePanel::instance.get();
  ASSERT_TRUE(pp && pp->P_PurchasePanel->activeInHierarchy());
  for (Text* t : {pp->panel_title.get(), pp->Panel_msg.get(), pp->gameCoin.get()}) {
    ASSERT_NE(t, nullptr);
    if (t->text.empty()) t->text = "Magnet";
    ExpectReadable(t);
  }
}

TEST_F(HudLooksTest, TheRevealPanelTitleStandsOutFromTheCard) {
  Prefs::SetInt("CurrentLevel", 2);
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(1.5f);
  ASSERT_TRUE(BoosterHud::revealPanel && BoosterHud::revealPanel->gameObject().activeInHierarchy());
  GameObject* card = Find("NewItemUnlockPanel");
  ASSERT_NE(card, nullptr);
  ExpectReadable(BoosterHud::revealPanel->title.get());
}

TEST_F(HudLooksTest, TheCoinIsARoundGoldCoin) {
  SpritePtr coin = DefaultItemPack::Get("coin");
  ASSERT_TRUE(coin && coin->texture);
  SDL_Surface* s = coin->texture->Pixels();
  ASSERT_NE(s, nullptr);
  auto at = [&](float u, float v) {
    int x = coin->x + std::clamp(static_cast<int>(u * coin->w), 0, coin->w - 1);
    int y = coin->y + std::clamp(static_cast<int>(v * coin->h), 0, coin->h - 1);
    uint32_t px = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return std::array<int, 4>{r, g, b, a};
  };
  // Round: the corners are clear, the whole disc is drawn.
  for (auto [u, v] : {std::pair{0.02f, 0.02f}, {0.98f, 0.02f}, {0.02f, 0.98f}, {0.98f, 0.98f}})
    EXPECT_LT(at(u, v)[3], 40) << u << "," << v;
  // Gold all over: every drawn pixel of the disc is a warm yellow, no other picture on it.
  int drawn = 0, gold = 0;
  for (int i = 1; i < 20; ++i)
    for (int j = 1; j < 20; ++j) {
      float u = i / 20.f, v = j / 20.f;
      if (std::hypot(u - 0.5f, v - 0.5f) > 0.42f) continue;
      auto p = at(u, v);
      ++drawn;
      if (p[3] > 200 && p[0] > 150 && p[0] >= p[1] && p[1] > p[2] + 40) ++gold;
    }
  EXPECT_EQ(gold, drawn);
  // A plain face: no emblem (the emoji font's coin carries a building) makes edges on the inner disc.
  double sharpest = 0;
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 23; ++j) {
      float u = 0.3f + 0.4f * j / 23, v = 0.3f + 0.4f * i / 23, du = 0.4f / 23;
      if (std::hypot(u - 0.5f, v - 0.5f) > 0.2f || std::hypot(u + du - 0.5f, v - 0.5f) > 0.2f) continue;
      auto a = at(u, v), b = at(u + du, v);
      auto lum = [](std::array<int, 4> p) {
        return Luminance({p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1});
      };
      sharpest = std::max(sharpest, std::fabs(lum(a) - lum(b)));
    }
  EXPECT_LT(sharpest, 0.06) << "a drawn emblem on the coin's face";
}

TEST_F(HudLooksTest, TheLockedMagicWandTileLooksLocked) {
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(0.6f);
  PowerUpManager* pm = PowerUpManager::Current();
  GameObject* tile = &pm->magicBtn->gameObject();
  auto* image = tile->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  GameObject* lock =
      tile->transform().Find("WandLock") ? &tile->transform().Find("WandLock")->gameObject() : nullptr;
  ASSERT_NE(lock, nullptr) << "a padlock like the other locked boosters";
  EXPECT_TRUE(lock->activeInHierarchy());
  // Greyed like the locked magnet tile.
  SpritePtr open = image->sprite;
  ASSERT_TRUE(open);
  EXPECT_EQ(open->name, "lockBg") << "the grey tile of a locked booster";
  // Unlocked (as the level-start magic booster does), it shows its own tile and no padlock.
  pm->MagicPowerupUnlock();
  session.Advance(0.2f);
  EXPECT_FALSE(lock->activeInHierarchy());
  ASSERT_TRUE(image->sprite);
  EXPECT_NE(image->sprite->name, "lockBg");
}

}  // namespace
