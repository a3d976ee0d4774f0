#pragma once
// Internal: pixel data behind a Sprite and its upload to the current SDL renderer.
//
// The software renderer scales a picture by stretching it into a temporary surface on every copy, and
// tints and fades through its slow modulated paths. So, for that renderer, a picture drawn at the same
// on-screen size and tint on two frames running gets a copy already at that size with the tint baked
// in (`Sized`); later frames copy it 1:1 (run-length encoded, so clear pixels cost nothing). Sizes not drawn
// for a while are dropped, so a camera or window change rebuilds them and a size that changes every frame (a
// tween) never gets one.
//
// No copy is ever larger than the part of the picture that lands on screen: a picture partly off
// screen is copied only where it shows (`part*`), turned or flipped pictures that are not wholly on
// screen are drawn through a passing copy of their visible part, and a picture of one colour is drawn as
// a fill. So no scale, zoom or tween value makes the renderer allocate more than a screenful.
#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;

namespace sw {

struct Texture {
  // RGBA32, owned. A picture drawn in code may be made on first use instead: `make` draws it the first
  // time `Pixels()` is asked, so pictures of panels that never open cost neither time nor memory.
  mutable SDL_Surface* surface = nullptr;
  mutable std::function<SDL_Surface*()> make;
  SDL_Surface* Pixels() const;
  SDL_Texture* gpu = nullptr;  // made on first draw for the attached renderer
  uint64_t gpuGeneration = 0;
  uint64_t gpuLastFrame = 0;  // software renderer: a copy unused for a while is let go

  // One region of the picture at one on-screen size and tint.
  struct SizedCopy {
    int srcX, srcY, srcW, srcH;  // region of `surface`
    int w, h;                    // on-screen pixels
    uint32_t tint;               // 0xRRGGBBAA multiplied in
    // The part of the w x h picture that shows, from its top-left (partW 0: all of it).
    int partX = 0, partY = 0, partW = 0, partH = 0;
    SDL_Texture* texture = nullptr;  // for the renderer; null until asked for on a second frame
    SDL_Surface* pixels = nullptr;   // or, with the renderer's surface known, blitted straight into it
    bool isOpaque = false;           // every pixel has full alpha
    uint64_t generation = 0;
    uint64_t firstFrame = 0, lastFrame = 0;
  };
  std::vector<SizedCopy> sized;
  // Every pixel of the picture is the same (0xRRGGBBAA in `uniformPixel`): drawn as a fill. Found on
  // the first draw (-1 until then).
  int8_t uniform = -1;
  uint32_t uniformPixel = 0;
  // Every row of the picture is of one colour (a vertical gradient: the scenes' backdrops): drawn as
  // one fill a row at any size, from the row colours of that size (-1 until the first draw).
  int8_t rowUniform = -1;
  struct RowColours {
    int srcY, srcH, h;  // rows of `surface`, stretched over h rows on screen
    uint32_t tint;
    SDL_Surface* colours = nullptr;  // 1 x h, RGBA32, tinted
    bool isOpaque = false;
    uint64_t lastFrame = 0;
  };
  std::vector<RowColours> rows;  // the few sizes drawn lately

  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();
  SDL_Texture* Upload();  // the texture for the attached renderer, or null
  // The region at that size and tint for the attached software renderer; null when it is not worth
  // keeping yet (first frame at this size) or cannot be made.
  // With a part (partW > 0), only that part of the w x h copy is made and kept.
  const SizedCopy* Sized(int srcX, int srcY, int srcW, int srcH, int w, int h, uint32_t tint, int partX = 0,
                         int partY = 0, int partW = 0, int partH = 0);
  void DropSized();  // frees every sized copy
};

}  // namespace sw
