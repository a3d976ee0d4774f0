// shelfwise-icon OUT.png [SIZE]: writes the game's icon (the window's icon, src/platform/AppIcon.h) as
// a PNG for the desktop entry.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/AppIcon.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::printf("usage: shelfwise-icon OUT.png [SIZE]   (SIZE 16..1024, default 256)\n");
    return argc < 2 || argc > 3 ? 2 : 0;
  }
  int size = argc == 3 ? std::atoi(argv[2]) : 256;
  SDL_Surface* icon = sw::AppIcon::Create(size);
  if (!icon) {
    std::fprintf(stderr, "shelfwise-icon: SIZE must be from 16 to 1024\n");
    return 2;
  }
  int status = IMG_SavePNG(icon, argv[1]) == 0 ? 0 : 1;
  if (status) std::fprintf(stderr, "shelfwise-icon: cannot write %s: %s\n", argv[1], IMG_GetError());
  SDL_FreeSurface(icon);
  return status;
}
