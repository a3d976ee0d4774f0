#pragma once
// Playing levels in the gameplay scene with the mouse in the window.
#include <string>

namespace sw {

// `shelfwise --level FILE`: one level; 1 when the file does not load.
int PlayLevel(const std::string& file);
// The built-in level list from `first` (1-based): a won level leads to the next one, a lost one is
// played again.
int PlayLevelList(int first = 1);

}  // namespace sw
