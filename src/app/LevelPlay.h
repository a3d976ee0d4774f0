#pragma once
// Playing levels in the gameplay scene with the mouse in the window.
#include <string>

namespace sw {

// `shelfwise --level FILE`: one level; 1 when the file does not load.
int PlayLevel(const std::string& file);

}  // namespace sw
