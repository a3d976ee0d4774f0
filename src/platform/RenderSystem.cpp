/*
 * Turns the scene into one picture per frame. BuildDrawList gathers the active renderers, world
 * texts and canvases in drawing order, and DrawFrame walks that list, handing each item to the
 * drawer for its kind with one shared world-to-screen matrix. Attach has to come first, because
 * drawing does nothing while gRenderer is null. The generation number it raises tells cached
 * textures of an earlier renderer from current ones. The frame counter moves on for drawn and
 * skipped frames alike and paces the sweeping of caches. Screenshots read back what the renderer
 * holds after a frame.
 */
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

// World to screen (y up) for the main camera.
Affine2 WorldToScreen() {
  Camera* cam = Camera::main();
  float ortho = cam ? cam->orthographicSize : 5;
  Vector3 cp = cam ? cam->transform().position() : Vector3{};
  // The orthographic size is half the visible height in world units. With size 5 and a screen
  // 540x960, k is 960 / 10 = 96; a camera at x = 2 gives the offset 270 - 192 = 78, so world x = 2
  // lands at 2 * 96 + 78 = 270, the middle.
  float k = Screen::height() / (2 * ortho);
  return {k, 0, 0, k, Screen::width() / 2.f - cp.x * k, Screen::height() / 2.f - cp.y * k};
}

// All four corners are mapped because a rotation or flip can make any of them the outermost. The
// result is in SDL's y-down pixels: with a height of 960, a top edge at y = 200.6 becomes 960 -
// 201 = 759.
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

// Places the rectangle so that the pivot falls on the local origin: pivot (0.5, 0) with size 2x4
// gives x from -1 to 1 and y from 0 to 4. Without a sprite the centre is the pivot.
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
  // Multiplied on the right, so the mirroring happens in local space about the pivot, before the
  // object's own rotation and position apply.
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
      // The range leaves out the back order and includes the front one: with back 2 and front 5,
      // orders 3, 4 and 5 are shown.
      if (mask->isCustomRangeActive &&
          (r->sortingOrder > mask->frontSortingOrder || r->sortingOrder <= mask->backSortingOrder))
        continue;
      Affine2 mm = w2s * mask->transform().LocalToWorld();
      SDL_Rect clip = ScreenBox(mm, LocalSpriteRect(mask->sprite.get(), mask->sprite->size()));
      SDL_RenderSetClipRect(gRenderer, &clip);
      DrawTriangles(r->sprite->texture.get(), v);
      // The clip is renderer state, so it has to be lifted before the next item is drawn.
      SDL_RenderSetClipRect(gRenderer, nullptr);
    }
    // Leaving here keeps the sprite from being drawn again unclipped. When no mask accepts it, it
    // does not appear at all.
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

Affine2 WorldTextMatrix(const Text& t, const Affine2& w2s) {
  return w2s * t.transform().LocalToWorld() * Affine2::TRS({0, 0}, 0, {0.01f, 0.01f});
}

// The box in hundredths of a unit, centred on the origin, to match the 0.01 scale in
// WorldTextMatrix: a 2x1 world box becomes {-100, -50, 200, 100}.
Rect WorldTextBox(const Text& t) {
  return {-50 * t.worldBox.x, -50 * t.worldBox.y, 100 * t.worldBox.x, 100 * t.worldBox.y};
}

void DrawWorldText(Text* t, const Affine2& w2s) {
  if (t->text.empty()) return;
  // Only a box with both sides positive lays the text out inside it; otherwise the text takes its
  // natural size around its anchor.
  if (t->worldBox.x > 0 && t->worldBox.y > 0) {
    DrawBoxedText(t, WorldTextMatrix(*t, w2s), WorldTextBox(*t), t->InheritedAlpha());
    return;
  }
  float k = w2s.a;  // screen pixels per world unit
  Vector3 ls = t->transform().lossyScale();
  float unitsPerPx = 1 / 100.f;  // fontSize is in pixels at 100 pixels per unit
  int px = std::max(4, static_cast<int>(std::lround(t->fontSize * unitsPerPx * k * std::fabs(ls.y))));
  // The rendered size may differ from px while the text is changing size, and the scale below
  // makes up for it. Font size 50 at k = 96 wants 48 pixels; if 49 are rendered, each one counts
  // 0.5 / 49 units, so the text still appears 48 pixels high.
  int rendered = RenderPixelSize(*t, px);
  auto tex = TextTexture(*t, rendered, 0, t->alignment);
  if (!tex) return;
  // Local units per rendered pixel (before the object's scale).
  float scale = t->fontSize * unitsPerPx / px * px / rendered;
  float w = tex->Pixels()->w * scale, h = tex->Pixels()->h * scale;
  // The alignment counts through three columns, then three rows from the top. Value 5 is column 2,
  // row 1: x = -w and y = -h / 2, so the text ends at the origin and is centred on its height.
  int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
  float x = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
  float y = row == 0 ? -h : row == 1 ? -h / 2 : 0;
  Color c = t->color;
  c.a *= t->InheritedAlpha();
  DrawTextTexture(tex, w2s * t->transform().LocalToWorld(), {x, y, w, h}, c);
}
}  // namespace render_internal

using namespace render_internal;

// ---------------------------------------------------------------- the frame statistics overlay

namespace render_internal {
// The overlay's texture together with what it was made from: text, renderer generation and font
// size. A difference in any of them makes DrawStatsOverlay render it again.
struct Overlay {
  std::string text;
  SDL_Texture* texture = nullptr;
  uint64_t generation = 0;
  int w = 0, h = 0, px = 0;
  void Free() {
    // A texture of an earlier generation went with its renderer, so destroying it here would free
    // it twice; the pointer is just dropped.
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
    // The test includes pos == size, so a text ending in a newline still gets its last, blank
    // line. Blank lines are stored as null, which keeps each line's index equal to its row.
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
    // Recorded only once the texture exists, so a failed attempt is repeated on the next frame.
    gOverlay.text = text, gOverlay.generation = gGeneration, gOverlay.px = px;
  }
  SDL_Rect at{8, 8, gOverlay.w, gOverlay.h};
  SDL_RenderCopy(gRenderer, gOverlay.texture, nullptr, &at);
}
}  // namespace render_internal

// ---------------------------------------------------------------- RenderSystem

void RenderSystem::Attach(SDL_Renderer* renderer, SDL_Surface* softwareTarget) {
  // Sized textures belong to the renderer they were made for, which frees them when it goes.
  for (auto* t : gSizedOwners) {
    // The surfaces are not the renderer's, so they are freed by hand, unlike the textures.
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
  // Direct drawing into the surface is allowed only for a software renderer and four bytes per
  // pixel; otherwise the target stays null.
  gTarget =
      gIsSoftware && softwareTarget && softwareTarget->format->BytesPerPixel == 4 ? softwareTarget : nullptr;
  if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}
SDL_Renderer* RenderSystem::renderer() { return gRenderer; }

// Relies on gIsSoftware from the last Attach. The renderer is the same, so the caches and the
// generation stay as they are.
void RenderSystem::SetSoftwareTarget(SDL_Surface* target) {
  gTarget = gIsSoftware && target && target->format->BytesPerPixel == 4 ? target : nullptr;
}

const std::vector<DrawItem>& RenderSystem::BuildDrawList() {
  // The list is shared: the returned reference shows new contents after the next call.
  gDrawList.clear();
  for (auto* r : Renderer::All()) {
    if (!r->isActiveAndEnabled()) continue;
    gDrawList.push_back({DrawItem::WorldRenderer, r, r->sortingLayer, r->sortingOrder, r->creationIndex()});
  }
  for (auto* g : Graphic::All()) {
    auto* t = dynamic_cast<Text*>(g);
    // Texts under a canvas are left out because their canvas draws them; listing them here would
    // draw them twice.
    if (!t || !t->isActiveAndEnabled() || t->GetComponentInParentCanvas()) continue;
    gDrawList.push_back({DrawItem::WorldText, t, 0, t->sortingOrder, t->InstanceId()});
  }
  // Layer counts before order, and order before index, so (0, 5, 9) comes before (1, 0, 2). The
  // index settles ties, since std::sort may swap equal items from one frame to the next.
  std::sort(gDrawList.begin(), gDrawList.end(), [](const DrawItem& a, const DrawItem& b) {
    return std::tie(a.layer, a.order, a.index) < std::tie(b.layer, b.order, b.index);
  });
  // Added after the sort, so canvases lie over the whole world and keep the order SortedLayers
  // gives them.
  for (auto* c : SortedLayers())
    gDrawList.push_back({DrawItem::CanvasLayer, c, 1 << 30, c->sortingOrder, c->InstanceId()});
  return gDrawList;
}

namespace render_internal {
void NextFrame() {
  // The counter is raised before anything is drawn, so uses stamped with gFrame during this frame
  // carry the new number.
  if (++gFrame % kSweepEvery == 0) {
    SweepSized();
    SweepTexts();
    SweepTextSizes();
  }
}
}  // namespace render_internal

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
  // The play area is measured from the bottom and SDL's viewport from the top: in a window 1000
  // high, an area at y = 50 with height 800 starts at 1000 - 850 = 150.
  SDL_Rect view{static_cast<int>(area.x), Screen::windowHeight() - static_cast<int>(area.y + area.height),
                static_cast<int>(area.width), static_cast<int>(area.height)};
  // The bars around the play area (when there are any), then the play area as its own viewport:
  // everything below draws in play-area pixels and is clipped to it.
  SDL_RenderSetViewport(gRenderer, nullptr);
  SDL_Color bar = ToSdl(Screen::barColor);
  SDL_SetRenderDrawColor(gRenderer, bar.r, bar.g, bar.b, 255);
  int windowW = 0, windowH = 0;
  SDL_GetRendererOutputSize(gRenderer, &windowW, &windowH);
  // SDL_RenderClear ignores the viewport and paints the whole window in the bar colour, so it is
  // skipped when the play area leaves no bars.
  if (view.x > 0 || view.y > 0 || view.w < windowW || view.h < windowH) SDL_RenderClear(gRenderer);
  SDL_RenderSetViewport(gRenderer, &view);
  gView = view;
  gFill = bg;
  // The background is only noted here, not painted; the FillBackground call after the loop covers
  // a frame in which no item drew.
  gIsFillPending = true;
  Affine2 w2s = WorldToScreen();
  for (auto& item : BuildDrawList()) {
    switch (item.kind) {
      case DrawItem::WorldRenderer:
        // Renderers of other kinds are in the list too, and are passed over here.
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
  // Drawn last to lie on top, and before the viewport is reset because its position is in
  // play-area pixels.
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
      // Rows are stepped by the pitch, which may be larger than four bytes times the width.
      auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    }
    // Written beside the target, flushed and renamed over it: a kill or crash mid-write never leaves
    // half a picture under the name (nor destroys the previous one).
    auto temp = Files::TempPathBeside(path);
    ok = IMG_SavePNG(s, temp.c_str()) == 0;
    if (ok) {
      // fsync flushes the file's data whichever descriptor wrote it, so reopening the finished
      // file for reading is enough.
      int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && ::fsync(fd) == 0;
      // close stands first in the expression, so the descriptor is closed even when the flush
      // failed.
      if (fd >= 0) ok = ::close(fd) == 0 && ok;
      // Stored as SDL's error so that the one log message at the end reports this failure as well.
      if (!ok) SDL_SetError("cannot flush %s", temp.c_str());
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
      SDL_SetError("cannot rename into %s: %s", path.c_str(), std::strerror(errno));
      ok = false;
    }
    // Any failure after the temporary name was chosen ends here, so no leftover stays beside the
    // target.
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok)
    Debug::LogError("screenshot '" + path + "' failed: " + SDL_GetError());
  else
    Debug::LogVerbose("screenshot saved: " + path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

// Call this while the attached renderer still exists, since the overlay's texture is destroyed
// through it. The loop ends only because DropSized takes its owner out of gSizedOwners.
void RenderSystem::ClearCaches() {
  gOverlay.Free();
  gTextCache.clear();
  gFitCache.clear();
  while (!gSizedOwners.empty()) (*gSizedOwners.begin())->DropSized();
  gFonts.CloseAll();
}
// Only the two text caches go; open fonts, sized copies and the overlay stay.
void RenderSystem::ForgetTexts() {
  gTextCache.clear();
  gFitCache.clear();
}
// Counted from zero in each drawn or skipped frame, whereas the largest copy keeps its value until
// ResetLargestCopy.
int RenderSystem::drawCallsLastFrame() { return gDrawCalls; }
int64_t RenderSystem::largestCopyPixels() { return gLargestCopy; }
void RenderSystem::ResetLargestCopy() { gLargestCopy = 0; }
int64_t RenderSystem::keptCopyBytes() { return KeptCopyBytes(); }

}  // namespace sw
