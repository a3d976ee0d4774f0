#pragma once
// The fixture of the tests that look at the drawn gameplay scene: the scene at 540x960 drawn with the
// software renderer of the headless mode into a picture the test reads, and the measures those tests
// share (lightness, contrast, what an object adds to the picture, what is drawn behind a text). With
// SHELFWISE_LOOKS_DIR set, the pictures a test saves land there to be looked at.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/ItemReferance.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "support/GamePlayFixture.h"

// sRGB channel (0..1) to linear light.
inline double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Relative luminance of a colour (0..1).
inline double Luminance(sw::Color c) {
  return 0.2126 * SrgbToLinear(c.r) + 0.7152 * SrgbToLinear(c.g) + 0.0722 * SrgbToLinear(c.b);
}
// Contrast ratio of two colours (1..21); text reads at 4.5 and above.
inline double Contrast(sw::Color a, sw::Color b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}
// CIE lightness (0..100) of an RGBA pixel: how light it looks, where luminance alone would make a
// dim tint look darker than it reads.
inline double Lightness(const uint8_t* p) {
  double y = 0.2126 * SrgbToLinear(p[0] / 255.0) + 0.7152 * SrgbToLinear(p[1] / 255.0) +
             0.0722 * SrgbToLinear(p[2] / 255.0);
  return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

// A rectangle in world units.
struct Box {
  float x0, y0, x1, y1;
  float Width() const { return x1 - x0; }
  bool Overlaps(const Box& o, float slack) const {
    return x0 < o.x1 - slack && o.x0 < x1 - slack && y0 < o.y1 - slack && o.y0 < y1 - slack;
  }
};

// The picture of an item as drawn: its sprite's rectangle at its world scale and position.
inline Box BoxOf(sw::ItemReferance* ir) {
  auto* r = ir->GetComponent<sw::SpriteRenderer>();
  sw::Vector2 size = r->sprite->size();
  sw::Vector3 s = ir->transform().lossyScale(), p = ir->transform().position();
  float w = size.x * std::fabs(s.x), h = size.y * std::fabs(s.y);
  sw::Vector2 pv = r->sprite->pivot;
  return {p.x - pv.x * w, p.y - pv.y * h, p.x + (1 - pv.x) * w, p.y + (1 - pv.y) * h};
}

// What an object adds to the picture: its pixels that change when it is drawn.
struct Look {
  int pixels = 0;
  int width = 0, height = 0;  // the changed pixels' extent on screen
  double lightness = 0;       // their mean
};

template <class Base>
class LooksFixtureOf : public GamePlayFixtureOf<Base> {
 protected:
  static constexpr int kW = 540, kH = 960;

  void SetUp() override {
    GamePlayFixtureOf<Base>::SetUp();
    BeforeBegin();
    sw::BoardSession::Options o;
    o.width = kW;
    o.height = kH;
    this->BeginGamePlay(o);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    sw::RenderSystem::Attach(renderer_);
  }
  void TearDown() override {
    sw::RenderSystem::ClearCaches();
    sw::RenderSystem::Attach(nullptr);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    GamePlayFixtureOf<Base>::TearDown();
  }
  // Settings the scene must find when it starts (the language, say).
  virtual void BeforeBegin() {}

  // The scene drawn now, as RGBA rows from the top.
  std::vector<uint8_t> Draw() {
    sw::RenderSystem::DrawFrame();
    auto* p = static_cast<uint8_t*>(surface_->pixels);
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) std::copy_n(p + y * surface_->pitch, kW * 4, out.data() + y * kW * 4);
    return out;
  }
  // A pixel of the latest picture.
  sw::Color Pixel(int x, int yFromTop) const {
    auto* p = static_cast<uint8_t*>(surface_->pixels) + yFromTop * surface_->pitch + x * 4;
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }

  // The object's pixels: the picture with these renderers against the picture without them.
  Look LookOf(const std::vector<sw::SpriteRenderer*>& renderers) {
    std::vector<uint8_t> with = Draw();
    for (auto* r : renderers) r->SetEnabled(false);
    std::vector<uint8_t> without = Draw();
    for (auto* r : renderers) r->SetEnabled(true);
    Look look;
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    double sum = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        size_t i = (static_cast<size_t>(y) * kW + x) * 4;
        int d = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                std::abs(with[i + 2] - without[i + 2]);
        if (d < 24) continue;  // a faint edge does not make the picture bigger
        ++look.pixels;
        sum += Lightness(&with[i]);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    if (look.pixels) {
      look.width = x1 - x0 + 1;
      look.height = y1 - y0 + 1;
      look.lightness = sum / look.pixels;
    }
    return look;
  }

  // What is drawn behind a text: the picture without it, the median colour of the middle of its box.
  sw::Color Behind(sw::Text* t) {
    t->SetEnabled(false);
    sw::RenderSystem::DrawFrame();
    t->SetEnabled(true);
    auto* rt = t->GetComponent<sw::RectTransform>();
    sw::Rect r = rt->rect();
    sw::Affine2 m = rt->CanvasMatrix();
    std::vector<sw::Color> samples;
    for (int i = 1; i < 10; ++i)
      for (int j = 3; j < 8; ++j) {
        sw::Vector2 s = m.Apply({r.x + r.width * i / 10.f, r.y + r.height * j / 10.f});
        int x = std::clamp(static_cast<int>(s.x), 0, kW - 1),
            y = std::clamp(kH - 1 - static_cast<int>(s.y), 0, kH - 1);
        samples.push_back(Pixel(x, y));
      }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end(),
                     [](sw::Color a, sw::Color b) { return Luminance(a) < Luminance(b); });
    return samples[samples.size() / 2];
  }

  // Draws the scene and, with SHELFWISE_LOOKS_DIR set, saves it there under `file`.
  void SaveShot(const std::string& file) {
    const char* dir = std::getenv("SHELFWISE_LOOKS_DIR");
    if (!dir || !*dir) return;
    sw::RenderSystem::DrawFrame();
    IMG_SavePNG(surface_, (std::string(dir) + "/" + file).c_str());
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

using LooksFixture = LooksFixtureOf<::testing::Test>;
