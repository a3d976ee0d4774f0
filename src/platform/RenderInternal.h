#pragma once
// What the renderer's files share (src/platform only): the attached renderer and its target, the
// frame counters, the caches that outlive a frame, and the drawing steps one file hands another.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Texture.h"

namespace sw::render_internal {

inline SDL_Renderer* gRenderer = nullptr;
inline bool gIsSoftware = false;        // the attached renderer draws on the CPU
inline SDL_Surface* gTarget = nullptr;  // the surface it draws into, when known
inline SDL_Rect gView{0, 0, 0, 0};      // the play area in gTarget's pixels
inline bool gIsFillPending = false;     // the play area's background is still to be filled
inline SDL_Color gFill{0, 0, 0, 255};
inline uint64_t gGeneration = 1;
inline uint64_t gFrame = 0;  // frames drawn, for the sized copies' ages
inline std::vector<DrawItem> gDrawList;
inline int gDrawCalls = 0;
inline std::unordered_set<Texture*> gSizedOwners;  // textures holding sized copies
inline std::unordered_set<Texture*> gUploaded;     // textures with a copy in the software renderer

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
inline FontCache gFonts;
struct TextStyle {
  std::string mainFont;  // a name from Fonts, or a path
  bool bold;
  std::string language;
  int px;
};
struct Quad {
  Vector2 p[4];  // screen, y up: bottom-left, bottom-right, top-right, top-left
  Vector2 uv[4];
};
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
struct UvRect {
  float u0, v0, u1, v1;
};
struct Fitted {
  int px = 0, maxW = 0;  // the pixel size and the wrapping width it is drawn with
  int w = 0, h = 0;      // what it measures
  bool fits = false;
};

// A sized copy is larger than this only by mistake (a runaway scale); it is not kept.
constexpr int64_t kMaxSizedPixels = 4096 * 4096;
// Frames a sized copy is kept after its last use; a size seen only once goes after a couple.
constexpr uint64_t kSizedKeepFrames = 90, kPendingKeepFrames = 2, kSweepEvery = 30;
// A copy this large (a quarter of a 540x960 screen) is not kept beside a newer size of its picture.
constexpr int64_t kLargeCopyPixels = 540 * 960 / 4;
// The kept sized copies hold at most this many screenfuls of pixels (the play area's, or 540x960's).
constexpr int64_t kKeptScreens = 2;
int64_t KeptCopyBytes();

// The largest copy (pixels) made for drawing since the last reset (RenderSystem::largestCopyPixels).
extern int64_t gLargestCopy;
void NoteCopy(int64_t pixels);

// Pictures (RenderPictures.cpp).
void FreeSized(Texture::SizedCopy& c);
void FillBackground();
bool BakeTint(SDL_Surface* out, uint32_t tint);
SDL_Surface* SampleOnScreen(SDL_Surface* from, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                            SDL_RendererFlip flip, const SDL_Rect& vis, uint32_t tint, bool* opaque);
bool MakeSized(SDL_Surface* from, Texture::SizedCopy& c);
void DrawSized(const Texture::SizedCopy& c, const SDL_Rect& d, SDL_Surface* whole = nullptr);
void SweepSized();

// Text (RenderText.cpp).
struct CachedText {
  std::shared_ptr<Texture> tex;
  int64_t lastFrame;
};
extern std::unordered_map<std::string, CachedText> gTextCache;
extern std::unordered_map<std::string, Fitted> gFitCache;
TTF_Font* OpenFace(const std::string& name, const std::string& language, int px);
std::shared_ptr<Texture> TextTexture(const Text& t, int px, int maxW, TextAnchor align);
void SweepTexts();
int RenderPixelSize(const Text& t, int px);
void SweepTextSizes();
int MinReadablePx();
float PixelsPerUnit(const Affine2& m);
Fitted FitUiText(const Text& t, int px, int boxW, int boxH);
Fitted FitUiText(const Text& t, const Affine2& m, const Rect& r);
// A text laid out in the box `r` (its units map to the screen by `m`): wrapped and shrunk to fit as
// a label is, placed by its alignment.
void DrawBoxedText(Text* t, const Affine2& m, const Rect& r, float alpha);
// World to screen (y up) for the main camera.
Affine2 WorldToScreen();
// A boxed world text's matrix (centi-units: fontSize pixels at 100 pixels per unit, as free world
// text) and its box in those units.
Affine2 WorldTextMatrix(const Text& t, const Affine2& w2s);
Rect WorldTextBox(const Text& t);

// Batches (RenderBlit.cpp).
// A see-through RGBA32 picture's region over the target at `at` inside `clip` (target pixels),
// blended four pixels at a time; false when SDL must blit it (another format or blend).
bool BlendInto(SDL_Surface* from, const SDL_Rect& region, const SDL_Rect& at, const SDL_Rect& clip);
// One colour (in the target's order) over n pixels at a (0..256 over 256).
void BlendRow(uint32_t* row, int n, uint32_t px, uint32_t a, bool hasAlpha);
// Pixels of a picture (RGBA32; `swapRb`: red and blue swapped into the target's order) over n pixels,
// each at its own alpha times a over 256 (`opaque`: every alpha is 255, so a alone).
void BlendPixels(uint32_t* row, const uint32_t* src, int n, uint32_t a, bool opaque, bool swapRb,
                 bool hasAlpha);
SDL_Color ToSdl(Color c);
Batch NewBatch(const Texture& tex);
void DrawTriangles(Texture* owner, const Batch& b);
void PushRect(Batch& out, const Affine2& m, Rect r, float u0, float v0, float u1, float v1, SDL_Color c);
UvRect UvOf(const Sprite& s);
void PushSliced(Batch& out, const Affine2& m, Rect r, const Sprite& s, float unitsPerPixel, SDL_Color c);
void PushRadial(Batch& out, const Affine2& m, Rect r, UvRect uv, float amount, int origin, bool clockwise,
                SDL_Color c);

// World drawing (RenderSystem.cpp).
void DrawTextTexture(const std::shared_ptr<Texture>& tex, const Affine2& m, Rect box, Color color);

// Screen UI (RenderUi.cpp).
void DrawCanvasLayer(Canvas* canvas);
std::vector<Canvas*> SortedLayers();

}  // namespace sw::render_internal
