#pragma once
// The drawing backend behind Render.h: owns the SDL renderer's textures, the text cache and the
// frame. Used by the application loop, the headless driver and benchmarks; game code never needs it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Render.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace sw {

struct DrawItem {
  enum Kind { WorldRenderer, WorldText, CanvasLayer } kind;
  Component* item;
  int layer, order;
  uint64_t index;
};

class RenderSystem {
 public:
  // Draws into this renderer from now on (null: nothing is drawn). For a software renderer, the
  // surface it draws into, when given, takes the pictures that are kept at their size directly.
  static void Attach(SDL_Renderer* renderer, SDL_Surface* softwareTarget = nullptr);
  static SDL_Renderer* renderer();
  // The surface the software renderer draws into now (a window's surface changes with its size).
  static void SetSoftwareTarget(SDL_Surface* target);
  // Builds the sorted draw list of this update (exposed for measurement).
  static const std::vector<DrawItem>& BuildDrawList();
  // Collects what one canvas layer would draw this frame (graphics scrolled out of their RectMask2D
  // are left out) and answers how many; for measurement and tests.
  static size_t CollectCanvas(Canvas* canvas);
  // Clears to the main camera's colour and draws every active renderer and canvas.
  static void DrawFrame();
  // A frame nobody sees (headless): not drawn, but counted, so that what the kept copies and text
  // sizes remember of the frames before is what it would be had every frame been drawn.
  static void SkipFrame();
  // Reads the current picture back and saves it as PNG; false with a logged error on failure.
  static bool SaveScreenshot(const std::string& path);
  // Renders a text block to a new RGBA surface (white glyphs coloured later); for tests and tools.
  static SDL_Surface* RenderTextSurface(const Text& text, float pixelSize, int maxWidthPx);
  // How a text under a canvas is laid out in its box: its pixel size (fitted: kept when it fits,
  // else shrunk down to the readable minimum, then wrapped), what the lines measure and where they
  // sit, in screen pixels from the bottom-left. For the label checks of tests and the driver.
  struct TextLayout {
    bool laidOut = false;  // false: empty or not under a canvas
    int px = 0, minPx = 0;
    Rect box, drawn;
    int width = 0, height = 0;
    bool fits = false;  // the lines fit the box at a readable size
  };
  static TextLayout LayoutOf(const Text& text);
  // A rectangle's box on the screen (pixels from the bottom-left).
  static Rect ScreenBox(const RectTransform& rt);
  static void ClearCaches();
  // Drops the rendered texts and their fitted sizes, so each is laid out and drawn afresh (a font
  // that has just become available).
  static void ForgetTexts();
  static int drawCallsLastFrame();
  // The largest copy of a picture (pixels) made for drawing with the software renderer since the last
  // reset: kept and passing copies at on-screen size, and the copy SDL makes to turn a picture. Never
  // more than the screen's pixels (see Texture.h); for tests.
  static int64_t largestCopyPixels();
  static void ResetLargestCopy();
  // The bytes of the pictures' copies kept at their on-screen size; bounded by a couple of screenfuls
  // beyond what the last two frames drew. For tests.
  static int64_t keptCopyBytes();
};

}  // namespace sw
