#pragma once
// The boosters as the board sees them: what a match tells them. The booster controller
// (boosters/PowerUpManager) derives from this and is provided under it in the gameplay scene's
// context; a board component reaches it with `SceneContext::Near<BoardBoosters>(*this)`.
#include "platform/GameObject.h"
#include "platform/SceneContext.h"

namespace sw {

class BoardBoosters : public Component {
 public:
  // A match happened: the hint clock starts again.
  virtual void RestartLastPairTimer() = 0;
  // A match happened: the magnet's offer highlight goes.
  virtual void MagnetHighlighteDisable() = 0;
  // The last match clears the board: the booster buttons stop taking presses.
  virtual void DisablePowerUPBtn() = 0;
  // A match at the position fills the magic meter.
  virtual void FillMagicSlider(Vector3 position) = 0;
};

}  // namespace sw
