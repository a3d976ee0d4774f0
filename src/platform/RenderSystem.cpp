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

#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"

namespace sw {
namespace {
SDL_Renderer* gRenderer = nullptr;
bool gIsSoftware = false;        // the attached renderer draws on the CPU
SDL_Surface* gTarget = nullptr;  // the surface it draws into, when known
bool gTargetIsWindow = false;    // that surface is its window's, asked for at each frame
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

// The region scaled as the software renderer itself would (its linear stretch) and tinted as its
// colour and alpha modulation would (each channel times the tint's over 255), once.
bool MakeSized(SDL_Surface* from, Texture::SizedCopy& c, bool isKept = true) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return false;
  SDL_Rect src{c.srcX, c.srcY, c.srcW, c.srcH};
  int ok = 0;
  if (c.w == c.srcW && c.h == c.srcH) {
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
  const uint32_t tr = c.tint >> 24, tg = c.tint >> 16 & 0xff, tb = c.tint >> 8 & 0xff, ta = c.tint & 0xff;
  const bool tinted = c.tint != 0xffffffff;
  c.isOpaque = true;
  for (int y = 0; y < out->h; ++y) {
    auto* p = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
    for (int x = 0; x < out->w; ++x, p += 4) {
      if (tinted) {
        p[0] = static_cast<uint8_t>(p[0] * tr / 255);
        p[1] = static_cast<uint8_t>(p[1] * tg / 255);
        p[2] = static_cast<uint8_t>(p[2] * tb / 255);
        p[3] = static_cast<uint8_t>(p[3] * ta / 255);
      }
      c.isOpaque = c.isOpaque && p[3] == 255;
    }
  }
  // An opaque copy is a plain copy: no blending per pixel.
  SDL_BlendMode mode = c.isOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  c.generation = gGeneration;
  if (gTarget) {
    SDL_SetSurfaceBlendMode(out, mode);
    if (!c.isOpaque && isKept) SDL_SetSurfaceRLE(out, 1);  // encoding pays off from the second copy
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
  if (!gTarget) return;        // a window without its surface for now (minimised): nothing shows anyway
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
      if (c.lastFrame + (pending ? kPendingKeepFrames : kSizedKeepFrames) >= gFrame &&
          (pending || c.generation == gGeneration))
        return false;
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

const Texture::SizedCopy* Texture::Sized(int srcX, int srcY, int srcW, int srcH, int w, int h,
                                         uint32_t tint) {
  if (!gRenderer || !gIsSoftware || !Pixels() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return nullptr;
  if (int64_t(w) * h > kMaxSizedPixels) return nullptr;
  for (auto& c : sized) {
    if (c.srcX != srcX || c.srcY != srcY || c.srcW != srcW || c.srcH != srcH || c.w != w || c.h != h ||
        c.tint != tint)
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
  SizedCopy c{srcX, srcY, srcW, srcH, w, h, tint};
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
// Best-fit sizes by text, size and box: the size found and the frame it was last asked for.
std::unordered_map<std::string, std::pair<int, uint64_t>> gFitSizes;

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
  std::erase_if(gFitSizes, [](auto& kv) { return kv.second.second + kSizedKeepFrames < gFrame; });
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

// Two RGBA pixels mixed by f/256 of the second, two channels at a time.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t lo = ((a & 0x00ff00ff) * g + (b & 0x00ff00ff) * f) >> 8 & 0x00ff00ff;
  const uint32_t hi = ((a >> 8 & 0x00ff00ff) * g + (b >> 8 & 0x00ff00ff) * f) & 0xff00ff00;
  return lo | hi;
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

// An opaque sized copy faded by a constant alpha, blended straight into the target: a fade in or out
// keeps using the copy at full alpha instead of making a new copy at every step of the fade.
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
    for (int x = 0; x < part.w; ++x) row[x] = Over(InOrder(src[x], swapRb), row[x], a, hasAlpha);
  }
}

// A rotated or flipped blit drawn straight into the target surface: each pixel it covers samples the
// picture (bilinear) and is blended in, so no rotated or scaled picture is made on the way (the
// software renderer scales the whole picture to its on-screen size and rotates that, every frame).
// Only the pixels inside the play area and the clip are visited. False when the target cannot take
// it (the renderer's own path then draws it).
bool DrawRotated(SDL_Surface* from, const Blit& bl) {
  if (!gTarget || !from || from->format->format != SDL_PIXELFORMAT_RGBA32 || bl.dst.w < 1 || bl.dst.h < 1 ||
      bl.src.w < 1 || bl.src.h < 1)
    return false;
  bool swapRb = false;
  if (!DirectOrder(gTarget->format, swapRb)) return false;
  FillBackground();
  SDL_RenderFlush(gRenderer);  // what the renderer holds goes under this
  SDL_Rect clip = gView;
  if (SDL_RenderIsClipEnabled(gRenderer)) {
    SDL_Rect r;
    SDL_RenderGetClipRect(gRenderer, &r);
    r.x += gView.x, r.y += gView.y;
    if (!SDL_IntersectRect(&clip, &r, &clip)) return true;
  }
  SDL_Rect whole{0, 0, gTarget->w, gTarget->h};
  if (!SDL_IntersectRect(&clip, &whole, &clip)) return true;
  const double rad = bl.angle * 3.14159265358979 / 180.0, cs = std::cos(rad), sn = std::sin(rad);
  const double w = bl.dst.w, h = bl.dst.h;
  const double cx = gView.x + bl.dst.x + w / 2, cy = gView.y + bl.dst.y + h / 2;
  const double ex = std::fabs(w / 2 * cs) + std::fabs(h / 2 * sn),
               ey = std::fabs(w / 2 * sn) + std::fabs(h / 2 * cs);
  const int x0 = std::max(clip.x, static_cast<int>(std::floor(cx - ex)));
  const int x1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(cx + ex)));
  const int y0 = std::max(clip.y, static_cast<int>(std::floor(cy - ey)));
  const int y1 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(cy + ey)));
  if (x0 >= x1 || y0 >= y1) return true;
  // Screen offsets from the centre to the picture's local axes (SDL's angle turns clockwise on screen,
  // y down), then to picture pixels; a flip mirrors its axis.
  const double kx = bl.src.w / w * ((bl.flip & SDL_FLIP_HORIZONTAL) ? -1 : 1);
  const double ky = bl.src.h / h * ((bl.flip & SDL_FLIP_VERTICAL) ? -1 : 1);
  const double dudx = cs * kx, dvdx = -sn * ky, dudy = sn * kx, dvdy = cs * ky;
  const double u0 = bl.src.w / 2.0, v0 = bl.src.h / 2.0;
  constexpr int kOne = 1 << 16;
  const int sw = bl.src.w, sh = bl.src.h;
  const uint8_t* base = static_cast<const uint8_t*>(from->pixels) + bl.src.y * from->pitch + bl.src.x * 4;
  const int pitch = from->pitch;
  const uint32_t tr = bl.color.r, tg = bl.color.g, tb = bl.color.b, ta = bl.color.a;
  const bool tinted = (tr & tg & tb) != 255;
  const bool hasAlpha = gTarget->format->Amask != 0;
  for (int y = y0; y < y1; ++y) {
    const double dy = y + 0.5 - cy;
    // Where the row enters and leaves the picture: u and v are linear along the row.
    double tIn = x0, tOut = x1;
    auto narrow = [&](double start, double step, double limit) {
      // start + step * (x + 0.5 - cx) in [0, limit)
      double at = start + step * (x0 + 0.5 - cx);
      if (std::fabs(step) < 1e-12) {
        if (at < 0 || at >= limit) tIn = tOut;
        return;
      }
      double a = x0 + (0 - at) / step, b = x0 + (limit - at) / step;
      if (a > b) std::swap(a, b);
      tIn = std::max(tIn, std::floor(a)), tOut = std::min(tOut, std::ceil(b));
    };
    narrow(u0 + dudy * dy, dudx, sw);
    narrow(v0 + dvdy * dy, dvdx, sh);
    if (tIn >= tOut) continue;
    const int xa = static_cast<int>(tIn), xb = static_cast<int>(tOut);
    const double dx = xa + 0.5 - cx;
    // Sample positions in 16.16, at pixel centres (hence the half pixel).
    int64_t u = std::llround((u0 + dudx * dx + dudy * dy - 0.5) * kOne);
    int64_t v = std::llround((v0 + dvdx * dx + dvdy * dy - 0.5) * kOne);
    const int64_t du = std::llround(dudx * kOne), dv = std::llround(dvdx * kOne);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gTarget->pixels) + y * gTarget->pitch);
    for (int x = xa; x < xb; ++x, u += du, v += dv) {
      const int iu = static_cast<int>(u >> 16), iv = static_cast<int>(v >> 16);
      if (iu < -1 || iv < -1 || iu >= sw || iv >= sh) continue;
      const int ua = std::max(iu, 0), ub = std::min(iu + 1, sw - 1);
      const uint8_t* ra = base + std::max(iv, 0) * pitch;
      const uint8_t* rb = base + std::min(iv + 1, sh - 1) * pitch;
      uint32_t p00, p01, p10, p11;
      std::memcpy(&p00, ra + ua * 4, 4), std::memcpy(&p01, ra + ub * 4, 4);
      std::memcpy(&p10, rb + ua * 4, 4), std::memcpy(&p11, rb + ub * 4, 4);
      if (((p00 | p01 | p10 | p11) >> 24) == 0) continue;  // all four clear
      const uint32_t fu = static_cast<uint32_t>(u >> 8) & 0xff, fv = static_cast<uint32_t>(v >> 8) & 0xff;
      const uint32_t sp = Lerp(Lerp(p00, p01, fu), Lerp(p10, p11, fu), fv);  // bytes R, G, B, A
      uint32_t sa = (sp >> 24) * ta / 255;
      if (sa == 0) continue;
      sa += sa >> 7;  // 0..256
      uint32_t sc = sp;
      if (tinted)
        sc = ((sp & 0xff) * tr / 255) | ((sp >> 8 & 0xff) * tg / 255) << 8 |
             ((sp >> 16 & 0xff) * tb / 255) << 16;
      const uint32_t out = Over(InOrder(sc, swapRb), row[x], sa, hasAlpha);
      row[x] = out;
    }
  }
  return true;
}

// Blits that are neither rotated nor flipped draw from the picture's copy at their on-screen size and
// tint when the renderer is the software one (see Texture.h); the rest as SDL draws them.
void DrawTriangles(Texture* owner, const Batch& b) {
  SDL_Texture* tex = nullptr;  // the renderer's copy, made only when a copy needs it
  for (auto& bl : b.blits) {
    if (owner && bl.flip == SDL_FLIP_NONE && std::fabs(bl.angle) < 1e-3) {
      SDL_Rect d{static_cast<int>(std::lround(bl.dst.x)), static_cast<int>(std::lround(bl.dst.y)),
                 static_cast<int>(std::lround(bl.dst.w)), static_cast<int>(std::lround(bl.dst.h))};
      uint32_t tint =
          uint32_t(bl.color.r) << 24 | uint32_t(bl.color.g) << 16 | uint32_t(bl.color.b) << 8 | bl.color.a;
      bool plain = d.w == bl.src.w && d.h == bl.src.h && tint == 0xffffffff;
      if (plain && gTarget) {
        Texture::SizedCopy asIs{bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint};
        DrawSized(asIs, d, owner->Pixels());
        ++gDrawCalls;
        continue;
      }
      if (!plain) {
        if (const auto* c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint)) {
          DrawSized(*c, d);
          ++gDrawCalls;
          continue;
        }
        // A large opaque picture at an alpha it was not drawn with on the last frame (the scene
        // change's cover fading): its copy at full alpha, faded as it is blended in.
        if (gTarget && bl.color.a > 0 && bl.color.a < 255 && int64_t(d.w) * d.h >= kLargeCopyPixels) {
          const auto* c = owner->Sized(bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint | 0xff);
          if (c && c->isOpaque && c->pixels && c->pixels->format->format == SDL_PIXELFORMAT_RGBA32 &&
              gTarget->format->BytesPerPixel == 4) {
            DrawFaded(*c, d, bl.color.a);
            ++gDrawCalls;
            continue;
          }
        }
        // Not kept (yet): into the surface through a passing copy, as the renderer itself would,
        // without the renderer holding the whole picture for it.
        Texture::SizedCopy once{bl.src.x, bl.src.y, bl.src.w, bl.src.h, d.w, d.h, tint};
        if (gTarget && int64_t(d.w) * d.h <= kMaxSizedPixels && MakeSized(owner->Pixels(), once, false)) {
          DrawSized(once, d);
          FreeSized(once);
          ++gDrawCalls;
          continue;
        }
      }
    }
    if (owner && gTarget && DrawRotated(owner->Pixels(), bl)) {
      ++gDrawCalls;
      continue;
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

int FitPixelSize(const Text& t, int px, int maxW, int maxH) {
  // The fit is measured once per text, size and box (measuring opens a font at every size tried).
  std::string key = TextKey(t, px, maxW, TextAnchor::MiddleCenter) + '\x1f' + std::to_string(maxH);
  auto known = gFitSizes.find(key);
  if (known != gFitSizes.end()) {
    known->second.second = gFrame;
    return known->second.first;
  }
  for (int tries = 0; tries < 24 && px > 6; ++tries) {
    TextStyle st = StyleOf(t, px);
    auto lines = WrapLines(t.text, st, maxW);
    TTF_Font* main = FontFor(Face::Main, st);
    int lineH = main ? static_cast<int>(TTF_FontLineSkip(main) * t.lineSpacing) : px;
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, MeasureRuns(SplitRuns(l, st), st));
    if (lineH * static_cast<int>(lines.size()) <= maxH && widest <= maxW) break;
    px = static_cast<int>(px * 0.9f);
  }
  gFitSizes[key] = {px, gFrame};
  return px;
}

void DrawUiText(Text* t, const UiEntry& e) {
  if (t->text.empty()) return;
  Color c = t->color;
  c.a *= e.alpha;
  if (c.a <= 0.001f) return;
  // Canvas units to pixels along the text's own axes.
  float k = std::sqrt(std::fabs(e.matrix.a * e.matrix.d - e.matrix.b * e.matrix.c));
  if (k <= 0) return;
  int px = std::max(4, static_cast<int>(std::lround(t->fontSize * k)));
  // While the size changes the text is laid out at a size of the ladder (pixels per canvas unit
  // `kr`), so its wrap and fit stay the same from frame to frame, and scaled to its place.
  int rendered = RenderPixelSize(*t, px);
  float kr = rendered == px || t->fontSize <= 0 ? k : rendered / static_cast<float>(t->fontSize);
  int maxW = t->wrap ? std::max(1, static_cast<int>(e.rect.width * kr)) : 0;
  if (t->bestFit)
    rendered = FitPixelSize(*t, rendered, std::max(1, static_cast<int>(e.rect.width * kr)),
                            std::max(1, static_cast<int>(e.rect.height * kr)));
  auto tex = TextTexture(*t, rendered, maxW, t->alignment);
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
  // A window's software renderer draws into the window's surface, which a resize replaces.
  gTargetIsWindow = gIsSoftware && !softwareTarget && SDL_RenderGetWindow(renderer);
  if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}
SDL_Renderer* RenderSystem::renderer() { return gRenderer; }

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

void RenderSystem::DrawFrame() {
  if (!gRenderer) return;
  if (gTargetIsWindow) {
    SDL_Surface* window = SDL_GetWindowSurface(SDL_RenderGetWindow(gRenderer));
    gTarget = window && window->format->BytesPerPixel == 4 ? window : nullptr;
  }
  gDrawCalls = 0;
  if (++gFrame % kSweepEvery == 0) {
    SweepSized();
    SweepTexts();
    SweepTextSizes();
  }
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
  FillBackground();                           // nothing was drawn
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
    Debug::Log("screenshot saved: " + path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

SDL_Surface* RenderSystem::RenderTextSurface(const Text& text, float pixelSize, int maxWidthPx) {
  return RenderBlock(text, StyleOf(text, pixelSize), maxWidthPx, text.alignment);
}

void RenderSystem::ClearCaches() {
  gTextCache.clear();
  gTextSizes.clear();
  gFitSizes.clear();
  while (!gSizedOwners.empty()) (*gSizedOwners.begin())->DropSized();
  gFonts.CloseAll();
}
int RenderSystem::drawCallsLastFrame() { return gDrawCalls; }

}  // namespace sw
