#include "platform/AppIcon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace sw {
namespace {
struct Rgb {
  float r, g, b;
};
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f}; }

// Shapes in unit coordinates (0..1, y down); each says whether a point is inside.
using Shape = std::function<bool(float x, float y)>;
Shape RoundRect(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}
Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

struct Layer {
  Shape shape;
  Rgb top, bottom;  // a vertical gradient over the picture (equal for a flat colour)
};

std::vector<Layer> Picture() {
  auto flat = [](uint32_t c) { return std::make_pair(Hex(c), Hex(c)); };
  std::vector<Layer> v;
  auto add = [&](Shape s, std::pair<Rgb, Rgb> c) { v.push_back({std::move(s), c.first, c.second}); };
  add(RoundRect(0.02f, 0.02f, 0.98f, 0.98f, 0.2f), {Hex(0x3AA6A0), Hex(0x1D6470)});  // tile
  // Shadows the goods cast on the wall behind them.
  add(RoundRect(0.15f, 0.60f, 0.87f, 0.66f, 0.02f), flat(0x1A5A63));
  // The apple with its leaf and stalk.
  add(Circle(0.27f, 0.53f, 0.115f), flat(0xE0453A));
  add(Circle(0.235f, 0.49f, 0.035f), flat(0xF07A6E));
  add(RoundRect(0.265f, 0.37f, 0.285f, 0.43f, 0.008f), flat(0x6B4220));
  add(Circle(0.32f, 0.39f, 0.03f), flat(0x4CAF50));
  // The box with its tape.
  add(RoundRect(0.41f, 0.35f, 0.61f, 0.645f, 0.015f), flat(0xF2C230));
  add(RoundRect(0.41f, 0.45f, 0.61f, 0.49f, 0.0f), flat(0xC9951E));
  // The bottle: body, neck, cap, label.
  add(RoundRect(0.67f, 0.42f, 0.83f, 0.645f, 0.035f), flat(0x3B7DD8));
  add(RoundRect(0.72f, 0.31f, 0.78f, 0.45f, 0.01f), flat(0x3B7DD8));
  add(RoundRect(0.715f, 0.28f, 0.785f, 0.325f, 0.01f), flat(0x1F4E99));
  add(RoundRect(0.67f, 0.50f, 0.83f, 0.57f, 0.0f), flat(0xE8F1FB));
  // The shelf: top plank, front edge, two brackets.
  add(RoundRect(0.10f, 0.64f, 0.90f, 0.70f, 0.012f), flat(0xA8703A));
  add(RoundRect(0.10f, 0.69f, 0.90f, 0.745f, 0.012f), flat(0x7A4A22));
  add(RoundRect(0.20f, 0.745f, 0.26f, 0.84f, 0.01f), flat(0x5E3818));
  add(RoundRect(0.74f, 0.745f, 0.80f, 0.84f, 0.01f), flat(0x5E3818));
  return v;
}
}  // namespace

SDL_Surface* AppIcon::Create(int size) {
  if (size < 16 || size > 1024) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  const auto layers = Picture();
  constexpr int kSamples = 4;  // per axis: smooth edges without a rasterizer library
  SDL_LockSurface(s);
  for (int py = 0; py < size; ++py) {
    auto* row = static_cast<uint8_t*>(s->pixels) + py * s->pitch;
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          float x = (px + (sx + 0.5f) / kSamples) / size, y = (py + (sy + 0.5f) / kSamples) / size;
          float cr = 0, cg = 0, cb = 0, ca = 0;
          for (const auto& l : layers)
            if (l.shape(x, y)) {
              cr = l.top.r + (l.bottom.r - l.top.r) * y;
              cg = l.top.g + (l.bottom.g - l.top.g) * y;
              cb = l.top.b + (l.bottom.b - l.top.b) * y;
              ca = 1;
            }
          r += cr * ca, g += cg * ca, b += cb * ca, a += ca;
        }
      uint8_t* p = row + px * 4;
      float n = kSamples * kSamples;
      // Straight (not premultiplied) alpha, as PNG and SDL_SetWindowIcon expect.
      p[0] = a > 0 ? static_cast<uint8_t>(std::lround(255 * r / a)) : 0;
      p[1] = a > 0 ? static_cast<uint8_t>(std::lround(255 * g / a)) : 0;
      p[2] = a > 0 ? static_cast<uint8_t>(std::lround(255 * b / a)) : 0;
      p[3] = static_cast<uint8_t>(std::lround(255 * a / n));
    }
  }
  SDL_UnlockSurface(s);
  return s;
}

}  // namespace sw
