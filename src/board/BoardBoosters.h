#pragma once
// The boosters as the board sees them: what a match tells them. The booster controller
// (boosters/PowerUpManager) derives from this and is reached through `instance`.
#include "platform/GameObject.h"

namespace sw {

class BoardBoosters : public Component {
 public:
  static inline Ref<BoardBoosters> instance;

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
