/*
 * Wires the board's services before the loading scene opens, and resets them only after the run
 * loop has returned.
 */
#include "app/GameFlow.h"

#include "board/BoardFeedback.h"
#include "platform/Application.h"
#include "scenes/GameScenes.h"

namespace sw {

int PlayGame(int levelNo) {
  BoardFeedback::WireServices();
  GameScenes::Open(levelNo);
  int status = Application::Run();
  BoardFeedback::Reset();
  return status;
}

}  // namespace sw
