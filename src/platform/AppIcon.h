#pragma once
// The game's icon, drawn in code so the window icon and the installed PNG are the same picture:
// a wooden shelf holding three goods (an apple, a box, a bottle) on a teal tile.
struct SDL_Surface;

namespace sw {

class AppIcon {
 public:
  // A size x size RGBA picture (caller frees it); null when size is out of 16..1024.
  static SDL_Surface* Create(int size);
};

}  // namespace sw
