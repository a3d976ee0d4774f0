#include "progression/OnBording.h"

#include "board/Global.h"

namespace sw {

void OnBording::Awake() {
  instance = this;
  LevelTutorial::instance = this;
  BoardTutorial::instance = this;
}
void OnBording::CallLevel1() {
  ++callLevel1Count;
  ++moveIndex;
}
void OnBording::LevelTutorialsEnable() {
  isTutorialActive = true;
  // The level controller holds input for the hand pointer's guided first move; until the hand
  // tutorial exists nothing would ever let go, so the player is free from the start.
  Global::isStopDrag = false;
}
void OnBording::LevelTutorialsDisable() { isTutorialActive = false; }

}  // namespace sw
