#pragma once
// The developer-mode switch, set from the loading scene's template before the game's controllers
// start: more coins at first open, levels entered by number, everything unlocked.

namespace sw {

struct DeveloperMode {
  static inline bool isDeveloperMode = false;
};

}  // namespace sw
