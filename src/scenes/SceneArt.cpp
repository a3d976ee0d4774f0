/*
 * Draws the loading pictures from numbers, with no image files. Each function builds its sprite on
 * the first call and keeps it in a static, so the loading scene and the fade share one copy.
 */
#include "scenes/SceneArt.h"

#include <cmath>

namespace sw::SceneArt {
namespace {
uint32_t Rgba(int r, int g, int b, int a) {
  // Bytes in memory R, G, B, A (little-endian word).
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}
}  // namespace

SpritePtr Rays() {
  static SpritePtr s = [] {
    constexpr int n = 256, wedges = 12;
    std::vector<uint32_t> px(n * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = x - n / 2.f + 0.5f, dy = y - n / 2.f + 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) / (n / 2.f);
        float a = std::atan2(dy, dx);
        // The cosine has 12 periods round the circle, 30 degrees each, and is above its middle for
        // half of each, giving 12 rays 15 degrees wide.
        float wave = 0.5f + 0.5f * std::cos(a * wedges);
        // Rises from the centre to r = 1/6, then falls to nothing at the rim: inside a ray, alpha
        // is 116 at the peak and 70 at r = 0.5.
        float fade = r < 1 ? (1 - r) * std::min(1.f, r * 6) : 0;
        int alpha = static_cast<int>(255 * 0.55f * fade * (wave > 0.5f ? 1.f : 0.f));
        px[y * n + x] = Rgba(255, 246, 214, alpha);
      }
    return Sprite::FromPixels("rays", n, n, std::move(px));
  }();
  return s;
}

SpritePtr Backdrop() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("loadingBackdrop", 16, 256, 0, {1.f, 0.72f, 0.35f, 1}, Color::clear(), 0, true), 0);
  return s;
}

SpritePtr BarTrack() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("loadingTrack", 128, 64, 30, {0.4f, 0.22f, 0.1f, 0.85f}, {1, 0.95f, 0.84f, 1}, 4),
      31);
  return s;
}

SpritePtr BarFill() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("loadingFill", 128, 48, 22, {1.f, 0.86f, 0.3f, 1}, {0.85f, 0.5f, 0.1f, 1}, 3, true),
      23);
  return s;
}

SpritePtr Panel() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("loadingPanel", 128, 128, 34, {1.f, 0.95f, 0.84f, 1}, {0.47f, 0.28f, 0.14f, 1}, 6),
      40);
  return s;
}

}  // namespace sw::SceneArt
