#pragma once
// The game as the player gets it: the loading scene first, then the level the player is at.
namespace sw {

// Registers the scenes, opens "Loading" and runs until the window closes. `levelNo` > 0 makes that
// level the stored current level first.
int PlayGame(int levelNo = 0);

}  // namespace sw
