#pragma once
// --board-file FILE: for scripted players (scripts/stranger-session), what a player could press or drag
// right now, in window pixels from the top-left, rewritten (through a rename) whenever it changes, at
// most four times a second. The format is in docs/stats.md ("The board file").
#include <string>

namespace sw {

class BoardFile {
 public:
  // Writes to `path` from now on (after each engine update).
  static void Install(const std::string& path);
};

}  // namespace sw
