// Text: fonts, rendered text blocks and their cache, the sizes of changing texts, fitting labels.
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

#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/RenderInternal.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/formats/Files.h"

namespace sw {
namespace render_internal {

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
}  // namespace render_internal

using namespace render_internal;

// ---------------------------------------------------------------- Sprite::Emoji, Text::PreferredSize

namespace render_internal {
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
}  // namespace render_internal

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

SDL_Surface* RenderSystem::RenderTextSurface(const Text& text, float pixelSize, int maxWidthPx) {
  return RenderBlock(text, StyleOf(text, pixelSize), maxWidthPx, text.alignment);
}

}  // namespace sw
