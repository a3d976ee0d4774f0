// Screen UI: collecting a canvas layer, its images and labels, hit tests.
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

// ---------------------------------------------------------------- UI

// The screen box (pixels from the bottom-left) of a rectangle under a canvas matrix.
Rect ScreenBoxOf(const Affine2& m, Rect r) {
  // The matrix may rotate the rectangle, so all four corners are mapped and the upright box around
  // them is returned. A quarter turn taking (x, y) to (-y, x) turns {0, 0, 4, 2} into {-2, 0, 2,
  // 4}.
  Vector2 pts[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}),
                    m.Apply({r.x + r.width, r.y + r.height}), m.Apply({r.x, r.y + r.height})};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto p : pts)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes that do not meet give a size of 0, not a negative one. {0, 0, 10, 10} and {6, 4, 10, 10}
// share {6, 4, 4, 6}.
Rect Overlap(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Equality counts, so boxes that share only an edge still touch, and so does a box of zero size
// lying inside the other.
bool Touches(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// One graphic to draw or test, with what it inherits from its parents already worked out. `rect`
// is in the graphic's own units and needs `matrix` to reach the screen.
struct UiEntry {
  Graphic* g;
  float alpha;
  Affine2 matrix;
  Rect rect;
  bool clipped = false;  // under a RectMask2D: drawn and pressed only inside `clip`
  Rect clip;             // screen pixels from the bottom-left
};

// Walks depth-first and adds a parent's graphics before its children's, so the list runs from back
// to front: DrawCanvasLayer reads it forwards, UiHitTest backwards. Alpha and clip are passed by
// value, so a change made in one branch does not reach its siblings.
void CollectUi(GameObject* go, bool isLayerRoot, float alpha, std::vector<UiEntry>& out, bool clipped = false,
               Rect clip = {}) {
  if (!go->activeInHierarchy()) return;
  // The root is exempt: a nested canvas with overrideSorting would otherwise return here when it
  // is collected as its own layer.
  if (!isLayerRoot) {
    if (auto* c = go->GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting)
      return;  // its own layer
  }
  if (auto* cg = go->GetComponent<CanvasGroup>(); cg && cg->enabled()) alpha *= cg->alpha;
  if (auto* mask = go->GetComponent<RectMask2D>(); mask && mask->enabled()) {
    Rect box = mask->ScreenRect();
    // Nested masks leave only their common part. This happens before the graphics loop, so
    // graphics on the mask's own object are clipped too.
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

// Starts at the parent because CollectUi multiplies in the object's own CanvasGroup; starting at
// the object itself would count that group twice.
float ParentAlpha(GameObject* go) { return CanvasGroup::AlphaFrom(go->transform().parent()); }

void DrawImage(Image* img, const UiEntry& e) {
  Color c = img->color;
  c.a *= e.alpha;
  if (c.a <= 0.001f) return;
  const Sprite* s = img->sprite ? img->sprite.get() : Sprite::White().get();
  if (!s->texture || !s->texture->Pixels()) return;
  Rect r = e.rect;
  // Shrinks the box to the sprite's proportions and centres it. A 100x50 sprite (aspect 2) in a
  // 300x100 box gets width 200 and moves right by 50; in a 100x100 box it gets height 50 and moves
  // up by 25.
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
      // The texture range shrinks with the rectangle, so the image is cut off, not squeezed. At
      // fill 0.25 a 200 wide box draws 50 units with a quarter of the u range, kept to the left
      // for origin 0 and to the right otherwise.
      float w = r.width * f;
      float du = (uv.u1 - uv.u0) * f;
      if (img->fillOrigin == 0)
        PushRect(v, e.matrix, {r.x, r.y, w, r.height}, uv.u0, uv.v0, uv.u0 + du, uv.v1, sc);
      else
        PushRect(v, e.matrix, {r.x + r.width - w, r.y, w, r.height}, uv.u1 - du, uv.v0, uv.u1, uv.v1, sc);
    } else if (img->fillMethod == FillMethod::Vertical) {
      float h = r.height * f;
      // Rectangles grow upwards while v1 belongs to the bottom edge, so filling from the bottom
      // takes the end of the v range and filling from the top takes its start.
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

void DrawBoxedText(Text* t, const Affine2& matrix, const Rect& r, float alpha) {
  if (t->text.empty()) return;
  Color c = t->color;
  c.a *= alpha;
  if (c.a <= 0.001f) return;
  float k = PixelsPerUnit(matrix);
  if (k <= 0) return;
  int px = std::max(4, static_cast<int>(std::lround(t->fontSize * k)));
  // While the size changes the text is laid out at a size of the ladder (pixels per canvas unit
  // `kr`), so its wrap and fit stay the same from frame to frame, and scaled to its place.
  int rendered = RenderPixelSize(*t, px);
  // With fontSize 20 and k 1.5, px is 30; if 32 is rendered instead, kr is 1.6 and a box 100 units
  // wide is laid out in 160 pixels. A font size of 0 or less keeps k, which avoids dividing by
  // zero.
  float kr = rendered == px || t->fontSize <= 0 ? k : rendered / static_cast<float>(t->fontSize);
  Fitted f = FitUiText(*t, rendered, std::max(1, static_cast<int>(r.width * kr)),
                       std::max(1, static_cast<int>(r.height * kr)));
  auto tex = TextTexture(*t, f.px, f.maxW, t->alignment);
  if (!tex) return;
  // Dividing by kr, not k, brings the texture back to canvas units, so text rendered at another
  // size still takes its intended place.
  float w = tex->Pixels()->w / kr, h = tex->Pixels()->h / kr;
  // Alignment counts along rows of three from the top left: 5 gives column 2 and row 1, right and
  // middle. Row 0 adds the spare height because y grows upwards.
  int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
  float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
  float y = row == 0 ? r.y + r.height - h : row == 1 ? r.y + (r.height - h) / 2 : r.y;
  DrawTextTexture(tex, matrix, {x, y, w, h}, c);
}

void DrawUiText(Text* t, const UiEntry& e) { DrawBoxedText(t, e.matrix, e.rect, e.alpha); }

void DrawCanvasLayer(Canvas* canvas) {
  std::vector<UiEntry> entries;
  CollectUi(&canvas->gameObject(), true, ParentAlpha(&canvas->gameObject()), entries);
  bool clipping = false;
  for (auto& e : entries) {
    if (e.clipped) {
      // SDL counts y from the top, so the box is flipped: on a screen 1080 high, a clip with y 100
      // and height 200 starts at 780.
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
  // The clip rectangle stays set in the renderer, so one left by the last entry would also cut
  // whatever is drawn next.
  if (clipping) SDL_RenderSetClipRect(gRenderer, nullptr);
}

// A nested canvas counts only with overrideSorting, the same test that makes CollectUi leave it
// out of its parent's layer. Other nested canvases are drawn as part of that parent.
bool IsOverlayLayer(Canvas* c) {
  if (!c->isActiveAndEnabled() || c->renderMode != RenderMode::ScreenSpaceOverlay) return false;
  return c->isRootCanvas() || c->overrideSorting;
}

std::vector<Canvas*> SortedLayers() {
  std::vector<Canvas*> layers;
  for (auto* c : Canvas::All())
    if (IsOverlayLayer(c)) layers.push_back(c);
  // Lowest order comes first, to be drawn at the back. The stable sort keeps layers of equal order
  // in the sequence of Canvas::All(), so they do not swap places between calls.
  std::stable_sort(layers.begin(), layers.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return layers;
}
}  // namespace render_internal

using namespace render_internal;

// Reports where a label lands without drawing it. The early returns leave `laidOut` unset by this
// method: no rectangle to use, empty text, or a matrix with no positive scale.
RenderSystem::TextLayout RenderSystem::LayoutOf(const Text& t) {
  TextLayout out;
  auto* rt = t.rectTransform();
  // A world text with a box is laid out in its box; other texts in their canvas rectangle.
  bool world = t.worldBox.x > 0 && t.worldBox.y > 0 && !t.GetComponentInParentCanvas();
  if ((!rt && !world) || t.text.empty()) return out;
  Affine2 m = world ? WorldTextMatrix(t, WorldToScreen()) : rt->CanvasMatrix();
  Rect r = world ? WorldTextBox(t) : rt->rect();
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
  // Unlike in DrawBoxedText, everything here is in screen pixels, so the fitted size is used
  // undivided. Text 80 wide centred in a box 200 wide at x 50 starts at 110.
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

// Does the collecting step of DrawCanvasLayer without drawing and returns how many graphics are
// left after masks have culled theirs. A null canvas gives 0.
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
    // Alpha is passed as 1 because the test never reads it: a faded graphic can still take the
    // press.
    CollectUi(&(*it)->gameObject(), true, 1, entries);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      // A graphic that does not block presses is passed over, so the search goes on to what lies
      // behind it, including lower layers.
      if (!e->g->isActiveAndEnabled() || !e->g->BlocksPresses()) continue;
      if (e->clipped && !e->clip.Contains(screen)) continue;
      // The point is taken into the graphic's own space, so a rotated graphic is tested by its
      // real shape and not by its upright screen box. The clip above is tested in screen pixels.
      Vector2 local = e->matrix.Inverse().Apply(screen);
      if (e->rect.Contains(local)) return &e->g->gameObject();
    }
  }
  return nullptr;
}

}  // namespace sw
