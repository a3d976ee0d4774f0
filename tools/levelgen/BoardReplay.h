#pragma once
// Replays level files' winning lines with real drags on the gameplay scene, headless.
#include <string>

#include "board/LevelLoader.h"

namespace sw {

class BoardReplay {
 public:
  // Seconds of game time the player lets pass after each move's landing.
  static constexpr float kSecondsPerMove = 0.3f;
  // A scratch data folder and settings store for the board; removed again by the destructor.
  BoardReplay();
  ~BoardReplay();
  BoardReplay(const BoardReplay&) = delete;
  BoardReplay& operator=(const BoardReplay&) = delete;
  // Plays the level's "proof" as level `number` on a fresh gameplay scene; false with the reason when
  // a move does not land or the board is not won at the end.
  bool Play(const LevelTemplate& level, int number, std::string* error);

 private:
  std::string dir_;
};

}  // namespace sw
