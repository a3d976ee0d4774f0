#pragma once
// The headless demo of the game itself, against the served content: the boot, the home screen,
// level 1 played to a win by the solver, the fade, the home screen again and level 2 with its booster
// reveal, with a screenshot of each screen.
#include <string>

namespace sw {

// Plays it, writing the screenshots into outDir; returns how many were written (kGameDemoShots when
// every screen was reached).
// `levelNo` > 0 starts at that level of the sequence.
int RunGameDemo(const std::string& outDir, int levelNo = 0);
inline constexpr int kGameDemoShots = 9;

// A new player's session played by the game itself, on whatever the data folder holds: the three
// onboarding levels (the hand's move first) when they are still to play, then `levels` levels won from
// the home screen, then the next one with its pause panel opened and closed, lost on its clock, retried
// and won. For benchmarks and whole-program tests (--play-session N, with --stats); false, with the
// step that failed logged as an error, when a screen never came.
bool RunPlaySession(int levels);

}  // namespace sw
