// How the gameplay HUD reads: every text stands out from what is drawn behind it, the coin is a coin,
// and a locked booster looks locked. Drawn with the software renderer of the headless mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/DefaultItemPack.h"
#include "boosters/BoosterHud.h"
#include "boosters/NewItemCollectAnimation.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Texture.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayScene.h"
#include "support/LooksFixture.h"

using namespace sw;

namespace {

class HudLooksTest : public LooksFixture {
 protected:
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
  ExpectReadable(PowerUpManager::Current()->magnet().view.countText.get());

  // The booster purchase panel: title, message and the coins the player has.
  Prefs::SetInt("MagnetPowerUp", 0);
  PowerUpManager::Current()->Press(BoosterKind::Magnet, false);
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
  // Level 2 reveals the magnet half a second in; the rest of the wait lets the panel finish
  // opening before it is measured.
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
  // u and v are fractions of the sprite's own area, moved by its place in the texture, so 0.5, 0.5
  // is the coin's centre. The clamps keep reads inside the sprite.
  auto at = [&](float u, float v) {
    int x = coin->x + std::clamp(static_cast<int>(u * coin->w), 0, coin->w - 1);
    int y = coin->y + std::clamp(static_cast<int>(v * coin->h), 0, coin->h - 1);
    // The row length in pixels is the pitch divided by 4, which needs a texture of 32 bits per
    // pixel.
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
  // A 19 by 19 grid, cut to a radius of 0.42 so that the soft rim of the coin does not count.
  for (int i = 1; i < 20; ++i)
    for (int j = 1; j < 20; ++j) {
      float u = i / 20.f, v = j / 20.f;
      if (std::hypot(u - 0.5f, v - 0.5f) > 0.42f) continue;
      auto p = at(u, v);
      ++drawn;
      // Gold means nearly opaque, with red at least equal to green and green well above blue: 230,
      // 180, 60 passes, while white fails because its green is not 40 above its blue.
      if (p[3] > 200 && p[0] > 150 && p[0] >= p[1] && p[1] > p[2] + 40) ++gold;
    }
  EXPECT_EQ(gold, drawn);
  // A plain face: no emblem (the emoji font's coin carries a building) makes edges on the inner disc.
  double sharpest = 0;
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 23; ++j) {
      float u = 0.3f + 0.4f * j / 23, v = 0.3f + 0.4f * i / 23, du = 0.4f / 23;
      // Both neighbours have to lie in the inner disc, or the shading towards the rim would count
      // as an edge.
      if (std::hypot(u - 0.5f, v - 0.5f) > 0.2f || std::hypot(u + du - 0.5f, v - 0.5f) > 0.2f) continue;
      auto a = at(u, v), b = at(u + du, v);
      auto lum = [](std::array<int, 4> p) {
        return Luminance({p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1});
      };
      // Keeps the largest luminance step between two neighbours about 1.7 percent of the width
      // apart. A smooth shade stays small, while one line of a drawing would raise it.
      sharpest = std::max(sharpest, std::fabs(lum(a) - lum(b)));
    }
  EXPECT_LT(sharpest, 0.06) << "a drawn emblem on the coin's face";
}

// A UI object's rectangle on the canvas.
Box CanvasBox(GameObject* go) {
  auto* rt = go->GetComponent<RectTransform>();
  Rect r = rt->rect();
  Affine2 m = rt->CanvasMatrix();
  Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

TEST_F(HudLooksTest, TheHeaderCoinSitsInsideItsPill) {
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(0.6f);
  GameObject* pill = Find("CoinPill");
  GameObject* coin = Find("CoinTarget");
  ASSERT_TRUE(pill && coin);
  Box p = CanvasBox(pill), c = CanvasBox(coin);
  // The pill is a bar with round ends: a disc of radius h/2 swept along its middle line.
  float radius = (p.y1 - p.y0) / 2, midY = (p.y0 + p.y1) / 2;
  float lineX0 = p.x0 + radius, lineX1 = p.x1 - radius;
  float coinR = std::min(c.Width(), c.y1 - c.y0) / 2;
  float cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
  float dx = cx < lineX0 ? lineX0 - cx : (cx > lineX1 ? cx - lineX1 : 0);
  float reach = std::hypot(dx, cy - midY) + coinR;
  // The coin's rim keeps a visible margin of the pill around it.
  EXPECT_LE(reach, radius - 2) << "coin at " << cx << " r " << coinR << ", pill " << p.x0 << ".." << p.x1;
  // The amount beside it stays inside the pill too, clear of the coin.
  Box t = CanvasBox(Find("LevelcoinText"));
  EXPECT_GE(t.x0, c.x1 - 1);
  EXPECT_LE(t.x1, p.x1);
  SaveShot("hud-coin.png");
}

TEST_F(HudLooksTest, ThePauseButtonsKeepARoomyMarginInTheirBox) {
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(0.6f);
  GameManager::Current()->pause->PausePanelOpen();
  session.Advance(0.8f);
  GameObject* panel = Find("PausePanel");
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  Transform* inner =
      panel->transform().Find("Panel") ? panel->transform().Find("Panel")->Find("Inner") : nullptr;
  ASSERT_NE(inner, nullptr);
  Box box = CanvasBox(&inner->gameObject()), resume = CanvasBox(Find("ResumeButton")),
      home = CanvasBox(Find("PauseHomeButton"));
  // The last button stands off the box's edge at least as far as it stands off the button above it.
  float between = resume.y0 - home.y1, below = home.y0 - box.y0;
  EXPECT_GT(between, 0);
  EXPECT_GE(below, between) << "home's bottom " << home.y0 << ", the box's " << box.y0;
  SaveShot("hud-pause.png");
}

TEST_F(HudLooksTest, TheLockedMagicWandTileLooksLocked) {
  ASSERT_TRUE(session.PlaceText(kLevel, "hud.json"));
  session.Advance(0.6f);
  PowerUpManager* pm = PowerUpManager::Current();
  GameObject* tile = &pm->magic().view.button->gameObject();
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
  pm->magic().Reveal();
  session.Advance(0.2f);
  EXPECT_FALSE(lock->activeInHierarchy());
  ASSERT_TRUE(image->sprite);
  EXPECT_NE(image->sprite->name, "lockBg");
}

}  // namespace
