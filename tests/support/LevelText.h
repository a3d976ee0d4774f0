#pragma once
// Level files written in a test: the text around a board's "frames" array, and the level the loader
// reads from it.
#include <gtest/gtest.h>

#include <string>

#include "board/LevelLoader.h"

// A level file's text: `frames` is the "frames" array, `extra` more root members before it, each
// followed by a comma (`"floor":{"y":-2},`).
inline std::string LevelFileText(const std::string& frames, const std::string& extra = "") {
  return R"({"format":"shelfwise-level","version":1,)" + extra + R"("frames":)" + frames + "}";
}

// The level as the loader reads that text; a text it refuses fails the test with its error.
inline sw::LevelTemplate ParsedLevel(const std::string& frames, const std::string& extra = "") {
  auto r = sw::LevelLoader::ParseText(LevelFileText(frames, extra), "fixture.json");
  EXPECT_TRUE(r.level) << r.error;
  return r.level ? *r.level : sw::LevelTemplate{};
}
