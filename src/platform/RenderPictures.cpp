// Pictures: the copies of regions at their on-screen size and tint, their sweep, textures.
#include "platform/RenderSystem.h"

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
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/RenderInternal.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"

namespace sw {
namespace render_internal {

// The largest copy (pixels) made for drawing since the last reset: sized copies, passing copies and
// what SDL's software renderer makes for a turned picture. Bounded by the screen; for tests.
int64_t gLargestCopy = 0;
void NoteCopy(int64_t pixels) { gLargestCopy = std::max(gLargestCopy, pixels); }

bool IsCurrent(const Texture::SizedCopy& c) {
  return (c.texture || c.pixels) && c.generation == gGeneration && gRenderer;
}

void FreeSized(Texture::SizedCopy& c) {
  if (c.pixels)
    SDL_FreeSurface(c.pixels);
  else if (IsCurrent(c))
    SDL_DestroyTexture(c.texture);
  c.pixels = nullptr, c.texture = nullptr;
}

// The play area's background, unless the first picture drawn covers all of it with opaque pixels.
void FillBackground() {
  if (!gIsFillPending) return;
  gIsFillPending = false;
  SDL_Rect whole{0, 0, gView.w, gView.h};
  SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(gRenderer, gFill.r, gFill.g, gFill.b, 255);
  SDL_RenderFillRect(gRenderer, &whole);
  SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
}

// Each channel times the tint's over 255 (as the renderer's colour and alpha modulation); true when
// every pixel is then opaque.
bool BakeTint(SDL_Surface* out, uint32_t tint) {
  const uint32_t tr = tint >> 24, tg = tint >> 16 & 0xff, tb = tint >> 8 & 0xff, ta = tint & 0xff;
  const bool tinted = tint != 0xffffffff;
  bool opaque = true;
  for (int y = 0; y < out->h; ++y) {
    auto* p = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
    for (int x = 0; x < out->w; ++x, p += 4) {
      if (tinted) {
        p[0] = static_cast<uint8_t>(p[0] * tr / 255);
        p[1] = static_cast<uint8_t>(p[1] * tg / 255);
        p[2] = static_cast<uint8_t>(p[2] * tb / 255);
        p[3] = static_cast<uint8_t>(p[3] * ta / 255);
      }
      opaque = opaque && p[3] == 255;
    }
  }
  return opaque;
}

// a and b mixed at w (0..255) of b over 256 in every channel, two channels at a time.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t even = ((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w + 0x00800080u) >> 8 & 0x00ff00ffu;
  const uint32_t odd = ((a >> 8 & 0x00ff00ffu) * iw + (b >> 8 & 0x00ff00ffu) * w + 0x00800080u) & 0xff00ff00u;
  return even | odd;
}

// Lerp2 of two rows at one weight into out, columns lo..hi.
void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int lo, int hi, uint32_t w) {
  int x = lo;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), wb = _mm_set1_epi16(static_cast<short>(w)),
                wa = _mm_set1_epi16(static_cast<short>(256 - w)), half = _mm_set1_epi16(128);
  // In 16-bit lanes a * (256 - w) + b * w + 128 stays below 65536, as in Lerp2's fields.
  auto mix = [&](__m128i a16, __m128i b16) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, wa), _mm_mullo_epi16(b16, wb)), half), 8);
  };
  for (; x + 4 <= hi; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i lo16 = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
    const __m128i hi16 = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo16, hi16));
  }
#endif
  for (; x < hi; ++x) out[x] = Lerp2(a[x], b[x], w);
}

// The pixels `vis` (of the screen dst is given in) of the region src of `from` stretched over dst,
// turned by `angle` degrees clockwise about dst's centre after `flip`, as the renderer draws it (linear
// filtering), clear where the picture does not reach, tinted as BakeTint does (`opaque`: every pixel
// is). Only `vis` is made, so a picture scaled or zoomed far past the screen costs a screenful at most.
SDL_Surface* SampleOnScreen(SDL_Surface* from, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                            SDL_RendererFlip flip, const SDL_Rect& vis, uint32_t tint, bool* opaque) {
  if (!from || from->format->BytesPerPixel != 4 || vis.w <= 0 || vis.h <= 0 || dst.w <= 0 || dst.h <= 0 ||
      src.w <= 0 || src.h <= 0)
    return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, vis.w, vis.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  const double th = angle * 3.14159265358979 / 180, cs = std::cos(th), sn = std::sin(th);
  const double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
  const double kx = src.w / double(dst.w), ky = src.h / double(dst.h);
  const double hx = flip & SDL_FLIP_HORIZONTAL ? -1 : 1, hy = flip & SDL_FLIP_VERTICAL ? -1 : 1;
  // Back through the turn (clockwise on a screen whose y grows downwards), then the flip: the point
  // in the picture (lx, ly) moves by (dlx, dly) from one pixel of a row to the next.
  const double dlx = cs * hx, dly = -sn * hy;
  const auto* in = static_cast<const uint8_t*>(from->pixels);
  const int pitch = from->pitch, x1 = src.x + src.w - 1, y1 = src.y + src.h - 1;
  const uint32_t tints[4] = {tint >> 24, tint >> 16 & 0xff, tint >> 8 & 0xff, tint & 0xff};
  const bool tinted = tint != 0xffffffff;
  bool solid = true;
  // The pixels x of a row where a + b * x lies in [0, limit), widened by one (checked again below).
  auto span = [&](double a, double b, double limit, int& lo, int& hi) {
    if (std::fabs(b) < 1e-12) {
      if (a < 0 || a >= limit) lo = hi = 0;
      return;
    }
    double e0 = (0 - a) / b, e1 = (limit - a) / b;
    if (e0 > e1) std::swap(e0, e1);
    lo = std::max(lo, static_cast<int>(std::clamp(std::floor(e0) - 1, -1.0, double(vis.w))));
    hi = std::min(hi, static_cast<int>(std::clamp(std::ceil(e1) + 1, -1.0, double(vis.w))));
  };
  // Not turned (any flip): a column's point in the picture is the same on every row and a row's on
  // every column, so each source row is stretched across once and output rows blend two of those.
  // The same fixed-point steps as below, so the same pixels.
  if (sn == 0 && cs == 1) {
    const int pitchOut = out->pitch;
    std::vector<int> xa(vis.w), xb(vis.w);
    std::vector<uint32_t> wx(vis.w);
    std::vector<uint8_t> colOk(vis.w);
    std::vector<uint32_t> across[2] = {std::vector<uint32_t>(vis.w), std::vector<uint32_t>(vis.w)};
    int acrossRow[2] = {-1, -1};
    constexpr double kOne = 65536;
    const double px0 = vis.x + 0.5 - cx;
    const double lx0 = px0 * hx + dst.w / 2.0;
    const int64_t u0 = std::llround((src.x + lx0 * kx - 0.5 + 65536) * kOne);
    const int64_t du = std::llround(dlx * kx * kOne);
    const int64_t uMin = std::llround((src.x - 0.5 + 65536) * kOne),
                  uMax = std::llround((x1 + 0.5 + 65536) * kOne);
    const int64_t vMin = std::llround((src.y - 0.5 + 65536) * kOne),
                  vMax = std::llround((y1 + 0.5 + 65536) * kOne);
    int xLo = 0, xHi = vis.w;
    span(lx0, dlx, dst.w, xLo, xHi);
    bool colsOk = true;
    for (int x = 0; x < vis.w; ++x) {
      const int64_t u = u0 + du * x;
      colOk[x] = u >= uMin && u < uMax;
      const int ui = static_cast<int>(u >> 16) - 65536;
      wx[x] = static_cast<uint32_t>(u >> 8) & 0xff;
      xa[x] = std::clamp(ui, src.x, x1), xb[x] = std::clamp(ui + 1, src.x, x1);
      if (x >= std::max(xLo, 0) && x < std::max(xHi, std::max(xLo, 0)) && !colOk[x]) colsOk = false;
    }
    // Source row r stretched across the columns lo..hi (clear where the picture does not reach), in
    // the buffer that does not hold `keep` (the other row this output row blends).
    auto stretched = [&](int r, int keep, int lo, int hi) -> const uint32_t* {
      for (int k = 0; k < 2; ++k)
        if (acrossRow[k] == r) return across[k].data();
      const int k = acrossRow[0] == keep ? 1 : 0;
      acrossRow[k] = r;
      const auto* line = reinterpret_cast<const uint32_t*>(in + r * pitch);
      uint32_t* buf = across[k].data();
      for (int x = lo; x < hi; ++x) buf[x] = colOk[x] ? Lerp2(line[xa[x]], line[xb[x]], wx[x]) : 0;
      return buf;
    };
    int spanLo = -1, spanHi = -1;  // the columns the kept rows were stretched over
    for (int y = 0; y < vis.h; ++y) {
      auto* row = static_cast<uint8_t*>(out->pixels) + y * pitchOut;
      const double py = vis.y + y + 0.5 - cy;
      const double ly0 = py * hy + dst.h / 2.0;
      int lo = xLo, hi = xHi;
      span(ly0, dly, dst.h, lo, hi);
      lo = std::max(lo, 0), hi = std::max(hi, lo);
      solid = solid && lo == 0 && hi == vis.w;
      std::memset(row, 0, size_t(lo) * 4);
      std::memset(row + size_t(hi) * 4, 0, size_t(vis.w - hi) * 4);
      auto* o = reinterpret_cast<uint32_t*>(row);
      const int64_t v = std::llround((src.y + ly0 * ky - 0.5 + 65536) * kOne);
      if (v < vMin || v >= vMax) {
        std::memset(o + lo, 0, size_t(hi - lo) * 4);
        solid = solid && hi == lo;
        continue;
      }
      if (lo != spanLo || hi != spanHi) acrossRow[0] = acrossRow[1] = -1, spanLo = lo, spanHi = hi;
      const int vi = static_cast<int>(v >> 16) - 65536;
      const uint32_t wy = static_cast<uint32_t>(v >> 8) & 0xff;
      const int ya = std::clamp(vi, src.y, y1), yb = std::clamp(vi + 1, src.y, y1);
      if (lo == hi) continue;
      const uint32_t* a = stretched(ya, yb, lo, hi);
      const uint32_t* b = stretched(yb, ya, lo, hi);
      LerpRows(o, a, b, lo, hi, wy);
      if (solid && !colsOk) solid = false;
      if (tinted)
        for (int x = lo; x < hi; ++x) {
          auto* c = reinterpret_cast<uint8_t*>(o + x);  // R, G, B, A in memory
          for (int k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(c[k] * tints[k] / 255);
        }
      for (int x = lo; solid && x < hi; ++x) solid = o[x] >> 24 == 255;
    }
    if (opaque) *opaque = solid;
    return out;
  }
  for (int y = 0; y < vis.h; ++y) {
    auto* row = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
    const double px0 = vis.x + 0.5 - cx, py = vis.y + y + 0.5 - cy;
    const double lx0 = (px0 * cs + py * sn) * hx + dst.w / 2.0,
                 ly0 = (-px0 * sn + py * cs) * hy + dst.h / 2.0;
    int lo = 0, hi = vis.w;
    span(lx0, dlx, dst.w, lo, hi);
    span(ly0, dly, dst.h, lo, hi);
    lo = std::max(lo, 0), hi = std::max(hi, lo);
    solid = solid && lo == 0 && hi == vis.w;
    std::memset(row, 0, size_t(lo) * 4);
    std::memset(row + size_t(hi) * 4, 0, size_t(vis.w - hi) * 4);
    // The picture's point in 16.16 fixed point (shifted by 65536 pixels, so that it stays positive),
    // and the bounds of the picture's region in it.
    constexpr double kOne = 65536;
    const int64_t u0 = std::llround((src.x + lx0 * kx - 0.5 + 65536) * kOne),
                  v0 = std::llround((src.y + ly0 * ky - 0.5 + 65536) * kOne);
    const int64_t du = std::llround(dlx * kx * kOne), dv = std::llround(dly * ky * kOne);
    const int64_t uMin = std::llround((src.x - 0.5 + 65536) * kOne),
                  uMax = std::llround((x1 + 0.5 + 65536) * kOne);
    const int64_t vMin = std::llround((src.y - 0.5 + 65536) * kOne),
                  vMax = std::llround((y1 + 0.5 + 65536) * kOne);
    auto* o = reinterpret_cast<uint32_t*>(row);
    for (int x = lo; x < hi; ++x) {
      const int64_t u = u0 + du * x, v = v0 + dv * x;
      if (u < uMin || v < vMin || u >= uMax || v >= vMax) {
        o[x] = 0;
        solid = false;
        continue;
      }
      // Linear filtering in whole numbers, two channels at a time: weights of 0..256 between the
      // four nearest pixels.
      const int ui = static_cast<int>(u >> 16) - 65536, vi = static_cast<int>(v >> 16) - 65536;
      const uint32_t wx = static_cast<uint32_t>(u >> 8) & 0xff, wy = static_cast<uint32_t>(v >> 8) & 0xff;
      const int xa = std::clamp(ui, src.x, x1), xb = std::clamp(ui + 1, src.x, x1);
      const int ya = std::clamp(vi, src.y, y1), yb = std::clamp(vi + 1, src.y, y1);
      const auto* ra = reinterpret_cast<const uint32_t*>(in + ya * pitch);
      const auto* rb = reinterpret_cast<const uint32_t*>(in + yb * pitch);
      uint32_t p = Lerp2(Lerp2(ra[xa], ra[xb], wx), Lerp2(rb[xa], rb[xb], wx), wy);
      if (tinted) {
        auto* c = reinterpret_cast<uint8_t*>(&p);  // R, G, B, A in memory
        for (int k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(c[k] * tints[k] / 255);
      }
      o[x] = p;
      solid = solid && reinterpret_cast<const uint8_t*>(&p)[3] == 255;
    }
  }
  if (opaque) *opaque = solid;
  return out;
}

// At least half of the pixels are wholly clear.
bool MostlyClear(const SDL_Surface* s) {
  int64_t clear = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + 3;
    for (int x = 0; x < s->w; ++x, p += 4) clear += *p == 0;
  }
  return clear * 2 >= int64_t(s->w) * s->h;
}

// The region scaled as the software renderer itself would (its linear stretch) and tinted as its
// colour and alpha modulation would (each channel times the tint's over 255), once.
bool MakeSized(SDL_Surface* from, Texture::SizedCopy& c) {
  SDL_Rect src{c.srcX, c.srcY, c.srcW, c.srcH};
  bool isPart = c.partW > 0 && c.partH > 0;
  bool sampledOpaque = false;
  SDL_Surface* out =
      isPart ? SampleOnScreen(from, src, SDL_FRect{0, 0, float(c.w), float(c.h)}, 0, SDL_FLIP_NONE,
                              SDL_Rect{c.partX, c.partY, c.partW, c.partH}, c.tint, &sampledOpaque)
             : SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return false;
  NoteCopy(int64_t(out->w) * out->h);
  int ok = 0;
  if (isPart) {
    // sampled already
  } else if (c.w == c.srcW && c.h == c.srcH) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(from, &mode);
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    ok = SDL_BlitSurface(from, &src, out, nullptr);
    SDL_SetSurfaceBlendMode(from, mode);
  } else {
    ok = SDL_SoftStretchLinear(from, &src, out, nullptr);
  }
  if (ok != 0) {
    SDL_FreeSurface(out);
    return false;
  }
  c.isOpaque = isPart ? sampledOpaque : BakeTint(out, c.tint);
  // An opaque copy is a plain copy: no blending per pixel.
  SDL_BlendMode mode = c.isOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  c.generation = gGeneration;
  if (gTarget) {
    SDL_SetSurfaceBlendMode(out, mode);
    // See-through copies are blended four pixels at a time (BlendInto), except those mostly clear (rays,
    // glyphs), which SDL keeps run-length encoded: smaller, and their clear runs cost nothing. Kept
    // and passing copies alike, so a picture's first frame at a size looks as the frames after it.
    if (!c.isOpaque && MostlyClear(out)) SDL_SetSurfaceRLE(out, 1);
    c.pixels = out;
    return true;
  }
  c.texture = SDL_CreateTextureFromSurface(gRenderer, out);
  SDL_FreeSurface(out);
  if (!c.texture) return false;
  SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(c.texture, mode);
  return true;
}

// Draws a sized copy at d (play-area pixels) under the renderer's clip; with `whole`, the copy's
// region of that picture as it is (1:1, untinted) instead.
void DrawSized(const Texture::SizedCopy& c, const SDL_Rect& d, SDL_Surface* whole) {
  bool clipped = SDL_RenderIsClipEnabled(gRenderer);
  if (gIsFillPending && !clipped && !whole && c.isOpaque && d.x <= 0 && d.y <= 0 && d.x + d.w >= gView.w &&
      d.y + d.h >= gView.h)
    gIsFillPending = false;  // it covers the background
  FillBackground();
  if (!c.pixels && !whole) {
    SDL_RenderCopy(gRenderer, c.texture, nullptr, &d);
    return;
  }
  SDL_RenderFlush(gRenderer);  // what the renderer holds goes under this
  SDL_Rect clip = gView;
  if (clipped) {
    SDL_Rect r;
    SDL_RenderGetClipRect(gRenderer, &r);
    r.x += gView.x, r.y += gView.y;
    if (!SDL_IntersectRect(&clip, &r, &clip)) return;
  }
  SDL_Rect at{d.x + gView.x, d.y + gView.y, d.w, d.h};
  SDL_Rect region{c.srcX, c.srcY, c.srcW, c.srcH};
  SDL_Surface* from = whole ? whole : c.pixels;
  if ((whole || !c.isOpaque) && BlendInto(from, whole ? region : SDL_Rect{0, 0, from->w, from->h}, at, clip))
    return;
  SDL_SetClipRect(gTarget, &clip);
  SDL_BlitSurface(from, whole ? &region : nullptr, gTarget, &at);
  SDL_SetClipRect(gTarget, nullptr);
}

int64_t KeptCopyBytes() {
  int64_t bytes = 0;
  for (Texture* t : gSizedOwners)
    for (const auto& c : t->sized)
      if (c.pixels || c.texture) bytes += int64_t(c.partW > 0 ? c.partW * c.partH : c.w * c.h) * 4;
  return bytes;
}

// The kept copies' bytes over the budget (kKeptScreens of the play area) go, those drawn longest ago
// first; what the last two frames drew stays, so a scene that needs more than the budget on screen
// is not made again every frame.
void BoundKeptCopies() {
  const int64_t budget = std::max<int64_t>(int64_t(gView.w) * gView.h, 540 * 960) * 4 * kKeptScreens;
  int64_t bytes = KeptCopyBytes();
  if (bytes <= budget) return;
  struct Old {
    uint64_t lastFrame;
    Texture* owner;
    size_t index;
  };
  std::vector<Old> old;
  for (Texture* t : gSizedOwners)
    for (size_t i = 0; i < t->sized.size(); ++i) {
      const auto& c = t->sized[i];
      if ((c.pixels || c.texture) && c.lastFrame + 1 < gFrame) old.push_back({c.lastFrame, t, i});
    }
  std::sort(old.begin(), old.end(), [](const Old& a, const Old& b) { return a.lastFrame < b.lastFrame; });
  for (const auto& o : old) {
    if (bytes <= budget) break;
    auto& c = o.owner->sized[o.index];
    bytes -= int64_t(c.partW > 0 ? c.partW * c.partH : c.w * c.h) * 4;
    FreeSized(c);  // an entry without pixels: the sweep below drops it
    c.lastFrame = 0;
  }
}

// Drops sized copies not drawn lately (and those of an earlier renderer), and bounds what is kept.
void SweepSized() {
  BoundKeptCopies();
  for (auto it = gSizedOwners.begin(); it != gSizedOwners.end();) {
    auto& list = (*it)->sized;
    std::erase_if(list, [](Texture::SizedCopy& c) {
      bool pending = !c.texture && !c.pixels;
      // A large copy (a scene's wallpaper, a panel's card) no longer drawn goes at the next sweep: the
      // old scene's are not kept beside the new scene's.
      uint64_t keep = pending                                  ? kPendingKeepFrames
                      : int64_t(c.w) * c.h >= kLargeCopyPixels ? kPendingKeepFrames
                                                               : kSizedKeepFrames;
      if (c.lastFrame + keep >= gFrame && (pending || c.generation == gGeneration)) return false;
      FreeSized(c);
      return true;
    });
    it = list.empty() ? gSizedOwners.erase(it) : std::next(it);
  }
  // The software renderer's own copy of a picture is only needed while it is drawn rotated, cut
  // into triangles or at a passing size; it is as large as the picture itself.
  for (auto it = gUploaded.begin(); it != gUploaded.end();) {
    Texture* t = *it;
    bool stale = t->gpuGeneration != gGeneration;
    if (!stale && t->gpuLastFrame + kSizedKeepFrames >= gFrame) {
      ++it;
      continue;
    }
    if (!stale && t->gpu) SDL_DestroyTexture(t->gpu);
    t->gpu = nullptr;
    it = gUploaded.erase(it);
  }
}
}  // namespace render_internal

using namespace render_internal;

// ---------------------------------------------------------------- textures

Texture::~Texture() {
  DropSized();
  for (auto& r : rows) SDL_FreeSurface(r.colours);
  gUploaded.erase(this);
  if (gpu && gpuGeneration == gGeneration && gRenderer) SDL_DestroyTexture(gpu);
  if (surface) SDL_FreeSurface(surface);
}

SDL_Surface* Texture::Pixels() const {
  if (!surface && make) {
    auto once = std::move(make);
    make = nullptr;
    surface = once();
  }
  return surface;
}

SDL_Texture* Texture::Upload() {
  if (!gRenderer || !Pixels()) return nullptr;
  gpuLastFrame = gFrame;
  if (gpu && gpuGeneration == gGeneration) return gpu;
  gpu = SDL_CreateTextureFromSurface(gRenderer, surface);
  gpuGeneration = gGeneration;
  if (gpu && gIsSoftware) gUploaded.insert(this);
  if (gpu) {
    SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(gpu, SDL_ScaleModeLinear);
  }
  return gpu;
}

const Texture::SizedCopy* Texture::Sized(int srcX, int srcY, int srcW, int srcH, int w, int h, uint32_t tint,
                                         int partX, int partY, int partW, int partH) {
  if (!gRenderer || !gIsSoftware || !Pixels() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return nullptr;
  if (partW > 0 ? int64_t(partW) * partH > kMaxSizedPixels : int64_t(w) * h > kMaxSizedPixels) return nullptr;
  for (auto& c : sized) {
    if (c.srcX != srcX || c.srcY != srcY || c.srcW != srcW || c.srcH != srcH || c.w != w || c.h != h ||
        c.tint != tint || c.partX != partX || c.partY != partY || c.partW != partW || c.partH != partH)
      continue;
    c.lastFrame = gFrame;
    if (IsCurrent(c)) return &c;
    if (gFrame == c.firstFrame) return nullptr;  // seen on one frame only, so far
    FreeSized(c);
    // A new size of a large region mostly means the camera or the window changed: its large copies at
    // sizes not drawn on this frame or the last are let go now, not kSizedKeepFrames later (the
    // wallpaper's old copy would otherwise double its memory for that long). Small ones stay for a
    // size that comes back (a pulse).
    for (auto& old : sized)
      if (&old != &c && old.srcX == srcX && old.srcY == srcY && old.srcW == srcW && old.srcH == srcH &&
          int64_t(old.w) * old.h >= kLargeCopyPixels && old.lastFrame + 1 < gFrame)
        FreeSized(old);
    return MakeSized(surface, c) ? &c : nullptr;
  }
  SizedCopy c{srcX, srcY, srcW, srcH, w, h, tint, partX, partY, partW, partH};
  c.firstFrame = c.lastFrame = gFrame;
  sized.push_back(c);
  gSizedOwners.insert(this);
  return nullptr;
}

void Texture::DropSized() {
  for (auto& c : sized) FreeSized(c);
  sized.clear();
  gSizedOwners.erase(this);
}

}  // namespace sw
