// Pictures scaled, zoomed or turned far past the screen: the software renderer draws what lands on
// screen, correctly, and never makes a copy larger than the screen (a 4x4 picture scaled by 5000 once
// became a 16876x16876 copy, 1.1 GB, every frame).
#include <SDL.h>

#include <cmath>
#include <fstream>
#include <optional>

#include "EngineFixture.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"

using namespace sw;

namespace {
constexpr int kW = 270, kH = 480;  // 100 px per world unit with an orthographic size of 2.4

double PeakMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// Four blocks of one colour each, `n` pixels square, rows top first.
std::shared_ptr<Sprite> Quadrants(int n) {
  std::vector<uint32_t> px(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool right = x >= n / 2, bottom = y >= n / 2;
      // 0xAABBGGRR in memory order R, G, B, A
      px[size_t(y) * n + x] = !right && !bottom  ? 0xff0000ffu  // top-left red
                              : right && !bottom ? 0xff00ff00u  // top-right green
                              : !right           ? 0xffff0000u  // bottom-left blue
                                                 : 0xff00ffffu;           // bottom-right yellow
    }
  return Sprite::FromPixels("quadrants", n, n, px);
}

struct Color3 {
  float r, g, b;
};
const Color3 kBackground{0.2f, 0.4f, 0.6f};
const Color3 kQuadrant[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};  // tl, tr, bl, br

struct Case {
  const char* what;
  bool quadrants;  // else a 4x4 picture of one colour, tinted a half-transparent black
  int pixels;      // the picture's size
  float scale, degrees;
  Vector2 at;       // world position of its centre
  float alpha = 1;  // the quadrants' tint: see-through over the background
};
}  // namespace

class HugePictureTest : public EngineTest {};

TEST_F(HugePictureTest, WhatLandsOnScreenIsDrawnAndNoCopyOutgrowsTheScreen) {
  const Case cases[] = {
      {"one colour scaled by 5000 (the onboarding's dimming)", false, 4, 5000, 0, {0, 0}},
      {"one colour scaled by 5000 and turned 30 degrees", false, 4, 5000, 30, {0.3f, -0.2f}},
      {"a 4x4 picture scaled by 5000 and turned 30 degrees", true, 4, 5000, 30, {0, 0}},
      {"quadrants scaled by 50, their meeting point on screen", true, 64, 50, 0, {0.2f, -0.3f}},
      {"quadrants scaled by 50 and turned 30 degrees", true, 64, 50, 30, {-0.1f, 0.4f}},
      {"quadrants scaled by 20, their right edge on screen", true, 64, 20, 0, {-5.9f, 0.5f}},
      {"quadrants scaled by 20, turned 30 degrees, a corner on screen", true, 64, 20, 30, {-6.4f, 5.4f}},
      {"half see-through quadrants scaled by 50, turned 30 degrees", true, 64, 50, 30, {0.1f, 0.2f}, 0.5f},
  };
  for (bool direct : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (direct ? ", blitted into the surface" : ", through the renderer"));
      Engine::Reset();
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
      SDL_InitSubSystem(SDL_INIT_VIDEO);
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
      RenderSystem::Attach(renderer, direct ? surface : nullptr);
      Screen::SetSize(kW, kH);
      auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
      cam->orthographicSize = 2.4f;
      cam->backgroundColor = {kBackground.r, kBackground.g, kBackground.b, 1};
      auto* r = GameObject::Create("picture")->AddComponent<SpriteRenderer>();
      r->sprite = c.quadrants ? Quadrants(c.pixels) : Sprite::White();
      r->color = c.quadrants ? Color{1, 1, 1, c.alpha} : Color{0, 0, 0, 0.5f};
      r->transform().SetPosition({c.at.x, c.at.y, 0});
      r->transform().SetLocalScale({c.scale, c.scale, 1});
      r->transform().SetRotation(c.degrees);
      Step();
      RenderSystem::ResetLargestCopy();
      double before = PeakMiB();
      for (int frame = 0; frame < 3; ++frame) RenderSystem::DrawFrame();  // kept copies come on frame 2
      EXPECT_LE(RenderSystem::largestCopyPixels(), int64_t(kW) * kH);
      EXPECT_LT(PeakMiB() - before, 24) << "a copy far larger than the screen was made";

      // Each pixel as the picture puts it: its world point, back through the picture's turn, names
      // a block (or the background outside it). Pixels near a block's edge (linear filtering) are
      // not judged.
      const float half = c.pixels / 100.f * c.scale / 2;  // world units
      const float th = -c.degrees * 3.14159265f / 180, cs = std::cos(th), sn = std::sin(th);
      const float margin = std::max(0.05f, 1.5f * c.scale / 100);
      int judged = 0, wrong = 0;
      for (int y = 4; y < kH; y += 9)
        for (int x = 4; x < kW; x += 9) {
          float wx = (x + 0.5f - kW / 2.f) / 100 - c.at.x, wy = (kH / 2.f - y - 0.5f) / 100 - c.at.y;
          float lx = wx * cs - wy * sn, ly = wx * sn + wy * cs;
          std::optional<Color3> want;
          bool outside = std::fabs(lx) > half + margin || std::fabs(ly) > half + margin;
          bool inside = std::fabs(lx) < half - margin && std::fabs(ly) < half - margin;
          if (outside) {
            want = kBackground;
          } else if (inside && !c.quadrants) {
            want = Color3{kBackground.r / 2, kBackground.g / 2, kBackground.b / 2};
          } else if (inside && c.pixels > 4 && std::fabs(lx) > margin && std::fabs(ly) > margin) {
            Color3 q = kQuadrant[(ly < 0 ? 2 : 0) + (lx > 0 ? 1 : 0)];
            want = Color3{q.r * c.alpha + kBackground.r * (1 - c.alpha),
                          q.g * c.alpha + kBackground.g * (1 - c.alpha),
                          q.b * c.alpha + kBackground.b * (1 - c.alpha)};
          }
          if (!want) continue;
          auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
          float d = std::max({std::fabs(p[0] / 255.f - want->r), std::fabs(p[1] / 255.f - want->g),
                              std::fabs(p[2] / 255.f - want->b)});
          ++judged;
          if (d > 0.04f) {
            if (wrong++ < 3)
              ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                            << int(p[2]);
          }
        }
      EXPECT_EQ(wrong, 0);
      if (c.quadrants && c.pixels == 4) {
        // Each pixel of the picture is 5000 on screen, and its centre is the screen's: the linear
        // filter's even blend of the four blocks.
        auto* p = static_cast<uint8_t*>(surface->pixels) + kH / 2 * surface->pitch + kW / 2 * 4;
        EXPECT_NEAR(p[0], 128, 4);
        EXPECT_NEAR(p[1], 128, 4);
        EXPECT_NEAR(p[2], 64, 4);
      } else {
        EXPECT_GT(judged, 100);
      }
      Engine::Reset();
      RenderSystem::ClearCaches();
      RenderSystem::Attach(nullptr);
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(surface);
    }
  }
}
