#pragma once
// The board's test and benchmark harness: the gameplay runtime on a plain scene of its own (camera,
// level controller, boosters, level manager, onboarding, pools, floor and a few world texts for the
// HUD) unless its options name a scene builder, as GamePlayScene::SessionOptions does.
#include "scenes/GamePlayRuntime.h"

namespace sw {

class BoardSession : public GamePlayRuntime {
 public:
  using GamePlayRuntime::Begin;

 protected:
  void BuildScene() override;

 private:
  void BuildBoardScene();
};

}  // namespace sw
