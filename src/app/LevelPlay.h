#pragma once
// `shelfwise --level FILE`: one level on the board, played with the mouse in the window.
#include <string>

namespace sw {

// Runs the application loop (already initialised) on the level; 1 when the file does not load.
int PlayLevel(const std::string& file);

}  // namespace sw
