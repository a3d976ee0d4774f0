#pragma once
// The game as the player gets it: the loading scene first, then the level the player is at.
namespace sw {

// Registers the scenes and opens "Loading". `levelNo` > 0 makes that level the stored current one.
void StartGame(int levelNo = 0);
// Once per update, before the engine's: moves an ended level on while no result panel does.
void GameFlowUpdate();
// StartGame, then runs until the window closes (or the headless run ends).
int PlayGame(int levelNo = 0);

}  // namespace sw
