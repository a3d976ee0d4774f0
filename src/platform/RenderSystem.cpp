#include "platform/RenderSystem.h"

#include <SDL.h>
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
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"

namespace sw {
namespace {
SDL_Renderer* gRenderer = nullptr;
bool gIsSoftware = false;        // the attached renderer draws on the CPU
SDL_Surface* gTarget = nullptr;  // the surface it draws into, when known
SDL_Rect gView{0, 0, 0, 0};      // the play area in gTarget's pixels
bool gIsFillPending = false;     // the play area's background is still to be filled
SDL_Color gFill{0, 0, 0, 255};
uint64_t gGeneration = 1;
uint64_t gFrame = 0;  // frames drawn, for the sized copies' ages
std::vector<DrawItem> gDrawList;
int gDrawCalls = 0;
std::unordered_set<Texture*> gSizedOwners;  // textures holding sized copies
std::unordered_set<Texture*> gUploaded;     // textures with a copy in the software renderer

// A sized copy is larger than this only by mistake (a runaway scale); it is not kept.
constexpr int64_t kMaxSizedPixels = 4096 * 4096;
// Frames a sized copy is kept after its last use; a size seen only once goes after a couple.
constexpr uint64_t kSizedKeepFrames = 90, kPendingKeepFrames = 2, kSweepEvery = 30;
// A copy this large (a quarter of a 540x960 screen) is not kept beside a newer size of its picture.
constexpr int64_t kLargeCopyPixels = 540 * 960 / 4;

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
      auto lerp = [](uint32_t a, uint32_t b, uint32_t w) {
        const uint32_t iw = 256 - w;
        const uint32_t even =
            ((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w + 0x00800080u) >> 8 & 0x00ff00ffu;
        const uint32_t odd =
            ((a >> 8 & 0x00ff00ffu) * iw + (b >> 8 & 0x00ff00ffu) * w + 0x00800080u) & 0xff00ff00u;
        return even | odd;
      };
      uint32_t p = lerp(lerp(ra[xa], ra[xb], wx), lerp(rb[xa], rb[xb], wx), wy);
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
    // Encoded whether kept or passing: the encoded blit blends a little differently, and a picture's
    // first frame at a size must look as the frames after it.
    if (!c.isOpaque) SDL_SetSurfaceRLE(out, 1);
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
void DrawSized(const Texture::SizedCopy& c, const SDL_Rect& d, SDL_Surface* whole = nullptr) {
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
  SDL_SetClipRect(gTarget, &clip);
  SDL_Rect at{d.x + gView.x, d.y + gView.y, d.w, d.h};
  SDL_Rect region{c.srcX, c.srcY, c.srcW, c.srcH};
  SDL_BlitSurface(whole ? whole : c.pixels, whole ? &region : nullptr, gTarget, &at);
  SDL_SetClipRect(gTarget, nullptr);
}

// Drops sized copies not drawn lately (and those of an earlier renderer).
void SweepSized() {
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
}  // namespace

// ---------------------------------------------------------------- textures

Texture::~Texture() {
  DropSized();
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

// ---------------------------------------------------------------- fonts and text

namespace {
struct FontKey {
  std::string path;
  int size;
  int index;
  bool operator<(const FontKey& o) const {
    return std::tie(path, size, index) < std::tie(o.path, o.size, o.index);
  }
};
// Open fonts, closed when the cache is cleared or the program ends.
struct FontCache : std::map<FontKey, TTF_Font*> {
  std::map<FontKey, uint64_t> lastUse;  // frame of the last use
  void CloseAll() {
    for (auto& [k, f] : *this)
      if (f) TTF_CloseFont(f);
    clear();
    lastUse.clear();
  }
  // Each size of a face is a font of its own with its own glyphs: sizes not used for a while go.
  void CloseUnused(uint64_t before) {
    for (auto it = begin(); it != end();) {
      auto used = lastUse.find(it->first);
      if (!it->second || (used != lastUse.end() && used->second >= before)) {  // a missing face stays
        ++it;
        continue;
      }
      if (it->second) TTF_CloseFont(it->second);
      lastUse.erase(it->first);
      it = erase(it);
    }
  }
  ~FontCache() { CloseAll(); }
};
FontCache gFonts;
std::map<std::string, bool> gMissingLogged;
constexpr int kEmojiStrike = 109;  // the colour emoji font's only bitmap size

bool EnsureTtf() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    Debug::LogError(std::string("font system failed to start: ") + TTF_GetError());
    return false;
  }
  return true;
}

TTF_Font* OpenFont(const std::string& path, int size, int index = 0) {
  if (!EnsureTtf()) return nullptr;
  FontKey key{path, size, index};
  gFonts.lastUse[key] = gFrame;
  auto it = gFonts.find(key);
  if (it != gFonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFontIndex(path.c_str(), size, index);
  if (!f && !gMissingLogged[path]) {
    gMissingLogged[path] = true;
    Debug::LogError("font '" + path + "' could not be opened: " + TTF_GetError());
  }
  gFonts[key] = f;
  return f;
}

uint32_t NextCodepoint(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return cp;
}

bool IsEmojiCodepoint(uint32_t cp) {
  return (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || cp == 0xFE0F || cp == 0x200D ||
         (cp >= 0x1F000 && cp <= 0x1F2FF);
}
bool IsCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x1100 && cp <= 0x11FF);
}

enum class Face { Main, Cjk, Emoji };
struct Run {
  Face face;
  std::string text;
};

struct TextStyle {
  std::string mainFont;  // a name from Fonts, or a path
  bool bold;
  std::string language;
  int px;
};

// A font by name at a size; null (the missing family logged once by Fonts) when it cannot be found.
TTF_Font* OpenFace(const std::string& name, const std::string& language, int px) {
  auto file = Fonts::Find(name, language);
  return file ? OpenFont(file->path, px, file->index) : nullptr;
}

TTF_Font* FontFor(Face face, const TextStyle& st) {
  switch (face) {
    case Face::Main:
      return OpenFace(st.mainFont, st.language, st.px);
    case Face::Cjk:
      return OpenFace(st.bold ? "NotoSansCJK-Bold" : "NotoSansCJK-Regular", st.language, st.px);
    case Face::Emoji:
      return OpenFace("NotoColorEmoji", {}, kEmojiStrike);
  }
  return nullptr;
}

std::vector<Run> SplitRuns(const std::string& s, const TextStyle& st) {
  std::vector<Run> runs;
  TTF_Font* main = FontFor(Face::Main, st);
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    uint32_t cp = NextCodepoint(s, i);
    Face f = Face::Main;
    if (IsEmojiCodepoint(cp))
      f = Face::Emoji;
    else if (IsCjk(cp) || (main && cp > 0x7f && !TTF_GlyphIsProvided32(main, cp)))
      f = Face::Cjk;
    if (cp == 0xFE0F || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF))
      f = runs.empty() ? Face::Emoji : runs.back().face;
    if (runs.empty() || runs.back().face != f) runs.push_back({f, {}});
    runs.back().text.append(s, start, i - start);
  }
  return runs;
}

// Renders one run, scaled to the line's pixel size for the emoji face.
SDL_Surface* RenderRun(const Run& run, const TextStyle& st, int outline) {
  TTF_Font* font = FontFor(run.face, st);
  if (!font) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  if (run.face != Face::Emoji) TTF_SetFontOutline(font, outline);
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), white);
  if (run.face != Face::Emoji) TTF_SetFontOutline(font, 0);
  if (!s) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (run.face == Face::Emoji && rgba) {
    float k = st.px * 1.15f / rgba->h;
    int w = std::max(1, static_cast<int>(rgba->w * k)), h = std::max(1, static_cast<int>(rgba->h * k));
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(rgba, nullptr, scaled, nullptr);
    SDL_FreeSurface(rgba);
    rgba = scaled;
  }
  return rgba;
}

int MeasureRuns(const std::vector<Run>& runs, const TextStyle& st) {
  int w = 0;
  for (auto& r : runs) {
    TTF_Font* f = FontFor(r.face, st);
    if (!f) continue;
    int rw = 0, rh = 0;
    TTF_SizeUTF8(f, r.text.c_str(), &rw, &rh);
    if (r.face == Face::Emoji && rh > 0) rw = static_cast<int>(rw * st.px * 1.15f / rh);
    w += rw;
  }
  return w;
}

// Breaks text into lines no wider than maxW pixels (0: no wrapping), at spaces or between CJK glyphs.
std::vector<std::string> WrapLines(const std::string& text, const TextStyle& st, int maxW) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    size_t nl = text.find('\n', pos);
    std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (maxW <= 0) {
      lines.push_back(para);
    } else {
      // Tokens: words with their trailing space, or single CJK characters.
      std::vector<std::string> tokens;
      size_t i = 0;
      std::string cur;
      while (i < para.size()) {
        size_t s = i;
        uint32_t cp = NextCodepoint(para, i);
        std::string ch = para.substr(s, i - s);
        if (IsCjk(cp)) {
          if (!cur.empty()) tokens.push_back(cur), cur.clear();
          tokens.push_back(ch);
        } else if (cp == ' ') {
          cur += ch;
          tokens.push_back(cur), cur.clear();
        } else {
          cur += ch;
        }
      }
      if (!cur.empty()) tokens.push_back(cur);
      std::string line;
      for (auto& t : tokens) {
        std::string trial = line + t;
        std::string trimmed = trial;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        if (!line.empty() && MeasureRuns(SplitRuns(trimmed, st), st) > maxW) {
          while (!line.empty() && line.back() == ' ') line.pop_back();
          lines.push_back(line);
          line = t;
        } else {
          line = trial;
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

TextStyle StyleOf(const Text& t, float px) {
  return {t.font, t.font.find("Bold") != std::string::npos, t.language,
          std::max(1, static_cast<int>(std::lround(px)))};
}

// A block of lines, each aligned; glyphs white with alpha, outline in the outline colour.
SDL_Surface* RenderBlock(const Text& t, const TextStyle& st, int maxW, TextAnchor align) {
  auto lines = WrapLines(t.text, st, maxW);
  TTF_Font* main = FontFor(Face::Main, st);
  int lineH = main ? static_cast<int>(TTF_FontLineSkip(main) * t.lineSpacing) : st.px;
  int outline = t.outlineWidth > 0 && t.outlineColor.a > 0
                    ? std::max(1, static_cast<int>(t.outlineWidth * st.px / 48.f))
                    : 0;
  std::vector<std::vector<std::pair<SDL_Surface*, SDL_Surface*>>> rendered;
  int width = 1;
  std::vector<int> lineWidths;
  for (auto& line : lines) {
    auto runs = SplitRuns(line, st);
    std::vector<std::pair<SDL_Surface*, SDL_Surface*>> parts;
    int w = 0;
    for (auto& r : runs) {
      SDL_Surface* s = RenderRun(r, st, 0);
      SDL_Surface* o = outline && r.face != Face::Emoji ? RenderRun(r, st, outline) : nullptr;
      if (s) w += s->w;
      parts.push_back({s, o});
    }
    lineWidths.push_back(w);
    width = std::max(width, w + 2 * outline);
    rendered.push_back(std::move(parts));
  }
  int height = std::max(1, lineH * static_cast<int>(lines.size()) + 2 * outline);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(out, nullptr, 0);
  int col = static_cast<int>(align) % 3;
  SDL_Color oc{static_cast<Uint8>(t.outlineColor.r * 255), static_cast<Uint8>(t.outlineColor.g * 255),
               static_cast<Uint8>(t.outlineColor.b * 255), 255};
  for (size_t li = 0; li < rendered.size(); ++li) {
    int x = col == 0 ? outline : col == 1 ? (width - lineWidths[li]) / 2 : width - outline - lineWidths[li];
    int y = outline + static_cast<int>(li) * lineH;
    for (auto& [s, o] : rendered[li]) {
      if (!s) continue;
      int dy = y + (lineH - s->h) / 2;
      if (o) {
        // The outline is drawn in its colour, under the glyphs.
        SDL_SetSurfaceColorMod(o, oc.r, oc.g, oc.b);
        SDL_SetSurfaceBlendMode(o, SDL_BLENDMODE_BLEND);
        SDL_Rect od{x - outline, dy - outline, o->w, o->h};
        SDL_BlitSurface(o, nullptr, out, &od);
        SDL_FreeSurface(o);
      }
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
      SDL_Rect d{x, dy, s->w, s->h};
      SDL_BlitSurface(s, nullptr, out, &d);
      x += s->w;
      SDL_FreeSurface(s);
    }
  }
  return out;
}

struct CachedText {
  std::shared_ptr<Texture> tex;
  int64_t lastFrame;
};
std::unordered_map<std::string, CachedText> gTextCache;

std::string TextKey(const Text& t, int px, int maxW, TextAnchor a) {
  return t.text + '\x1f' + t.font + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(maxW) + '\x1f' +
         std::to_string(static_cast<int>(a)) + '\x1f' + std::to_string(t.outlineWidth) + '\x1f' +
         std::to_string(t.outlineColor.r + t.outlineColor.g * 2 + t.outlineColor.b * 4 +
                        t.outlineColor.a * 8) +
         t.language + std::to_string(t.lineSpacing);
}

std::shared_ptr<Texture> TextTexture(const Text& t, int px, int maxW, TextAnchor align) {
  std::string key = TextKey(t, px, maxW, align);
  auto it = gTextCache.find(key);
  if (it != gTextCache.end()) {
    it->second.lastFrame = Time::frameCount;
    return it->second.tex;
  }
  SDL_Surface* s = RenderBlock(t, StyleOf(t, px), maxW, align);
  if (!s) return nullptr;
  auto tex = std::make_shared<Texture>();
  tex->surface = s;
  gTextCache[key] = {tex, Time::frameCount};
  return tex;
}

// Texts not drawn for a while, and the font sizes nobody asked for meanwhile, go (a scene's texts
// go soon after the scene).
void SweepTexts() {
  std::erase_if(gTextCache, [](auto& kv) { return kv.second.lastFrame < Time::frameCount - 120; });
  if (gFrame > kSizedKeepFrames) gFonts.CloseUnused(gFrame - kSizedKeepFrames);
}

// The pixel size a text is rendered at: its own while it keeps one size; while its size changes
// (a panel popping in, a pulse) the next size up of a short ladder, scaled down as it is drawn, so
// an animation renders a few sizes once instead of a new one every frame.
struct TextSize {
  int px = 0;
  uint64_t frame = 0, changed = 0;  // last drawn, last drawn at a new size
};
std::unordered_map<const Text*, TextSize> gTextSizes;

int RenderPixelSize(const Text& t, int px) {
  TextSize& last = gTextSizes[&t];
  // A text first shown (or shown again) is taken to keep its size; one whose size changed in the
  // last half second (a slow pulse) is still changing.
  bool seen = last.frame + 1 >= gFrame;
  if (seen && last.px != px) last.changed = gFrame;
  bool changing = seen && last.changed + 30 >= gFrame && last.changed > 0;
  last.px = px, last.frame = gFrame;
  if (!seen) last.changed = 0;
  if (!changing) return px;
  int step = 4;
  while (step < px) step = std::max(step + 1, static_cast<int>(std::lround(step * 1.25)));
  return step;
}

void SweepTextSizes() {
  std::erase_if(gTextSizes, [](auto& kv) { return kv.second.frame + kSizedKeepFrames < gFrame; });
}

// ---------------------------------------------------------------- geometry

struct Quad {
  Vector2 p[4];  // screen, y up: bottom-left, bottom-right, top-right, top-left
  Vector2 uv[4];
};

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

// Rectangles that stay rectangles on screen (no shear) are drawn as blits, which the software
// renderer does far faster than triangles; the rest go as triangles.
struct Blit {
  SDL_FRect dst;
  SDL_Rect src;
  double angle;
  SDL_RendererFlip flip;
  SDL_Color color;
};
struct Batch {
  std::vector<SDL_Vertex> v;
  std::vector<Blit> blits;
  int texW = 1, texH = 1;
};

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
    for (int y = at.y; y < at.y + at.h; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch) + at.x;
      for (int x = 0; x < at.w; ++x) row[x] = Over(px, row[x], a256, hasAlpha);
    }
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
    if (c.isOpaque) {
      for (int x = 0; x < part.w; ++x) row[x] = Over(InOrder(src[x], swapRb), row[x], a, hasAlpha);
      continue;
    }
    for (int x = 0; x < part.w; ++x) {
      const uint32_t sa = (src[x] >> 24) * a >> 8;  // its own alpha, faded
      if (sa) row[x] = Over(InOrder(src[x], swapRb), row[x], sa + (sa >> 7), hasAlpha);
    }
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

struct UvRect {
  float u0, v0, u1, v1;
};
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

// World to screen (y up) for the main camera.
Affine2 WorldToScreen() {
  Camera* cam = Camera::main();
  float ortho = cam ? cam->orthographicSize : 5;
  Vector3 cp = cam ? cam->transform().position() : Vector3{};
  float k = Screen::height() / (2 * ortho);
  return {k, 0, 0, k, Screen::width() / 2.f - cp.x * k, Screen::height() / 2.f - cp.y * k};
}

SDL_Rect ScreenBox(const Affine2& m, Rect r) {
  Vector2 pts[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}),
                    m.Apply({r.x + r.width, r.y + r.height}), m.Apply({r.x, r.y + r.height})};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto p : pts)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  int H = Screen::height();
  return {static_cast<int>(std::floor(x0)), H - static_cast<int>(std::ceil(y1)),
          static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
}

Rect LocalSpriteRect(const Sprite* s, Vector2 size) {
  Vector2 pv = s ? s->pivot : Vector2{0.5f, 0.5f};
  return {-pv.x * size.x, -pv.y * size.y, size.x, size.y};
}

void DrawSpriteRenderer(SpriteRenderer* r, const Affine2& w2s) {
  if (!r->sprite || !r->sprite->texture || !r->sprite->texture->Pixels()) return;
  const Sprite& s = *r->sprite;
  Affine2 m = w2s * r->transform().LocalToWorld();
  bool sliced = r->drawMode == SpriteDrawMode::Sliced;
  Vector2 size = sliced ? r->size : s.size();
  Rect local = LocalSpriteRect(&s, size);
  if (r->flipX || r->flipY) m = m * Affine2{r->flipX ? -1.f : 1.f, 0, 0, r->flipY ? -1.f : 1.f, 0, 0};
  Batch v = NewBatch(*s.texture);
  SDL_Color c = ToSdl(r->color);
  if (sliced) {
    PushSliced(v, m, local, s, 1 / s.pixelsPerUnit, c);
  } else {
    UvRect uv = UvOf(s);
    PushRect(v, m, local, uv.u0, uv.v0, uv.u1, uv.v1, c);
  }
  if (r->maskInteraction == MaskInteraction::VisibleInsideMask) {
    // Drawn once inside each mask whose range takes this renderer's order (clipped to the mask's box).
    for (auto* mask : SpriteMask::All()) {
      if (!mask->isActiveAndEnabled() || !mask->sprite) continue;
      if (mask->isCustomRangeActive &&
          (r->sortingOrder > mask->frontSortingOrder || r->sortingOrder <= mask->backSortingOrder))
        continue;
      Affine2 mm = w2s * mask->transform().LocalToWorld();
      SDL_Rect clip = ScreenBox(mm, LocalSpriteRect(mask->sprite.get(), mask->sprite->size()));
      SDL_RenderSetClipRect(gRenderer, &clip);
      DrawTriangles(r->sprite->texture.get(), v);
      SDL_RenderSetClipRect(gRenderer, nullptr);
    }
    return;
  }
  DrawTriangles(r->sprite->texture.get(), v);
}

void DrawTextTexture(const std::shared_ptr<Texture>& tex, const Affine2& m, Rect box, Color color) {
  if (!tex || !tex->Pixels()) return;
  Batch v = NewBatch(*tex);
  PushRect(v, m, box, 0, 0, 1, 1, ToSdl(color));
  DrawTriangles(tex.get(), v);
}

void DrawWorldText(Text* t, const Affine2& w2s) {
  if (t->text.empty()) return;
  float k = w2s.a;  // screen pixels per world unit
  Vector3 ls = t->transform().lossyScale();
  float unitsPerPx = 1 / 100.f;  // fontSize is in pixels at 100 pixels per unit
  int px = std::max(4, static_cast<int>(std::lround(t->fontSize * unitsPerPx * k * std::fabs(ls.y))));
  int rendered = RenderPixelSize(*t, px);
  auto tex = TextTexture(*t, rendered, 0, t->alignment);
  if (!tex) return;
  // Local units per rendered pixel (before the object's scale).
  float scale = t->fontSize * unitsPerPx / px * px / rendered;
  float w = tex->Pixels()->w * scale, h = tex->Pixels()->h * scale;
  int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
  float x = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
  float y = row == 0 ? -h : row == 1 ? -h / 2 : 0;
  Color c = t->color;
  c.a *= t->InheritedAlpha();
  DrawTextTexture(tex, w2s * t->transform().LocalToWorld(), {x, y, w, h}, c);
}

// ---------------------------------------------------------------- UI

// The screen box (pixels from the bottom-left) of a rectangle under a canvas matrix.
Rect ScreenBoxOf(const Affine2& m, Rect r) {
  Vector2 pts[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}),
                    m.Apply({r.x + r.width, r.y + r.height}), m.Apply({r.x, r.y + r.height})};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto p : pts)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Overlap(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

bool Touches(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

struct UiEntry {
  Graphic* g;
  float alpha;
  Affine2 matrix;
  Rect rect;
  bool clipped = false;  // under a RectMask2D: drawn and pressed only inside `clip`
  Rect clip;             // screen pixels from the bottom-left
};

void CollectUi(GameObject* go, bool isLayerRoot, float alpha, std::vector<UiEntry>& out, bool clipped = false,
               Rect clip = {}) {
  if (!go->activeInHierarchy()) return;
  if (!isLayerRoot) {
    if (auto* c = go->GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting)
      return;  // its own layer
  }
  if (auto* cg = go->GetComponent<CanvasGroup>(); cg && cg->enabled()) alpha *= cg->alpha;
  if (auto* mask = go->GetComponent<RectMask2D>(); mask && mask->enabled()) {
    Rect box = mask->ScreenRect();
    clip = clipped ? Overlap(clip, box) : box;
    clipped = true;
    if (clip.width <= 0 || clip.height <= 0) return;  // nothing below it can show
  }
  for (auto* g : go->GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    auto* rt = g->rectTransform();
    if (!rt) continue;
    Affine2 m = rt->CanvasMatrix();
    Rect r = rt->rect();
    // Scrolled out of its mask: neither drawn nor pressed, so a long list costs only what shows.
    if (clipped && !Touches(ScreenBoxOf(m, r), clip)) continue;
    out.push_back({g, alpha, m, r, clipped, clip});
  }
  for (auto* ch : go->transform().children()) CollectUi(&ch->gameObject(), false, alpha, out, clipped, clip);
}

float ParentAlpha(GameObject* go) { return CanvasGroup::AlphaFrom(go->transform().parent()); }

void DrawImage(Image* img, const UiEntry& e) {
  Color c = img->color;
  c.a *= e.alpha;
  if (c.a <= 0.001f) return;
  const Sprite* s = img->sprite ? img->sprite.get() : Sprite::White().get();
  if (!s->texture || !s->texture->Pixels()) return;
  Rect r = e.rect;
  if (img->preserveAspect && s->h > 0 && r.height > 0) {
    float aspect = s->w / float(s->h);
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) / 2, r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) / 2, r.height = h;
    }
  }
  Batch v = NewBatch(*s->texture);
  SDL_Color sc = ToSdl(c);
  UvRect uv = UvOf(*s);
  if (img->type == ImageType::Sliced) {
    // Borders are in canvas units at the reference resolution: one sprite pixel per unit.
    PushSliced(v, e.matrix, r, *s, 1, sc);
  } else if (img->type == ImageType::Filled) {
    float f = Mathf::Clamp01(img->fillAmount);
    if (img->fillMethod == FillMethod::Horizontal) {
      float w = r.width * f;
      float du = (uv.u1 - uv.u0) * f;
      if (img->fillOrigin == 0)
        PushRect(v, e.matrix, {r.x, r.y, w, r.height}, uv.u0, uv.v0, uv.u0 + du, uv.v1, sc);
      else
        PushRect(v, e.matrix, {r.x + r.width - w, r.y, w, r.height}, uv.u1 - du, uv.v0, uv.u1, uv.v1, sc);
    } else if (img->fillMethod == FillMethod::Vertical) {
      float h = r.height * f;
      float dv = (uv.v1 - uv.v0) * f;
      if (img->fillOrigin == 0)
        PushRect(v, e.matrix, {r.x, r.y, r.width, h}, uv.u0, uv.v1 - dv, uv.u1, uv.v1, sc);
      else
        PushRect(v, e.matrix, {r.x, r.y + r.height - h, r.width, h}, uv.u0, uv.v0, uv.u1, uv.v0 + dv, sc);
    } else {
      PushRadial(v, e.matrix, r, uv, f, img->fillOrigin, img->fillClockwise, sc);
    }
  } else {
    PushRect(v, e.matrix, r, uv.u0, uv.v0, uv.u1, uv.v1, sc);
  }
  DrawTriangles(s->texture.get(), v);
}

// The smallest text a player can read: 14 pixels on a 540x960 screen, in proportion on others.
int MinReadablePx() {
  float k = std::min(Screen::width() / 540.f, Screen::height() / 960.f);
  return std::max(1, static_cast<int>(std::lround(14 * (k > 0 ? k : 1))));
}

// The size a lines block takes at px when wrapped at maxW (0: not wrapped).
void MeasureBlock(const Text& t, int px, int maxW, int* w, int* h) {
  TextStyle st = StyleOf(t, px);
  auto lines = WrapLines(t.text, st, maxW);
  TTF_Font* main = FontFor(Face::Main, st);
  int lineH = main ? static_cast<int>(TTF_FontLineSkip(main) * t.lineSpacing) : px;
  int widest = 0;
  for (auto& l : lines) widest = std::max(widest, MeasureRuns(SplitRuns(l, st), st));
  *w = widest;
  *h = lineH * static_cast<int>(lines.size());
}

struct Fitted {
  int px = 0, maxW = 0;  // the pixel size and the wrapping width it is drawn with
  int w = 0, h = 0;      // what it measures
  bool fits = false;
};

// A label keeps its size when it fits its box; otherwise it takes the largest size down to the
// readable minimum that fits, on one line or (for a wrapping label) on several; a label that does
// not wrap wraps only when even the minimum is too wide. What fits nowhere is drawn at the minimum.
// Fits measured once per text, size and box: a label is measured again only when one of them changes.
std::unordered_map<std::string, Fitted> gFitCache;

Fitted MeasureFit(const Text& t, int px, int boxW, int boxH);

Fitted FitUiText(const Text& t, int px, int boxW, int boxH) {
  std::string key = t.text + '\x1f' + t.font + '\x1f' + t.language + '\x1f' + std::to_string(px) + '\x1f' +
                    std::to_string(boxW) + '\x1f' + std::to_string(boxH) + '\x1f' + (t.wrap ? "w" : "n") +
                    std::to_string(t.lineSpacing) + '\x1f' + std::to_string(MinReadablePx());
  if (auto it = gFitCache.find(key); it != gFitCache.end()) return it->second;
  if (gFitCache.size() > 4096) gFitCache.clear();
  return gFitCache[key] = MeasureFit(t, px, boxW, boxH);
}

Fitted MeasureFit(const Text& t, int px, int boxW, int boxH) {
  int minPx = MinReadablePx();
  px = std::max(px, minPx);
  Fitted f;
  auto tryAt = [&](int p, int maxW) {
    int w = 0, h = 0;
    MeasureBlock(t, p, maxW, &w, &h);
    f = {p, maxW, w, h, w <= boxW && h <= boxH};
    return f.fits;
  };
  for (int p = px;; p = std::max(minPx, std::min(p - 1, static_cast<int>(p * 0.93f)))) {
    if (tryAt(p, t.wrap ? boxW : 0)) return f;
    if (p == minPx) break;
  }
  if (!t.wrap)
    for (int p = px;; p = std::max(minPx, std::min(p - 1, static_cast<int>(p * 0.93f)))) {
      if (tryAt(p, boxW)) return f;
      if (p == minPx) break;
    }
  return f;
}

// Canvas units to pixels along the text's own axes.
float PixelsPerUnit(const Affine2& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

Fitted FitUiText(const Text& t, const Affine2& m, const Rect& r) {
  float k = PixelsPerUnit(m);
  int px = std::max(1, static_cast<int>(std::lround(t.fontSize * k)));
  return FitUiText(t, px, std::max(1, static_cast<int>(r.width * k)),
                   std::max(1, static_cast<int>(r.height * k)));
}

void DrawUiText(Text* t, const UiEntry& e) {
  if (t->text.empty()) return;
  Color c = t->color;
  c.a *= e.alpha;
  if (c.a <= 0.001f) return;
  float k = PixelsPerUnit(e.matrix);
  if (k <= 0) return;
  int px = std::max(4, static_cast<int>(std::lround(t->fontSize * k)));
  // While the size changes the text is laid out at a size of the ladder (pixels per canvas unit
  // `kr`), so its wrap and fit stay the same from frame to frame, and scaled to its place.
  int rendered = RenderPixelSize(*t, px);
  float kr = rendered == px || t->fontSize <= 0 ? k : rendered / static_cast<float>(t->fontSize);
  Fitted f = FitUiText(*t, rendered, std::max(1, static_cast<int>(e.rect.width * kr)),
                       std::max(1, static_cast<int>(e.rect.height * kr)));
  auto tex = TextTexture(*t, f.px, f.maxW, t->alignment);
  if (!tex) return;
  float w = tex->Pixels()->w / kr, h = tex->Pixels()->h / kr;
  int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
  const Rect& r = e.rect;
  float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
  float y = row == 0 ? r.y + r.height - h : row == 1 ? r.y + (r.height - h) / 2 : r.y;
  DrawTextTexture(tex, e.matrix, {x, y, w, h}, c);
}

void DrawCanvasLayer(Canvas* canvas) {
  std::vector<UiEntry> entries;
  CollectUi(&canvas->gameObject(), true, ParentAlpha(&canvas->gameObject()), entries);
  bool clipping = false;
  for (auto& e : entries) {
    if (e.clipped) {
      int H = Screen::height();
      SDL_Rect r{static_cast<int>(std::floor(e.clip.x)),
                 H - static_cast<int>(std::ceil(e.clip.y + e.clip.height)),
                 static_cast<int>(std::ceil(e.clip.width)), static_cast<int>(std::ceil(e.clip.height))};
      SDL_RenderSetClipRect(gRenderer, &r);
      clipping = true;
    } else if (clipping) {
      SDL_RenderSetClipRect(gRenderer, nullptr);
      clipping = false;
    }
    if (auto* img = dynamic_cast<Image*>(e.g))
      DrawImage(img, e);
    else if (auto* txt = dynamic_cast<Text*>(e.g))
      DrawUiText(txt, e);
  }
  if (clipping) SDL_RenderSetClipRect(gRenderer, nullptr);
}

bool IsOverlayLayer(Canvas* c) {
  if (!c->isActiveAndEnabled() || c->renderMode != RenderMode::ScreenSpaceOverlay) return false;
  return c->isRootCanvas() || c->overrideSorting;
}

std::vector<Canvas*> SortedLayers() {
  std::vector<Canvas*> layers;
  for (auto* c : Canvas::All())
    if (IsOverlayLayer(c)) layers.push_back(c);
  std::stable_sort(layers.begin(), layers.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return layers;
}
}  // namespace

RenderSystem::TextLayout RenderSystem::LayoutOf(const Text& t) {
  TextLayout out;
  auto* rt = t.rectTransform();
  if (!rt || t.text.empty()) return out;
  Affine2 m = rt->CanvasMatrix();
  Rect r = rt->rect();
  float k = PixelsPerUnit(m);
  if (k <= 0) return out;
  Fitted f = FitUiText(t, m, r);
  out.laidOut = true;
  out.px = f.px;
  out.minPx = MinReadablePx();
  out.box = ScreenBoxOf(m, r);
  out.width = f.w;
  out.height = f.h;
  out.fits = f.fits;
  // The drawn block inside the box, placed as the label aligns it.
  int col = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
  float bw = out.box.width, bh = out.box.height;
  float x = col == 0 ? out.box.x : col == 1 ? out.box.x + (bw - f.w) / 2 : out.box.x + bw - f.w;
  float y = row == 0 ? out.box.y + bh - f.h : row == 1 ? out.box.y + (bh - f.h) / 2 : out.box.y;
  out.drawn = {x, y, static_cast<float>(f.w), static_cast<float>(f.h)};
  return out;
}

Rect RenderSystem::ScreenBox(const RectTransform& rt) { return ScreenBoxOf(rt.CanvasMatrix(), rt.rect()); }

// Which UI object a press at this screen point lands on (front-most first), or null.
Rect RectMask2D::ScreenRect() const {
  auto* rt = GetComponent<RectTransform>();
  return rt ? ScreenBoxOf(rt->CanvasMatrix(), rt->rect()) : Rect{};
}

size_t RenderSystem::CollectCanvas(Canvas* canvas) {
  if (!canvas) return 0;
  std::vector<UiEntry> entries;
  CollectUi(&canvas->gameObject(), true, ParentAlpha(&canvas->gameObject()), entries);
  return entries.size();
}

GameObject* UiHitTest(Vector2 screen) {
  auto layers = SortedLayers();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (!(*it)->receivesPresses) continue;
    std::vector<UiEntry> entries;
    CollectUi(&(*it)->gameObject(), true, 1, entries);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      if (!e->g->isActiveAndEnabled() || !e->g->BlocksPresses()) continue;
      if (e->clipped && !e->clip.Contains(screen)) continue;
      Vector2 local = e->matrix.Inverse().Apply(screen);
      if (e->rect.Contains(local)) return &e->g->gameObject();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- Sprite::Emoji, Text::PreferredSize

namespace {
SDL_Surface* DrawEmoji(const std::string& name, const std::string& utf8, int size) {
  TTF_Font* f = OpenFace("NotoColorEmoji", {}, kEmojiStrike);
  SDL_Surface* s = f ? TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
  // The face keeps each glyph it drew (some 70 KB apiece at its one strike); a picture is made once,
  // so its glyph is let go at once (setting the outline empties the face's glyph cache).
  if (f) TTF_SetFontOutline(f, 0);
  if (!s) {
    Debug::LogError("emoji '" + name + "' could not be drawn: " + TTF_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return nullptr;
  float k = size / float(std::max(rgba->w, rgba->h));
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (out) {
    SDL_FillRect(out, nullptr, 0);
    int w = static_cast<int>(rgba->w * k), h = static_cast<int>(rgba->h * k);
    SDL_Rect dst{(size - w) / 2, (size - h) / 2, w, h};
    SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(rgba, nullptr, out, &dst);
  }
  SDL_FreeSurface(rgba);
  return out;
}
}  // namespace

// The picture is drawn when it is first shown (Texture::make); only the font is looked for now.
std::shared_ptr<Sprite> Sprite::Emoji(const std::string& name, const std::string& utf8, int px) {
  if (!OpenFace("NotoColorEmoji", {}, kEmojiStrike)) return nullptr;
  int size = std::max(8, px);
  auto tex = std::make_shared<Texture>();
  tex->make = [name, utf8, size] { return DrawEmoji(name, utf8, size); };
  auto sp = std::make_shared<Sprite>();
  sp->name = name;
  sp->texture = tex;
  sp->w = sp->h = size;
  return sp;
}

Vector2 Text::PreferredSize() const {
  TextStyle st = StyleOf(*this, fontSize);
  auto lines = WrapLines(text, st, 0);
  TTF_Font* main = FontFor(Face::Main, st);
  int lineH = main ? static_cast<int>(TTF_FontLineSkip(main) * lineSpacing) : fontSize;
  int widest = 0;
  for (auto& l : lines) widest = std::max(widest, MeasureRuns(SplitRuns(l, st), st));
  return {static_cast<float>(widest), static_cast<float>(lineH * lines.size())};
}

// ---------------------------------------------------------------- the frame statistics overlay

namespace {
struct Overlay {
  std::string text;
  SDL_Texture* texture = nullptr;
  uint64_t generation = 0;
  int w = 0, h = 0, px = 0;
  void Free() {
    if (texture && generation == gGeneration && gRenderer) SDL_DestroyTexture(texture);
    texture = nullptr;
    text.clear();
  }
} gOverlay;

// FrameStats' lines in the play area's top-left corner, light on a dark box; remade when they change.
void DrawStatsOverlay() {
  const std::string& text = FrameStats::OverlayText();
  int px = std::max(12, gView.h / 60);
  if (text != gOverlay.text || gOverlay.generation != gGeneration || px != gOverlay.px || !gOverlay.texture) {
    gOverlay.Free();
    TTF_Font* font = OpenFace("NotoSans-Regular", {}, px);
    if (!font) return;
    std::vector<SDL_Surface*> lines;
    int w = 0, lineH = TTF_FontLineSkip(font);
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t nl = text.find('\n', pos);
      std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      SDL_Surface* s =
          line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), {235, 240, 235, 255});
      if (s) w = std::max(w, s->w);
      lines.push_back(s);
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    int pad = px / 2, h = lineH * static_cast<int>(lines.size());
    SDL_Surface* box =
        SDL_CreateRGBSurfaceWithFormat(0, w + 2 * pad, h + 2 * pad, 32, SDL_PIXELFORMAT_RGBA32);
    if (box) {
      SDL_FillRect(box, nullptr, SDL_MapRGBA(box->format, 0, 0, 0, 170));
      for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i]) continue;
        SDL_SetSurfaceBlendMode(lines[i], SDL_BLENDMODE_BLEND);
        SDL_Rect at{pad, pad + static_cast<int>(i) * lineH, lines[i]->w, lines[i]->h};
        SDL_BlitSurface(lines[i], nullptr, box, &at);
      }
      gOverlay.texture = SDL_CreateTextureFromSurface(gRenderer, box);
      gOverlay.w = box->w, gOverlay.h = box->h;
      SDL_FreeSurface(box);
    }
    for (auto* s : lines)
      if (s) SDL_FreeSurface(s);
    if (!gOverlay.texture) return;
    SDL_SetTextureBlendMode(gOverlay.texture, SDL_BLENDMODE_BLEND);
    gOverlay.text = text, gOverlay.generation = gGeneration, gOverlay.px = px;
  }
  SDL_Rect at{8, 8, gOverlay.w, gOverlay.h};
  SDL_RenderCopy(gRenderer, gOverlay.texture, nullptr, &at);
}
}  // namespace

// ---------------------------------------------------------------- RenderSystem

void RenderSystem::Attach(SDL_Renderer* renderer, SDL_Surface* softwareTarget) {
  // Sized textures belong to the renderer they were made for, which frees them when it goes.
  for (auto* t : gSizedOwners) {
    for (auto& c : t->sized)
      if (c.pixels) SDL_FreeSurface(c.pixels);
    t->sized.clear();
  }
  gSizedOwners.clear();
  gUploaded.clear();  // their copies went with the renderer they were made for
  gRenderer = renderer;
  ++gGeneration;  // textures made for an earlier renderer are stale
  SDL_RendererInfo info{};
  gIsSoftware = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  gTarget =
      gIsSoftware && softwareTarget && softwareTarget->format->BytesPerPixel == 4 ? softwareTarget : nullptr;
  if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}
SDL_Renderer* RenderSystem::renderer() { return gRenderer; }

void RenderSystem::SetSoftwareTarget(SDL_Surface* target) {
  gTarget = gIsSoftware && target && target->format->BytesPerPixel == 4 ? target : nullptr;
}

const std::vector<DrawItem>& RenderSystem::BuildDrawList() {
  gDrawList.clear();
  for (auto* r : Renderer::All()) {
    if (!r->isActiveAndEnabled()) continue;
    gDrawList.push_back({DrawItem::WorldRenderer, r, r->sortingLayer, r->sortingOrder, r->creationIndex()});
  }
  for (auto* g : Graphic::All()) {
    auto* t = dynamic_cast<Text*>(g);
    if (!t || !t->isActiveAndEnabled() || t->GetComponentInParentCanvas()) continue;
    gDrawList.push_back({DrawItem::WorldText, t, 0, t->sortingOrder, t->InstanceId()});
  }
  std::sort(gDrawList.begin(), gDrawList.end(), [](const DrawItem& a, const DrawItem& b) {
    return std::tie(a.layer, a.order, a.index) < std::tie(b.layer, b.order, b.index);
  });
  for (auto* c : SortedLayers())
    gDrawList.push_back({DrawItem::CanvasLayer, c, 1 << 30, c->sortingOrder, c->InstanceId()});
  return gDrawList;
}

namespace {
void NextFrame() {
  if (++gFrame % kSweepEvery == 0) {
    SweepSized();
    SweepTexts();
    SweepTextSizes();
  }
}
}  // namespace

void RenderSystem::SkipFrame() {
  if (!gRenderer) return;
  gDrawCalls = 0;
  NextFrame();
}

void RenderSystem::DrawFrame() {
  if (!gRenderer) return;
  gDrawCalls = 0;
  NextFrame();
  Camera* cam = Camera::main();
  SDL_Color bg = ToSdl(cam ? cam->backgroundColor : Color{0, 0, 0, 1});
  // The bars around the play area, then the play area as its own viewport: everything below draws in
  // play-area pixels and is clipped to it.
  Rect area = Screen::playArea();
  SDL_Rect view{static_cast<int>(area.x), Screen::windowHeight() - static_cast<int>(area.y + area.height),
                static_cast<int>(area.width), static_cast<int>(area.height)};
  // The bars around the play area (when there are any), then the play area as its own viewport:
  // everything below draws in play-area pixels and is clipped to it.
  SDL_RenderSetViewport(gRenderer, nullptr);
  SDL_Color bar = ToSdl(Screen::barColor);
  SDL_SetRenderDrawColor(gRenderer, bar.r, bar.g, bar.b, 255);
  int windowW = 0, windowH = 0;
  SDL_GetRendererOutputSize(gRenderer, &windowW, &windowH);
  if (view.x > 0 || view.y > 0 || view.w < windowW || view.h < windowH) SDL_RenderClear(gRenderer);
  SDL_RenderSetViewport(gRenderer, &view);
  gView = view;
  gFill = bg;
  gIsFillPending = true;
  Affine2 w2s = WorldToScreen();
  for (auto& item : BuildDrawList()) {
    switch (item.kind) {
      case DrawItem::WorldRenderer:
        if (auto* sr = dynamic_cast<SpriteRenderer*>(item.item)) DrawSpriteRenderer(sr, w2s);
        break;
      case DrawItem::WorldText:
        DrawWorldText(static_cast<Text*>(item.item), w2s);
        break;
      case DrawItem::CanvasLayer:
        DrawCanvasLayer(static_cast<Canvas*>(item.item));
        break;
    }
  }
  FillBackground();  // nothing was drawn
  if (FrameStats::overlayShown()) DrawStatsOverlay();
  SDL_RenderSetViewport(gRenderer, nullptr);  // read-backs and the next frame see the whole window
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  if (!gRenderer) {
    Debug::LogError("screenshot: nothing is being drawn");
    return false;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(gRenderer, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  bool ok = s && SDL_RenderReadPixels(gRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  if (ok) {
    // The picture is opaque; some backends leave alpha at 0.
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    }
    // Written beside the target, flushed and renamed over it: a kill or crash mid-write never leaves
    // half a picture under the name (nor destroys the previous one).
    auto temp = Files::TempPathBeside(path);
    ok = IMG_SavePNG(s, temp.c_str()) == 0;
    if (ok) {
      int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ok = ::close(fd) == 0 && ok;
      if (!ok) SDL_SetError("cannot flush %s", temp.c_str());
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
      SDL_SetError("cannot rename into %s: %s", path.c_str(), std::strerror(errno));
      ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok)
    Debug::LogError("screenshot '" + path + "' failed: " + SDL_GetError());
  else
    Debug::LogVerbose("screenshot saved: " + path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

SDL_Surface* RenderSystem::RenderTextSurface(const Text& text, float pixelSize, int maxWidthPx) {
  return RenderBlock(text, StyleOf(text, pixelSize), maxWidthPx, text.alignment);
}

void RenderSystem::ClearCaches() {
  gOverlay.Free();
  gTextCache.clear();
  gFitCache.clear();
  while (!gSizedOwners.empty()) (*gSizedOwners.begin())->DropSized();
  gFonts.CloseAll();
}
void RenderSystem::ForgetTexts() {
  gTextCache.clear();
  gFitCache.clear();
}
int RenderSystem::drawCallsLastFrame() { return gDrawCalls; }
int64_t RenderSystem::largestCopyPixels() { return gLargestCopy; }
void RenderSystem::ResetLargestCopy() { gLargestCopy = 0; }

}  // namespace sw
