#pragma once
// The headless demo's second half: generated levels played to a win in the gameplay scene by the
// solver's own line of moves, with screenshots along the way.
#include <string>

namespace sw {

// Plays a few levels and writes their screenshots into outDir; returns how many were written.
int RunLevelDemo(const std::string& outDir);
inline constexpr int kLevelDemoShots = 6;

}  // namespace sw
