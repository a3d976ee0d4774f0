#pragma once
// The game as the player gets it: the loading scene first, then the level the player is at.
namespace sw {

// Opens the loading scene (GameScenes::Open) and runs until the window closes or the headless run
// ends. `levelNo` > 0 makes that level the stored current one first.
int PlayGame(int levelNo = 0);

}  // namespace sw
