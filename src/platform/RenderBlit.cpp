// Drawing batches: rectangles, slices and fans, blitted or sampled on the CPU with the software renderer.
#include "platform/RenderSystem.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/RenderInternal.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"

namespace sw {
namespace render_internal {

// ---------------------------------------------------------------- geometry

SDL_Vertex V(Vector2 p, Vector2 uv, SDL_Color c) {
  SDL_Vertex v;
  v.position = {p.x, static_cast<float>(Screen::height()) - p.y};
  v.color = c;
  v.tex_coord = {uv.x, uv.y};
  return v;
}

SDL_Color ToSdl(Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::lround(Mathf::Clamp01(v) * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Batch NewBatch(const Texture& tex) {
  Batch b;
  b.texW = tex.Pixels()->w, b.texH = tex.Pixels()->h;
  return b;
}

// What the renderer may draw into now: the play area, cut by its clip rectangle (play-area pixels).
SDL_Rect ClipRect() {
  SDL_Rect c{0, 0, gView.w, gView.h};
  if (SDL_RenderIsClipEnabled(gRenderer)) {
    SDL_Rect r;
    SDL_RenderGetClipRect(gRenderer, &r);
    if (!SDL_IntersectRect(&c, &r, &c)) return {0, 0, 0, 0};
  }
  return c;
}

int ToPixel(double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); }

// The whole pixels a blit covers on screen (its turned rectangle's bounding box).
SDL_Rect BoxOf(const Blit& bl) {
  if (bl.flip == SDL_FLIP_NONE && std::fabs(bl.angle) < 1e-3)
    return {ToPixel(std::lround(bl.dst.x)), ToPixel(std::lround(bl.dst.y)), ToPixel(std::lround(bl.dst.w)),
            ToPixel(std::lround(bl.dst.h))};
  double th = bl.angle * 3.14159265358979 / 180, cs = std::fabs(std::cos(th)), sn = std::fabs(std::sin(th));
  double hw = bl.dst.w / 2.0, hh = bl.dst.h / 2.0, cx = bl.dst.x + hw, cy = bl.dst.y + hh;
  double ex = hw * cs + hh * sn, ey = hw * sn + hh * cs;
  int x0 = ToPixel(std::floor(cx - ex)), y0 = ToPixel(std::floor(cy - ey));
  return {x0, y0, ToPixel(std::ceil(cx + ex)) - x0, ToPixel(std::ceil(cy + ey)) - y0};
}

bool IsUniform(Texture& t) {
  if (t.uniform >= 0) return t.uniform == 1;
  SDL_Surface* s = t.Pixels();
  t.uniform = 0;
  if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return false;
  uint32_t first;
  std::memcpy(&first, s->pixels, 4);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      uint32_t p;
      std::memcpy(&p, row + x * 4, 4);
      if (p != first) return false;
    }
  }
  const auto* b = static_cast<const uint8_t*>(s->pixels);  // R, G, B, A in memory
  t.uniformPixel = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  t.uniform = 1;
  return true;
}

SDL_Color UniformColor(const Texture& t, uint32_t tint) {
  auto ch = [&](int shift) {
    return static_cast<Uint8>((t.uniformPixel >> shift & 0xff) * (tint >> shift & 0xff) / 255);
  };
  return {ch(24), ch(16), ch(8), ch(0)};
}

// x / 255, rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Targets whose pixels these loops write directly: red and blue at bits 0-7 and 16-23 in either
// order, green at 8-15, alpha (or nothing) at 24-31 (RGBA32 offscreen, XRGB or ARGB windows).
bool DirectOrder(const SDL_PixelFormat* f, bool& swapRb) {
  if (f->BytesPerPixel != 4 || f->Gshift != 8 || (f->Amask && f->Ashift != 24)) return false;
  if (f->Rshift == 0 && f->Bshift == 16) return swapRb = false, true;
  if (f->Rshift == 16 && f->Bshift == 0) return swapRb = true, true;
  return false;
}
// An RGBA32 pixel in the target's order.
inline uint32_t InOrder(uint32_t p, bool swapRb) {
  return swapRb ? (p & 0xff00ff00) | (p >> 16 & 0xff) | (p & 0xff) << 16 : p;
}
// s over d at a/256 of s (s's own alpha byte unused); d's alpha byte as blending over makes it.
inline uint32_t Over(uint32_t s, uint32_t d, uint32_t a, bool hasAlpha) {
  const uint32_t na = 256 - a;
  uint32_t out = (((s & 0xff00ff) * a + (d & 0xff00ff) * na) >> 8 & 0xff00ff) |
                 (((s & 0xff00) * a + (d & 0xff00) * na) >> 8 & 0xff00);
  if (hasAlpha) out |= (255 - ((255 - (d >> 24)) * na >> 8)) << 24;
  return out;
}

#if defined(__SSE2__)
// Over for four pixels at once, each at its own a (0..256) in the 16-bit lanes of a4lo (pixels 0-1)
// and a4hi (pixels 2-3); the same results as Over.
inline __m128i Over4(__m128i s, __m128i d, __m128i alo, __m128i ahi, bool hasAlpha) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), ff = _mm_set1_epi16(255);
  auto half = [&](__m128i s16, __m128i d16, __m128i a) {
    const __m128i na = _mm_sub_epi16(full, a);
    // Colour lanes: (s * a + d * na) >> 8, which stays within 16 bits (a + na = 256).
    __m128i c = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, na)), 8);
    // The alpha lane: 255 - ((255 - d) * na >> 8).
    __m128i al = _mm_sub_epi16(ff, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(ff, d16), na), 8));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return hasAlpha ? _mm_or_si128(_mm_andnot_si128(alphaLanes, c), _mm_and_si128(alphaLanes, al))
                    : _mm_andnot_si128(alphaLanes, c);
  };
  __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), alo);
  __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), ahi);
  return _mm_packus_epi16(lo, hi);
}
#endif

// One colour (in the target's order) over n pixels at a (0..256), as Over.
void BlendRow(uint32_t* row, int n, uint32_t px, uint32_t a, bool hasAlpha) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i s = _mm_set1_epi32(static_cast<int>(px)), a16 = _mm_set1_epi16(static_cast<short>(a));
  for (; x + 4 <= n; x += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Over4(s, d, a16, a16, hasAlpha));
  }
#endif
  for (; x < n; ++x) row[x] = Over(px, row[x], a, hasAlpha);
}

// Pixels of a picture (RGBA32, `swapRb`: into the target's order) over n pixels of the target, each
// at its own alpha times a (0..256) over 256, as Over; `opaque`: every source alpha is 255.
void BlendPixels(uint32_t* row, const uint32_t* src, int n, uint32_t a, bool opaque, bool swapRb,
                 bool hasAlpha) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; x + 4 <= n; x += 4) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    // Most pixels of a panel or a glyph are wholly clear or wholly opaque: four clear ones leave the
    // target as it is, four opaque ones at full alpha replace it (what blending them gives).
    bool replace = opaque && a == 256;
    if (!opaque) {
      const __m128i alpha = _mm_and_si128(sp, alphaBytes);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff) continue;
      replace = a == 256 && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes)) == 0xffff;
    }
    if (swapRb) {
      const __m128i rb = _mm_set1_epi32(0x00ff00ff);
      __m128i ga = _mm_andnot_si128(rb, sp), r_b = _mm_and_si128(rb, sp);
      sp =
          _mm_or_si128(ga, _mm_or_si128(_mm_srli_epi32(r_b, 16), _mm_and_si128(_mm_slli_epi32(r_b, 16), rb)));
    }
    if (replace) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                       hasAlpha ? _mm_or_si128(sp, alphaBytes) : _mm_andnot_si128(alphaBytes, sp));
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i alo = a16, ahi = a16;
    if (!opaque) {
      // Each pixel's alpha faded: sa = alpha * a >> 8, then sa + (sa >> 7) in every lane of its pixel.
      const __m128i sa = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi32(sp, 24), a16), 8);  // per pixel
      __m128i al = _mm_add_epi16(sa, _mm_srli_epi16(sa, 7));
      al = _mm_or_si128(al, _mm_slli_epi32(al, 16));  // in both 16-bit halves of each pixel
      alo = _mm_unpacklo_epi32(al, al), ahi = _mm_unpackhi_epi32(al, al);
      if (!hasAlpha) {
        // Pixels with nothing to add keep the target as it is (the byte above the colour too).
        const __m128i keep = _mm_cmpeq_epi32(sa, _mm_setzero_si128());
        const __m128i out = Over4(sp, d, alo, ahi, hasAlpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out)));
        continue;
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Over4(sp, d, alo, ahi, hasAlpha));
  }
#endif
  for (; x < n; ++x) {
    if (opaque) {
      row[x] = Over(InOrder(src[x], swapRb), row[x], a, hasAlpha);
      continue;
    }
    const uint32_t sa = (src[x] >> 24) * a >> 8;  // its own alpha, faded
    if (sa) row[x] = Over(InOrder(src[x], swapRb), row[x], sa + (sa >> 7), hasAlpha);
  }
}

// A colour blended over a rectangle (play-area pixels) of the surface the renderer draws into, as the
// renderer's blend mode does; false when the surface's channels are not whole bytes, for the renderer
// to do it.
bool BlendIntoTarget(const SDL_Rect& vis, SDL_Color c) {
  if (!gTarget) return false;
  const SDL_PixelFormat* f = gTarget->format;
  auto byteOf = [](uint32_t mask, int shift) {
    return mask == 0xffu << shift && shift % 8 == 0 ? shift / 8 : -1;
  };
  const int ri = byteOf(f->Rmask, f->Rshift), gi = byteOf(f->Gmask, f->Gshift),
            bi = byteOf(f->Bmask, f->Bshift);
  const int ai = f->Amask ? byteOf(f->Amask, f->Ashift) : -2;  // -2: no alpha to keep
  if (f->BytesPerPixel != 4 || SDL_BYTEORDER != SDL_LIL_ENDIAN || ri < 0 || gi < 0 || bi < 0 || ai == -1)
    return false;
  SDL_Rect at{vis.x + gView.x, vis.y + gView.y, vis.w, vis.h}, bounds{0, 0, gTarget->w, gTarget->h};
  if (!SDL_IntersectRect(&at, &bounds, &at)) return true;
  SDL_RenderFlush(gRenderer);  // what the renderer holds goes under this
  if (bool swapRb = false; DirectOrder(f, swapRb)) {
    // Two channels at a time.
    const uint32_t px = InOrder(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16, swapRb);
    const uint32_t a256 = c.a + (c.a >> 7);
    const bool hasAlpha = f->Amask != 0;
    for (int y = at.y; y < at.y + at.h; ++y)
      BlendRow(
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch) + at.x,
          at.w, px, a256, hasAlpha);
    return true;
  }
  const uint32_t a = c.a, ia = 255 - a, r = c.r * a, g = c.g * a, b = c.b * a, al = 255 * a;
  for (int y = at.y; y < at.y + at.h; ++y) {
    uint8_t* p = static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch + at.x * 4;
    for (int x = 0; x < at.w; ++x, p += 4) {
      p[ri] = static_cast<uint8_t>(Div255(r + p[ri] * ia));
      p[gi] = static_cast<uint8_t>(Div255(g + p[gi] * ia));
      p[bi] = static_cast<uint8_t>(Div255(b + p[bi] * ia));
      if (ai >= 0) p[ai] = static_cast<uint8_t>(Div255(al + p[ai] * ia));
    }
  }
  return true;
}

// A see-through picture (RGBA32, blended as it is: no colour key, no modulation) over the target,
// region of `from` at `at` (target pixels) inside `clip`: blended four pixels at a time instead of
// SDL's per-pixel blit. False when the picture or the target is not of that kind, for SDL to blit it.
bool BlendInto(SDL_Surface* from, const SDL_Rect& region, const SDL_Rect& at, const SDL_Rect& clip) {
  bool swapRb = false;
  if (!gTarget || !from || from->format->format != SDL_PIXELFORMAT_RGBA32 || (from->flags & SDL_RLEACCEL) ||
      !DirectOrder(gTarget->format, swapRb) || SDL_BYTEORDER != SDL_LIL_ENDIAN)
    return false;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  Uint8 am = 0, r = 0, g = 0, b = 0;
  if (SDL_GetSurfaceBlendMode(from, &mode) != 0 || mode != SDL_BLENDMODE_BLEND || SDL_HasColorKey(from) ||
      SDL_GetSurfaceAlphaMod(from, &am) != 0 || am != 255 || SDL_GetSurfaceColorMod(from, &r, &g, &b) != 0 ||
      r != 255 || g != 255 || b != 255)
    return false;
  SDL_Rect src = region, whole{0, 0, from->w, from->h};
  if (!SDL_IntersectRect(&src, &whole, &src)) return true;
  SDL_Rect dst{at.x + (src.x - region.x), at.y + (src.y - region.y), src.w, src.h},
      bounds{0, 0, gTarget->w, gTarget->h}, inside, part;
  if (!SDL_IntersectRect(&clip, &bounds, &inside) || !SDL_IntersectRect(&dst, &inside, &part)) return true;
  const bool hasAlpha = gTarget->format->Amask != 0;
  for (int y = part.y; y < part.y + part.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from->pixels) +
                                                        (src.y + y - dst.y) * from->pitch) +
                      (src.x + part.x - dst.x);
    auto* out =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch) + part.x;
    BlendPixels(out, row, part.w, 256, false, swapRb, hasAlpha);
  }
  return true;
}

// A sized copy faded by a constant alpha, blended straight into the target: a fade in or out keeps
// using the copy at full alpha instead of making a new copy at every step of the fade.
void DrawFaded(const Texture::SizedCopy& c, const SDL_Rect& d, uint32_t alpha) {
  FillBackground();
  SDL_RenderFlush(gRenderer);
  SDL_Rect clip = gView;
  if (SDL_RenderIsClipEnabled(gRenderer)) {
    SDL_Rect r;
    SDL_RenderGetClipRect(gRenderer, &r);
    r.x += gView.x, r.y += gView.y;
    if (!SDL_IntersectRect(&clip, &r, &clip)) return;
  }
  SDL_Rect whole{0, 0, gTarget->w, gTarget->h}, at{d.x + gView.x, d.y + gView.y, d.w, d.h}, part;
  if (!SDL_IntersectRect(&clip, &whole, &clip) || !SDL_IntersectRect(&at, &clip, &part)) return;
  bool swapRb = false;
  if (!DirectOrder(gTarget->format, swapRb)) return;
  const bool hasAlpha = gTarget->format->Amask != 0;
  const uint32_t a = alpha + (alpha >> 7);  // 0..256
  for (int y = part.y; y < part.y + part.h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c.pixels->pixels) +
                                                        (y - at.y) * c.pixels->pitch) +
                      (part.x - at.x);
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch) + part.x;
    BlendPixels(row, src, part.w, a, c.isOpaque, swapRb, hasAlpha);
  }
}

// A large picture drawn see-through (the scene change's cover fading): its copy at full alpha (or of
// the part that shows), faded as it is drawn, instead of a fresh copy at each step of the fade (the
// copy at a step's alpha would be made whenever two frames ran at one alpha). False when there is no
// such copy yet.
bool DrawFadedCopy(Texture* owner, const Blit& bl, uint32_t tint, int w, int h, const SDL_Rect& at, int px,
                   int py, int pw, int ph) {
  if (!gTarget || bl.color.a == 0 || bl.color.a == 255 || int64_t(at.w) * at.h < kLargeCopyPixels)
    return false;
  const uint32_t solid = tint | 0xff;
  const auto* c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, w, h, solid, px, py, pw, ph);
  if (!c) {
    // A fade goes on for a while: its copy is kept from its first frame, not made once to pass and
    // again on the next frame to keep.
    for (auto& k : owner->sized)
      if (k.srcX == bl.src.x && k.srcY == bl.src.y && k.srcW == bl.src.w && k.srcH == bl.src.h && k.w == w &&
          k.h == h && k.tint == solid && k.partX == px && k.partY == py && k.partW == pw && k.partH == ph &&
          k.firstFrame == gFrame && gFrame > 0)
        --k.firstFrame;
    c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, w, h, solid, px, py, pw, ph);
  }
  if (!c || !c->pixels) return false;
  if (c->pixels->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  if (c->pixels->flags & SDL_RLEACCEL) {
    // Encoded by an earlier copy at full alpha: decoded once here (and encoded again when it is
    // next copied at full alpha).
    SDL_SetSurfaceRLE(c->pixels, 0);
    if (SDL_LockSurface(c->pixels) != 0) return false;
    SDL_UnlockSurface(c->pixels);
    SDL_SetSurfaceRLE(c->pixels, 1);
  }
  DrawFaded(*c, at, bl.color.a);
  return true;
}

// The colour of a region of a picture when every pixel of it has that one colour (a sliced panel's
// middle, a bar's body), tinted; false otherwise. Such a region at a passing size is a fill.
bool UniformRegion(SDL_Surface* s, const SDL_Rect& r, uint32_t tint, SDL_Color& out) {
  if (!s || s->format->BytesPerPixel != 4 || r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > s->w ||
      r.y + r.h > s->h)
    return false;
  const auto* base = static_cast<const uint8_t*>(s->pixels);
  uint32_t first;
  std::memcpy(&first, base + r.y * s->pitch + r.x * 4, 4);
  for (int y = r.y; y < r.y + r.h; ++y) {
    const auto* row = base + y * s->pitch + r.x * 4;
    for (int x = 0; x < r.w; ++x) {
      uint32_t p;
      std::memcpy(&p, row + x * 4, 4);
      if (p != first) return false;
    }
  }
  const auto* b = reinterpret_cast<const uint8_t*>(&first);  // R, G, B, A in memory
  out = {static_cast<Uint8>(b[0] * (tint >> 24) / 255), static_cast<Uint8>(b[1] * (tint >> 16 & 0xff) / 255),
         static_cast<Uint8>(b[2] * (tint >> 8 & 0xff) / 255), static_cast<Uint8>(b[3] * (tint & 0xff) / 255)};
  return true;
}

// That colour over `vis` (play-area pixels), blended as the renderer blends.
void FillRegion(const SDL_Rect& vis, SDL_Color c) {
  if (c.a == 0) return;
  FillBackground();
  if (c.a < 255 && BlendIntoTarget(vis, c)) return;
  SDL_SetRenderDrawBlendMode(gRenderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(gRenderer, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(gRenderer, &vis);
  SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
}

// A picture of one colour, tinted, over what shows of its rectangle: a fill, whatever its scale.
void FillUniform(const Texture& t, const Blit& bl, uint32_t tint, const SDL_Rect& vis, bool turned) {
  SDL_Color c = UniformColor(t, tint);
  if (c.a == 0) return;
  FillBackground();
  if (!turned && c.a < 255 && BlendIntoTarget(vis, c)) return;
  SDL_SetRenderDrawBlendMode(gRenderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(gRenderer, c.r, c.g, c.b, c.a);
  if (!turned) {
    SDL_RenderFillRect(gRenderer, &vis);
  } else {
    // The turned rectangle as two coloured triangles, which the renderer fills inside its clip.
    double th = bl.angle * 3.14159265358979 / 180, cs = std::cos(th), sn = std::sin(th);
    double hw = bl.dst.w / 2.0, hh = bl.dst.h / 2.0, cx = bl.dst.x + hw, cy = bl.dst.y + hh;
    SDL_Vertex v[4];
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
      double x = corners[i][0], y = corners[i][1];
      v[i].position = {static_cast<float>(std::clamp(cx + x * cs - y * sn, -1e7, 1e7)),
                       static_cast<float>(std::clamp(cy + x * sn + y * cs, -1e7, 1e7))};
      v[i].color = c;
      v[i].tex_coord = {0, 0};
    }
    const int index[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(gRenderer, nullptr, v, 4, index, 6);
    NoteCopy(int64_t(vis.w) * vis.h);  // the renderer blends through a surface of the clipped box
  }
  SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
}

// A turned or flipped picture not wholly on screen: a passing copy of what shows, drawn 1:1.
void DrawVisiblePart(Texture* owner, const Blit& bl, uint32_t tint, const SDL_Rect& vis) {
  bool opaque = false;
  SDL_Surface* s = SampleOnScreen(owner->Pixels(), bl.src, bl.dst, bl.angle, bl.flip, vis, tint, &opaque);
  if (!s) return;
  NoteCopy(int64_t(vis.w) * vis.h);
  Texture::SizedCopy c{bl.src.x, bl.src.y, bl.src.w, bl.src.h, vis.w, vis.h, tint};
  c.isOpaque = opaque;
  c.generation = gGeneration;
  SDL_BlendMode mode = c.isOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (gTarget) {
    SDL_SetSurfaceBlendMode(s, mode);
    c.pixels = s;
    DrawSized(c, vis);
    SDL_FreeSurface(s);
    return;
  }
  c.texture = SDL_CreateTextureFromSurface(gRenderer, s);
  SDL_FreeSurface(s);
  if (!c.texture) return;
  SDL_SetTextureBlendMode(c.texture, mode);
  DrawSized(c, vis);
  SDL_DestroyTexture(c.texture);
}

// Every row of the picture of one colour (a vertical gradient).
bool IsRowUniform(Texture& t) {
  if (t.rowUniform >= 0) return t.rowUniform == 1;
  SDL_Surface* s = t.Pixels();
  t.rowUniform = 0;
  if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return false;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 1; x < s->w; ++x)
      if (row[x] != row[0]) return false;
  }
  t.rowUniform = 1;
  return true;
}

// The colours of the rows of region src stretched over h rows and tinted, as the region's copy at
// that height would have them (the same linear stretch, the same tint), kept for the few heights
// drawn lately.
const Texture::RowColours* RowColoursOf(Texture& t, const SDL_Rect& src, int h, uint32_t tint) {
  for (auto& r : t.rows)
    if (r.srcY == src.y && r.srcH == src.h && r.h == h && r.tint == tint) {
      r.lastFrame = gFrame;
      return &r;
    }
  if (h <= 0 || h > 16384 || src.w <= 0 || src.h <= 0) return nullptr;
  SDL_Surface* from = t.Pixels();
  SDL_Surface* col = SDL_CreateRGBSurfaceWithFormat(0, 1, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!col) return nullptr;
  SDL_Rect column{src.x, src.y, 1, src.h};  // every column of such a picture is the same
  int ok = 0;
  if (h == src.h) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(from, &mode);
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    ok = SDL_BlitSurface(from, &column, col, nullptr);
    SDL_SetSurfaceBlendMode(from, mode);
  } else {
    ok = SDL_SoftStretchLinear(from, &column, col, nullptr);
  }
  if (ok != 0) {
    SDL_FreeSurface(col);
    return nullptr;
  }
  Texture::RowColours made{src.y, src.h, h, tint, col, BakeTint(col, tint), gFrame};
  if (t.rows.size() >= 4) {
    auto oldest = std::min_element(t.rows.begin(), t.rows.end(),
                                   [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
    SDL_FreeSurface(oldest->colours);
    *oldest = made;
    return &*oldest;
  }
  t.rows.push_back(made);
  return &t.rows.back();
}

// A vertical gradient neither turned nor mirrored, over what shows of its box (play-area pixels):
// one fill a row, written straight into the target, instead of a copy of the screen's size. False
// when it is not such a picture or the target cannot be written directly.
bool FillRows(Texture& t, const Blit& bl, uint32_t tint, const SDL_Rect& box, const SDL_Rect& vis) {
  bool swapRb = false;
  if (!gTarget || !DirectOrder(gTarget->format, swapRb) || SDL_BYTEORDER != SDL_LIL_ENDIAN ||
      !IsRowUniform(t))
    return false;
  const auto* rc = RowColoursOf(t, bl.src, box.h, tint);
  if (!rc) return false;
  if (gIsFillPending && rc->isOpaque && !SDL_RenderIsClipEnabled(gRenderer) && vis.x <= 0 && vis.y <= 0 &&
      vis.x + vis.w >= gView.w && vis.y + vis.h >= gView.h)
    gIsFillPending = false;  // it covers the background
  FillBackground();
  SDL_RenderFlush(gRenderer);  // what the renderer holds goes under this
  SDL_Rect at{vis.x + gView.x, vis.y + gView.y, vis.w, vis.h}, bounds{0, 0, gTarget->w, gTarget->h};
  if (!SDL_IntersectRect(&at, &bounds, &at)) return true;
  const bool hasAlpha = gTarget->format->Amask != 0;
  for (int y = at.y; y < at.y + at.h; ++y) {
    const int i = std::clamp(y - gView.y - box.y, 0, rc->h - 1);
    const uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rc->colours->pixels) +
                                                          i * rc->colours->pitch);
    const uint32_t a = p >> 24;
    if (a == 0) continue;
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch) + at.x;
    if (a == 255)
      std::fill_n(row, at.w, InOrder(p, swapRb));
    else
      BlendRow(row, at.w, InOrder(p, swapRb), a + (a >> 7), hasAlpha);
  }
  return true;
}

// With the software renderer, nothing is drawn that does not land on screen, and no copy is larger
// than what does (Texture.h): pictures of one colour are fills; a picture partly off screen is copied
// only where it shows; a turned one not wholly on screen goes through a passing copy of its visible
// part. Blits wholly on screen that are neither turned nor flipped draw from the picture's copy at
// their on-screen size and tint; the rest as SDL draws them.
void DrawTriangles(Texture* owner, const Batch& b) {
  SDL_Texture* tex = nullptr;  // the renderer's copy, made only when a copy needs it
  for (auto& bl : b.blits) {
    uint32_t tint =
        uint32_t(bl.color.r) << 24 | uint32_t(bl.color.g) << 16 | uint32_t(bl.color.b) << 8 | bl.color.a;
    bool turned = bl.flip != SDL_FLIP_NONE || std::fabs(bl.angle) >= 1e-3;
    if (gIsSoftware && owner) {
      SDL_Rect clip = ClipRect(), box = BoxOf(bl), vis;
      if (!SDL_IntersectRect(&box, &clip, &vis)) continue;  // nothing of it lands on screen
      bool whole = SDL_RectEquals(&vis, &box);
      // One colour: a fill. In a window SDL blends a see-through fill pixel by pixel, slower than
      // copying a kept copy, so one that stays put at one tint draws from its copy; while it changes
      // (a fade) it is a fill.
      if (IsUniform(*owner)) {
        if (!gTarget && !turned && UniformColor(*owner, tint).a < 255) {
          bool part = !whole;
          if (const auto* c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, box.w, box.h, tint,
                                           part ? vis.x - box.x : 0, part ? vis.y - box.y : 0,
                                           part ? vis.w : 0, part ? vis.h : 0)) {
            DrawSized(*c, vis);
            ++gDrawCalls;
            continue;
          }
        }
        FillUniform(*owner, bl, tint, vis, turned);
        ++gDrawCalls;
        continue;
      }
      if (!turned && FillRows(*owner, bl, tint, box, vis)) {
        ++gDrawCalls;
        continue;
      }
      if (turned && !whole) {
        DrawVisiblePart(owner, bl, tint, vis);
        ++gDrawCalls;
        continue;
      }
      bool plain = box.w == bl.src.w && box.h == bl.src.h && tint == 0xffffffff;
      if (!turned && !whole && !plain) {
        // Partly on screen: only the part that shows is made (and kept, while it stays put).
        int px = vis.x - box.x, py = vis.y - box.y;
        if (DrawFadedCopy(owner, bl, tint, box.w, box.h, vis, px, py, vis.w, vis.h)) {
          ++gDrawCalls;
          continue;
        }
        const auto* c =
            owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, box.w, box.h, tint, px, py, vis.w, vis.h);
        Texture::SizedCopy once{bl.src.x, bl.src.y, bl.src.w, bl.src.h, box.w, box.h,
                                tint,     px,       py,       vis.w,    vis.h};
        if (c) {
          DrawSized(*c, vis);
        } else if (SDL_Color one; UniformRegion(owner->Pixels(), bl.src, tint, one)) {
          FillRegion(vis, one);
        } else if (MakeSized(owner->Pixels(), once)) {
          DrawSized(once, vis);
          FreeSized(once);
        }
        ++gDrawCalls;
        continue;
      }
      // Turned and wholly on screen, SDL scales it into a copy of its size and turns that into one
      // of its box.
      if (turned) NoteCopy(int64_t(box.w) * box.h);
    }
    if (owner && !turned) {
      SDL_Rect d{static_cast<int>(std::lround(bl.dst.x)), static_cast<int>(std::lround(bl.dst.y)),
                 static_cast<int>(std::lround(bl.dst.w)), static_cast<int>(std::lround(bl.dst.h))};
      bool plain = d.w == bl.src.w && d.h == bl.src.h && tint == 0xffffffff;
      if (plain && gTarget) {
        Texture::SizedCopy asIs{bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint};
        DrawSized(asIs, d, owner->Pixels());
        ++gDrawCalls;
        continue;
      }
      if (!plain) {
        if (DrawFadedCopy(owner, bl, tint, d.w, d.h, d, 0, 0, 0, 0)) {
          ++gDrawCalls;
          continue;
        }
        if (const auto* c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint)) {
          DrawSized(*c, d);
          ++gDrawCalls;
          continue;
        }
        // Not kept (yet): through a passing copy made as a kept one is, so the next frames, drawn
        // from the kept copy, show the same pixels; the renderer does not hold the whole picture for it.
        if (SDL_Color one; gIsSoftware && UniformRegion(owner->Pixels(), bl.src, tint, one)) {
          FillRegion(d, one);
          ++gDrawCalls;
          continue;
        }
        Texture::SizedCopy once{bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint};
        if (gIsSoftware && int64_t(d.w) * d.h <= kMaxSizedPixels && MakeSized(owner->Pixels(), once)) {
          DrawSized(once, d);
          FreeSized(once);
          ++gDrawCalls;
          continue;
        }
      }
    }
    FillBackground();
    if (!tex && !(tex = owner->Upload())) return;
    SDL_SetTextureColorMod(tex, bl.color.r, bl.color.g, bl.color.b);
    SDL_SetTextureAlphaMod(tex, bl.color.a);
    SDL_RenderCopyExF(gRenderer, tex, &bl.src, &bl.dst, bl.angle, nullptr, bl.flip);
    ++gDrawCalls;
  }
  if (tex) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  if (b.v.empty()) return;
  FillBackground();
  if (!tex && !(tex = owner->Upload())) return;
  SDL_RenderGeometry(gRenderer, tex, b.v.data(), static_cast<int>(b.v.size()), nullptr, 0);
  ++gDrawCalls;
}

// A picture region (uv rect) stretched over a local rect, mapped by m (local -> screen, y up).
void PushRect(Batch& out, const Affine2& m, Rect r, float u0, float v0, float u1, float v1, SDL_Color c) {
  if (r.width <= 0 || r.height <= 0) return;
  float ex = std::hypot(m.a, m.b), ey = std::hypot(m.c, m.d);
  if (ex > 0 && ey > 0 && std::fabs(m.a * m.c + m.b * m.d) < 1e-4f * ex * ey) {
    float det = m.a * m.d - m.b * m.c;
    Vector2 ctr = m.Apply(r.center());
    float w = r.width * ex, h = r.height * ey;
    SDL_Rect src{static_cast<int>(std::lround(u0 * out.texW)), static_cast<int>(std::lround(v0 * out.texH)),
                 static_cast<int>(std::lround((u1 - u0) * out.texW)),
                 static_cast<int>(std::lround((v1 - v0) * out.texH))};
    if (src.w > 0 && src.h > 0) {
      double angle = -std::atan2(m.b, m.a) * 180.0 / 3.14159265358979;
      SDL_FRect dst{ctr.x - w / 2, Screen::height() - ctr.y - h / 2, w, h};
      if (std::fabs(angle) < 1e-3 || std::fabs(std::fabs(angle) - 180) < 1e-3) {
        // Unrotated: snap the edges to whole pixels so neighbouring pieces (nine-slice) meet exactly.
        float x0 = std::round(dst.x), y0 = std::round(dst.y);
        dst = {x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
      }
      out.blits.push_back({dst, src, angle, det < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE, c});
    }
    return;
  }
  Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y});
  Vector2 d = m.Apply({r.x + r.width, r.y + r.height}), e = m.Apply({r.x, r.y + r.height});
  // v0 is the top row of the region, v1 the bottom.
  SDL_Vertex va = V(a, {u0, v1}, c), vb = V(b, {u1, v1}, c), vd = V(d, {u1, v0}, c), ve = V(e, {u0, v0}, c);
  out.v.insert(out.v.end(), {va, vb, vd, va, vd, ve});
}

UvRect UvOf(const Sprite& s) {
  SDL_Surface* surf = s.texture->Pixels();
  return {s.x / float(surf->w), s.y / float(surf->h), (s.x + s.w) / float(surf->w),
          (s.y + s.h) / float(surf->h)};
}

// Nine-slice: corners keep their size (borders given in local units), edges and centre stretch.
void PushSliced(Batch& out, const Affine2& m, Rect r, const Sprite& s, float unitsPerPixel, SDL_Color c) {
  UvRect uv = UvOf(s);
  float du = (uv.u1 - uv.u0) / s.w, dv = (uv.v1 - uv.v0) / s.h;
  float bl = s.borderLeft * unitsPerPixel, br = s.borderRight * unitsPerPixel;
  float bb = s.borderBottom * unitsPerPixel, bt = s.borderTop * unitsPerPixel;
  float sx = (bl + br) > r.width ? r.width / (bl + br) : 1,
        sy = (bb + bt) > r.height ? r.height / (bb + bt) : 1;
  bl *= sx, br *= sx, bb *= sy, bt *= sy;
  float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
  float ys[4] = {r.y, r.y + bb, r.y + r.height - bt, r.y + r.height};
  float us[4] = {uv.u0, uv.u0 + s.borderLeft * du, uv.u1 - s.borderRight * du, uv.u1};
  float vs[4] = {uv.v1, uv.v1 - s.borderBottom * dv, uv.v0 + s.borderTop * dv, uv.v0};  // bottom to top
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (cell.width <= 0 || cell.height <= 0) continue;
      PushRect(out, m, cell, us[i], vs[j + 1], us[i + 1], vs[j], c);
    }
}

// Radial fill: a fan from the centre covering `amount` of the full turn, starting at `origin`.
void PushRadial(Batch& out, const Affine2& m, Rect r, UvRect uv, float amount, int origin, bool clockwise,
                SDL_Color c) {
  if (amount <= 0) return;
  const float pi = 3.14159265358979f;
  float start = origin == 0 ? -pi / 2 : origin == 1 ? 0 : origin == 2 ? pi / 2 : pi;
  float sweep = amount * 2 * pi * (clockwise ? -1 : 1);
  Vector2 ctr = r.center();
  auto edge = [&](float ang) {
    float dx = std::cos(ang), dy = std::sin(ang);
    float tx = std::fabs(dx) > 1e-6f ? (r.width / 2) / std::fabs(dx) : 1e9f;
    float ty = std::fabs(dy) > 1e-6f ? (r.height / 2) / std::fabs(dy) : 1e9f;
    float t = std::min(tx, ty);
    return Vector2{ctr.x + dx * t, ctr.y + dy * t};
  };
  auto uvAt = [&](Vector2 p) {
    float fu = (p.x - r.x) / r.width, fv = (p.y - r.y) / r.height;
    return Vector2{uv.u0 + (uv.u1 - uv.u0) * fu, uv.v1 + (uv.v0 - uv.v1) * fv};
  };
  int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (pi / 36))));
  Vector2 prev = edge(start);
  for (int i = 1; i <= steps; ++i) {
    Vector2 next = edge(start + sweep * i / steps);
    out.v.push_back(V(m.Apply(ctr), uvAt(ctr), c));
    out.v.push_back(V(m.Apply(prev), uvAt(prev), c));
    out.v.push_back(V(m.Apply(next), uvAt(next), c));
    prev = next;
  }
}
}  // namespace render_internal

using namespace render_internal;

}  // namespace sw
