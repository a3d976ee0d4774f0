#pragma once
// Internal: pixel data behind a Sprite and its upload to the current SDL renderer.
#include <cstdint>

struct SDL_Surface;
struct SDL_Texture;

namespace sw {

struct Texture {
  SDL_Surface* surface = nullptr;  // RGBA32, owned
  SDL_Texture* gpu = nullptr;      // made on first draw for the attached renderer
  uint64_t gpuGeneration = 0;
  ~Texture();
  SDL_Texture* Upload();  // the texture for the attached renderer, or null
};

}  // namespace sw
