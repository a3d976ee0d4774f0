#include "progression/OnBording.h"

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
void OnBording::LevelTutorialsEnable() { isTutorialActive = true; }
void OnBording::LevelTutorialsDisable() { isTutorialActive = false; }

}  // namespace sw
