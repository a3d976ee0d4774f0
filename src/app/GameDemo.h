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

}  // namespace sw
