/*
 * Builds sprites from files, encoded bytes, raw pixels or shapes drawn in code, and answers where
 * world and UI objects lie on screen. The sprite makers all end in a shared Texture of RGBA
 * pixels, which AlphaAt and SavePng read back. Components enter themselves in file-level lists
 * that other code walks through the All() functions. UI layout starts from the play area in
 * Screen, takes its scale from the outermost canvas and is then worked out parent by parent down
 * to the object asked about. No layout result is stored, so a changed window size, anchor or
 * transform counts from the next query on. A press on a button is a PointerDown followed by a
 * PointerUp, which may end in Click.
 */
#include "platform/Render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/Log.h"
#include "platform/Texture.h"

namespace sw {
namespace {
// These lists hold bare pointers and own nothing, so each component must take itself out again.
// Renderers and masks are listed from constructor to destructor, cameras from Awake to OnDestroy,
// and canvases from OnEnable to OnDisable.
Registry<Renderer> gRenderers;
std::vector<SpriteMask*> gMasks;
std::vector<Canvas*> gCanvases;
std::vector<Camera*> gCameras;
// Raised before use, so the first renderer gets 1. Numbers are not reused after a renderer is
// destroyed, which keeps the creation order unambiguous.
uint64_t gRendererCounter = 0;
int gScreenW = 540, gScreenH = 960;
float gPlayAspect = 0;  // 0: the play area is the whole window

SDL_Surface* NewRgba(int w, int h) {
  return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

// Hands the surface over to the new texture, so callers must not free it afterwards. It must be
// non-null and in RGBA32, because AlphaAt reads the fourth byte of a pixel as its alpha. The
// sprite covers the whole surface.
std::shared_ptr<Sprite> SpriteFromSurface(const std::string& name, SDL_Surface* s) {
  auto tex = std::make_shared<Texture>();
  tex->surface = s;
  auto sp = std::make_shared<Sprite>();
  sp->name = name;
  sp->texture = tex;
  sp->w = s->w;
  sp->h = s->h;
  return sp;
}

uint32_t Pack(Color c) {
  // Rounds half up, as lround does for these non-negative values, without the library call: shapes
  // drawn in code pack every pixel through here at start-up.
  auto b = [](float v) { return static_cast<uint32_t>(Mathf::Clamp01(v) * 255 + 0.5f); };
  // RGBA32 is byte order R, G, B, A in memory.
  uint32_t out;
  // Written byte by byte so that the layout in memory is the same on little-endian and big-endian
  // machines. A channel of 0.5 becomes 127.5 + 0.5 = 128.
  uint8_t* p = reinterpret_cast<uint8_t*>(&out);
  p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = b(c.a);
  return out;
}
}  // namespace

// ---------------------------------------------------------------- Sprite

float Sprite::AlphaAt(float u, float v) const {
  if (!texture || !texture->Pixels()) return 0;
  SDL_Surface* s = texture->Pixels();
  // The clamp keeps u = 1 inside the sprite: with w = 100 it gives column 100, which is pulled
  // back to 99. Without it the read would land on a neighbouring picture or past the row.
  int px = x + std::clamp(static_cast<int>(u * w), 0, w - 1);
  // v counts from the bottom while rows are stored top first, hence 1 - v: with h = 100, v = 0.25
  // reads row 75 of the sprite.
  int py = y + std::clamp(static_cast<int>((1 - v) * h), 0, h - 1);
  // Rows are pitch bytes apart, which may be more than four bytes times the width.
  const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + py * s->pitch;
  return row[px * 4 + 3] / 255.f;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path, const std::string& name) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    Debug::LogError("picture '" + path + "' could not be read: " + IMG_GetError());
    return nullptr;
  }
  // Files come in many pixel formats; everything after this point relies on four bytes per pixel
  // in R, G, B, A order. The conversion makes a new surface, so the raw one is freed whether or
  // not it succeeded.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    Debug::LogError("picture '" + path + "' could not be converted");
    return nullptr;
  }
  // Without a name the file name minus folder and extension is used: "art/cat.png" becomes "cat".
  return SpriteFromSurface(name.empty() ? std::filesystem::path(path).stem().string() : name, s);
}

std::shared_ptr<Sprite> Sprite::FromEncoded(const std::string& name, const std::vector<uint8_t>& bytes) {
  // SDL takes the length as an int, so a larger buffer is refused before the cast could turn it
  // into a wrong size.
  bool readable = !bytes.empty() && bytes.size() <= static_cast<size_t>(INT32_MAX);
  SDL_RWops* rw = readable ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
  // The 1 makes SDL_image close rw itself, also when decoding fails, so it must not be closed
  // here. The bytes are read in place and have to stay valid until this call returns.
  SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!raw) {
    // SDL_image's error text is used only when decoding was attempted; otherwise it could be left
    // over from an earlier failure.
    Debug::LogError("picture '" + name +
                    "' could not be decoded: " + (readable ? IMG_GetError() : "no readable bytes"));
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    Debug::LogError("picture '" + name + "' could not be converted");
    return nullptr;
  }
  return SpriteFromSurface(name, s);
}

std::shared_ptr<Sprite> Sprite::FromPixels(const std::string& name, int w, int h,
                                           std::vector<uint32_t> rgba) {
  // The signs are tested first, so the cast to size_t never sees a negative width, and the product
  // is then formed in size_t rather than int.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h) {
    Debug::LogError("sprite '" + name + "': pixel count does not match its size");
    return nullptr;
  }
  SDL_Surface* s = NewRgba(w, h);
  // Copied row by row because the source is tightly packed while the surface may pad its rows.
  for (int row = 0; row < h; ++row)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + row * s->pitch, rgba.data() + row * w, w * 4);
  return SpriteFromSurface(name, s);
}

namespace {
// Computes each pixel from its distance to the outline, which gives smooth edges without drawing
// at a larger size. With w = 100, h = 40 and radius 10, the last pixel of a middle row has cx =
// 99.5, so qx = 49.5 - 40 = 9.5 and dist = 9.5 - 10 = -0.5: just inside, and fully covered.
SDL_Surface* DrawRoundedRect(int w, int h, int radius, Color fill, Color outline, int outlineWidth,
                             bool gradient) {
  SDL_Surface* s = NewRgba(w, h);
  if (!s) return nullptr;
  for (int py = 0; py < h; ++py) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + py * s->pitch);
    for (int px = 0; px < w; ++px) {
      // Signed distance to the rounded rectangle's edge (negative inside), sampled at the pixel centre.
      float cx = px + 0.5f, cy = py + 0.5f;
      // qx and qy are measured from the inner rectangle that remains when the radius is taken off
      // each side. Both are positive only in the corner squares.
      float qx = std::fabs(cx - w / 2.f) - (w / 2.f - radius),
            qy = std::fabs(cy - h / 2.f) - (h / 2.f - radius);
      // Only the corners are round: elsewhere one of the two is 0 and no square root is needed.
      float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
      float outside = ox > 0 && oy > 0 ? std::sqrt(ox * ox + oy * oy) : ox + oy;
      float dist = outside + std::min(std::max(qx, qy), 0.f) - radius;
      // Turns distance into coverage over a band one pixel wide: -0.5 gives 1, 0 gives 0.5 and 0.5
      // gives 0.
      float cover = Mathf::Clamp01(0.5f - dist);
      Color c = fill;
      if (gradient) {
        // k runs from about 1.08 at the top to about 0.86 at the bottom. Since it exceeds 1 near
        // the top, the channels are capped at 1 below; alpha is left as it is.
        float k = 1.08f - 0.22f * (cy / h);  // lighter at the top
        c = {std::min(1.f, fill.r * k), std::min(1.f, fill.g * k), std::min(1.f, fill.b * k), fill.a};
      }
      if (outlineWidth > 0) {
        // The same coverage for an edge moved inwards by outlineWidth. With a width of 4, dist =
        // -2 gives 0 (pure outline) and dist = -10 gives 1 (pure fill).
        float inner = Mathf::Clamp01(0.5f - (dist + outlineWidth));
        c = Color::Lerp(outline, c, inner);
      }
      // Applied last, so that the outer edge fades out whichever of fill and outline lies there.
      c.a *= cover;
      row[px] = Pack(c);
    }
  }
  return s;
}
}  // namespace

// Drawn when first shown (Texture::make): most shapes belong to panels that stay closed.
std::shared_ptr<Sprite> Sprite::RoundedRect(const std::string& name, int w, int h, int radius, Color fill,
                                            Color outline, int outlineWidth, bool gradient) {
  // The size is fixed before the radius, whose limit depends on it: a 100x40 shape asked for
  // radius 30 gets 20. A larger radius would make the inner rectangle negative.
  w = std::max(w, 1), h = std::max(h, 1);
  radius = std::clamp(radius, 0, std::min(w, h) / 2);
  auto tex = std::make_shared<Texture>();
  // Captures by value, because the drawing runs after this function has returned. Size and borders
  // are set below right away, so layout can use the sprite before any pixel exists.
  tex->make = [=] { return DrawRoundedRect(w, h, radius, fill, outline, outlineWidth, gradient); };
  auto sp = std::make_shared<Sprite>();
  sp->name = name;
  sp->texture = tex;
  sp->w = w;
  sp->h = h;
  // The border takes in the rounded corner and the outline, so sliced drawing can stretch the
  // middle without distorting either.
  sp->borderLeft = sp->borderRight = sp->borderTop = sp->borderBottom = radius + outlineWidth;
  return sp;
}

std::shared_ptr<Sprite> Sprite::Circle(const std::string& name, int d, Color fill) {
  return RoundedRect(name, d, d, d / 2, fill);
}

// Made on the first call and shared by every caller, so a change to its fields, such as its
// borders, shows wherever it is used.
std::shared_ptr<Sprite> Sprite::White() {
  static std::shared_ptr<Sprite> white = FromPixels("White", 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
  return white;
}

bool Sprite::SavePng(const std::string& path) const {
  if (!texture || !texture->Pixels()) return false;
  SDL_Surface* part = NewRgba(w, h);
  SDL_Rect src{x, y, w, h};
  // With blending off the blit copies colour and alpha unchanged; with it on, translucent pixels
  // would be mixed into the empty target. The mode belongs to the texture's surface, which other
  // sprites may share, so blending is switched on again straight after the copy.
  SDL_SetSurfaceBlendMode(texture->Pixels(), SDL_BLENDMODE_NONE);
  SDL_BlitSurface(texture->Pixels(), &src, part, nullptr);
  SDL_SetSurfaceBlendMode(texture->Pixels(), SDL_BLENDMODE_BLEND);
  bool ok = IMG_SavePNG(part, path.c_str()) == 0;
  SDL_FreeSurface(part);
  if (!ok) Debug::LogError("could not write '" + path + "'");
  return ok;
}

// ---------------------------------------------------------------- Renderer, SpriteRenderer, SpriteMask

Renderer::Renderer() : creationIndex_(++gRendererCounter) { gRenderers.Add(this, registrySlot_); }
Renderer::~Renderer() { gRenderers.Remove(this, registrySlot_, &Renderer::registrySlot_); }
const std::vector<Renderer*>& Renderer::All() { return gRenderers.items(); }

// Transforms the four corners and takes the smallest upright box around them, so a rotated sprite
// gets bounds larger than its picture. Corners are offset by the pivot: a 2x1 sprite with a
// centred pivot spans -1..1 by -0.5..0.5 before the transform. In Simple mode without a sprite the
// box has no size and sits at the object's position.
Rect SpriteRenderer::WorldBounds() const {
  Vector2 sz = drawMode == SpriteDrawMode::Sliced ? size : (sprite ? sprite->size() : Vector2{0, 0});
  Vector2 pv = sprite ? sprite->pivot : Vector2{0.5f, 0.5f};
  const Affine2& m = transform().LocalToWorld();
  Vector2 corners[4] = {{-pv.x * sz.x, -pv.y * sz.y},
                        {(1 - pv.x) * sz.x, -pv.y * sz.y},
                        {(1 - pv.x) * sz.x, (1 - pv.y) * sz.y},
                        {-pv.x * sz.x, (1 - pv.y) * sz.y}};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto c : corners) {
    Vector2 p = m.Apply(c);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

SpriteMask::SpriteMask() { gMasks.push_back(this); }
SpriteMask::~SpriteMask() { std::erase(gMasks, this); }
const std::vector<SpriteMask*>& SpriteMask::All() { return gMasks; }

// ---------------------------------------------------------------- Camera, Screen

void Camera::Awake() { gCameras.push_back(this); }
void Camera::OnDestroy() { std::erase(gCameras, this); }
// An active camera tagged "MainCamera" wins; failing that, the active one that woke first is
// taken. Null when no camera is active, so callers must check.
Camera* Camera::main() {
  Camera* first = nullptr;
  for (auto* c : gCameras) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}
Vector3 Camera::WorldToScreenPoint(Vector3 w) const {
  Vector3 c = transform().position();
  // Pixels per world unit: a play area 960 high with orthographicSize 5 gives 96. On a width of
  // 540, a point one unit right of the camera lands at 270 + 96 = 366. Only the camera's position
  // enters, not its rotation or scale.
  float k = Screen::height() / (2 * orthographicSize);
  return {(w.x - c.x) * k + Screen::width() / 2.f, (w.y - c.y) * k + Screen::height() / 2.f, w.z - c.z};
}
// Exact inverse of WorldToScreenPoint, z included; a change to one has to be made in the other.
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  Vector3 c = transform().position();
  float k = (2 * orthographicSize) / Screen::height();
  return {(s.x - Screen::width() / 2.f) * k + c.x, (s.y - Screen::height() / 2.f) * k + c.y, c.z + s.z};
}
float Camera::worldWidth() const {
  return 2 * orthographicSize * Screen::width() / static_cast<float>(Screen::height());
}

// playArea returns whole pixels, so the cast drops no fraction.
int Screen::width() { return static_cast<int>(playArea().width); }
int Screen::height() { return static_cast<int>(playArea().height); }
int Screen::windowWidth() { return gScreenW; }
int Screen::windowHeight() { return gScreenH; }
// At least one pixel each way, because the layout and camera code divides by these sizes.
void Screen::SetSize(int w, int h) {
  gScreenW = std::max(1, w);
  gScreenH = std::max(1, h);
}
void Screen::SetPlayAspect(float widthOverHeight) {
  // Zero, negative, infinite and NaN values all end as 0, the setting that fills the window, so
  // playArea can divide by any other value.
  gPlayAspect = std::isfinite(widthOverHeight) && widthOverHeight > 0 ? widthOverHeight : 0;
}
float Screen::playAspect() { return gPlayAspect; }
Rect Screen::playArea() {
  float W = static_cast<float>(gScreenW), H = static_cast<float>(gScreenH);
  if (gPlayAspect <= 0) return {0, 0, W, H};
  // Whole pixels, so that the picture is not resampled at its edges; the bars take the remainder.
  float w = W, h = H;
  // Cuts the side that is too long for the shape. At an aspect of 0.5625, a 1000x960 window gives
  // w = 540 with 230 pixels on each side, and a 540x1200 window gives h = 960 with 120 below and
  // above. An odd remainder leaves its extra pixel at the right or top.
  if (W / H > gPlayAspect)
    w = std::max(1.f, std::round(H * gPlayAspect));
  else
    h = std::max(1.f, std::round(W / gPlayAspect));
  return {std::floor((W - w) / 2), std::floor((H - h) / 2), w, h};
}
std::optional<Vector2> Screen::WindowToPlay(Vector2 window) {
  Rect a = playArea();
  if (!a.Contains(window)) return std::nullopt;
  return Vector2{window.x - a.x, window.y - a.y};
}

// ---------------------------------------------------------------- Canvas, RectTransform

void Canvas::OnEnable() {
  // The search keeps a canvas from being listed twice if it is enabled again while still in the
  // list.
  if (std::find(gCanvases.begin(), gCanvases.end(), this) == gCanvases.end()) gCanvases.push_back(this);
}
void Canvas::OnDisable() { std::erase(gCanvases, this); }
const std::vector<Canvas*>& Canvas::All() { return gCanvases; }

// Only enabled canvases above count, so switching off an outer canvas makes the next one down a
// root. The canvas's own enabled state is not looked at.
bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (auto* c = p->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  const Canvas* root = this;
  // The loop does not stop at the first hit: the last canvas found is the outermost, and its
  // reference resolution and match setting hold for everything nested in it.
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (auto* c = p->gameObject().GetComponent<Canvas>(); c && c->enabled()) root = c;
  float lw = std::log2(Screen::width() / root->referenceResolution.x);
  float lh = std::log2(Screen::height() / root->referenceResolution.y);
  // Mixing in logarithms makes halving and doubling cancel out. For a 1080x960 screen against
  // 1080x1920, lw = 0 and lh = -1, so a match of 0.5 gives 2^-0.5, about 0.71, where a plain
  // average would give 0.75.
  return std::exp2(lw + (lh - lw) * root->matchWidthOrHeight);
}

namespace {
// The parent's rectangle in its own space (pivot at 0,0) and its canvas matrix.
struct Frame {
  Rect rect;
  Affine2 matrix;  // to screen pixels
};

Frame FrameOf(const Transform* t);

// The origin is the centre of the screen. At 540x960 with k = 0.5 the rectangle is 1080x1920 units
// from (-540, -960), and the matrix takes (0, 0) to pixel (270, 480).
Frame RootCanvasFrame(const Canvas* c) {
  float k = c->scaleFactor();
  float w = Screen::width() / k, h = Screen::height() / k;
  Affine2 m{k, 0, 0, k, Screen::width() / 2.f, Screen::height() / 2.f};
  return {{-w / 2, -h / 2, w, h}, m};
}

// Recurses up to the root canvas, or to the topmost object if there is none, then applies one
// local matrix per level on the way back. A nested canvas is laid out like any other UI object.
// Each call walks the whole chain, so keep the result when both rectangle and matrix are needed.
Frame FrameOf(const Transform* t) {
  const GameObject& go = t->gameObject();
  auto* canvas = go.GetComponent<Canvas>();
  if (canvas && canvas->isRootCanvas()) return RootCanvasFrame(canvas);
  Frame parent =
      t->parent() ? FrameOf(t->parent()) : Frame{{0, 0, (float)Screen::width(), (float)Screen::height()}, {}};
  auto* rt = go.GetComponent<RectTransform>();
  if (!rt) {
    // A plain object inside a canvas: placed at its local position, with no size of its own.
    Affine2 local =
        Affine2::TRS(t->localPosition().xy(), t->localRotation(), {t->localScale().x, t->localScale().y});
    // Passing on the parent's rectangle lets UI children of a plain object still anchor to it,
    // shifted by this object's transform.
    return {parent.rect, parent.matrix * local};
  }
  Vector2 pmin{parent.rect.x, parent.rect.y}, psz{parent.rect.width, parent.rect.height};
  Vector2 aMin{pmin.x + rt->anchorMin.x * psz.x, pmin.y + rt->anchorMin.y * psz.y};
  Vector2 aMax{pmin.x + rt->anchorMax.x * psz.x, pmin.y + rt->anchorMax.y * psz.y};
  // sizeDelta is added to the span between the anchors. With equal anchors the span is 0 and
  // sizeDelta is the size itself; anchored across a parent 1080 wide, a sizeDelta of -40 gives
  // 1040.
  Vector2 size{aMax.x - aMin.x + rt->sizeDelta.x, aMax.y - aMin.y + rt->sizeDelta.y};
  // The point anchoredPosition counts from: the pivot's share of the way between the anchors. In a
  // parent spanning -960..960, anchors at y = 1 give 960, and an anchoredPosition of -80 puts the
  // pivot at 880.
  Vector2 ref{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y};
  Vector2 pos = ref + rt->anchoredPosition;
  Affine2 local = Affine2::TRS(pos, t->localRotation(), {t->localScale().x, t->localScale().y});
  return {{-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y}, parent.matrix * local};
}
}  // namespace

Vector2 RectTransform::size() const { return {rect().width, rect().height}; }
Rect RectTransform::rect() const { return FrameOf(&transform()).rect; }
Affine2 RectTransform::CanvasMatrix() const { return FrameOf(&transform()).matrix; }
Vector2 RectTransform::ScreenPosition() const { return CanvasMatrix().Apply({0, 0}); }
Vector3 RectTransform::WorldPosition() const {
  Vector2 s = ScreenPosition();
  Camera* cam = Camera::main();
  // Without an active camera the result stays in screen pixels.
  return cam ? cam->ScreenToWorldPoint({s.x, s.y, 0}) : Vector3{s.x, s.y, 0};
}
bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  Frame f = FrameOf(&transform());
  // Testing in the object's own space makes the check hold for rotated and scaled objects too.
  Vector2 local = f.matrix.Inverse().Apply(screen);
  return f.rect.Contains(local);
}
// Leaves pivot, rotation and scale alone, so a scaled object still does not match its parent's
// edges.
void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

// ---------------------------------------------------------------- Graphic, Button

namespace {
Registry<Graphic> gGraphics;
}
Graphic::Graphic() { gGraphics.Add(this, registrySlot_); }
Graphic::~Graphic() { gGraphics.Remove(this, registrySlot_, &Graphic::registrySlot_); }
const std::vector<Graphic*>& Graphic::All() { return gGraphics.items(); }
// The search starts at the graphic's own object and takes the nearest enabled canvas, unlike
// scaleFactor, which looks for the outermost.
Canvas* Graphic::GetComponentInParentCanvas() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return c;
  return nullptr;
}

void Graphic::Awake() {
  // Added only when missing, so a RectTransform already set up, as by CreateUiObject, keeps its
  // layout.
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}
RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }
namespace {
// Visits the enabled canvas groups from `from` up to the root until `f` returns true.
template <class F>
bool AnyGroupUp(const Transform* from, F&& f) {
  for (const Transform* t = from; t; t = t->parent())
    if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && g->enabled() && f(*g)) return true;
  return false;
}
}  // namespace

float CanvasGroup::AlphaFrom(const Transform* from) {
  float a = 1;
  AnyGroupUp(from, [&](const CanvasGroup& g) {
    a *= g.alpha;
    // Returning false keeps the walk going to the root, so that all groups are multiplied in: two
    // at 0.5 give 0.25.
    return false;
  });
  return a;
}
bool CanvasGroup::AnyBlocksOff(const Transform* from) {
  return AnyGroupUp(from, [](const CanvasGroup& g) { return !g.blocksRaycasts; });
}
bool CanvasGroup::AnyInteractionOff(const Transform* from) {
  return AnyGroupUp(from, [](const CanvasGroup& g) { return !g.interactable; });
}

float Graphic::InheritedAlpha() const { return CanvasGroup::AlphaFrom(&transform()); }
bool Graphic::BlocksPresses() const {
  // What cannot be seen takes no press: a faded-out message left in place must not catch presses meant
  // for what lies under it.
  constexpr float kInvisible = 1.f / 255;
  // The graphic's own fields are tested first, which spares the walks up the hierarchy for
  // graphics that take no presses anyway.
  if (!raycastTarget || (color.a < kInvisible && !isHitArea)) return false;
  return !CanvasGroup::AnyBlocksOff(&transform()) && InheritedAlpha() >= kInvisible;
}

bool Button::IsInteractable() const { return interactable && !CanvasGroup::AnyInteractionOff(&transform()); }

void Button::PointerDown() {
  if (!IsInteractable()) return;
  pressed_ = true;
  // Taken from the current scale, so each PointerDown needs its PointerUp before the next one;
  // otherwise 0.94 would be stored as the rest scale and shrunk again to 0.8836.
  restScale_ = transform().localScale();
  transform().SetLocalScale(restScale_ * pressedScale);
}

void Button::PointerUp(bool over) {
  if (!pressed_) return;
  pressed_ = false;
  // Restored before the interactable test, so a button disabled while held returns to its size,
  // and before Click, so listeners see it at rest.
  transform().SetLocalScale(restScale_);
  if (over && IsInteractable()) Click();
}

void Button::Click() {
  // Checked here as well because Click can be called without a press.
  if (!IsInteractable()) return;
  auto listeners = onClick;  // a listener may change the list
  for (auto& f : listeners) {
    // Asked before each listener, since an earlier one may have ended this button; the remaining
    // ones are then not run.
    if (!IsAlive()) return;
    try {
      // An empty function is skipped, as calling it would throw. A listener that throws a
      // std::exception is logged and the next still runs; other thrown types pass through to the
      // caller.
      if (f) f();
    } catch (const std::exception& e) {
      Debug::LogError("button '" + gameObject().name + "' listener threw: " + e.what());
    }
  }
}

// ---------------------------------------------------------------- Fonts, helpers

GameObject* CreateUiObject(const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
                           Vector2 anchor) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<RectTransform>();
  // Both anchors at one point make sizeDelta the object's actual size.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

// Changes the sprite itself, not a copy, so everyone holding it gets the new border. The pointer
// must not be null.
SpritePtr SlicedBorders(SpritePtr sprite, int border) {
  sprite->borderLeft = sprite->borderRight = sprite->borderTop = sprite->borderBottom = border;
  return sprite;
}

Image* AddUiImage(GameObject* go, SpritePtr sprite, Color color, ImageType type) {
  auto* im = go->AddComponent<Image>();
  im->sprite = std::move(sprite);
  im->color = color;
  im->type = type;
  return im;
}

Text* AddUiText(GameObject* go, const std::string& text, int size, Color color, TextAnchor align,
                Color outline, int outlineWidth) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->outlineColor = outline;
  t->outlineWidth = outlineWidth;
  // Keeps a label from catching the press meant for the graphic beneath it, such as a button's
  // image.
  t->raycastTarget = false;
  return t;
}

}  // namespace sw
