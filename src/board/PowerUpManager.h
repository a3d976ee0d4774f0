#pragma once
// The booster controller as the board sees it. The boosters themselves (inventory, magnet, shuffle,
// time freeze, magic meter) are built on top of these operations; until then each operation keeps
// the state it is responsible for so the board's calls are visible and testable.
#include "platform/GameObject.h"

namespace sw {

class PowerUpManager : public Component {
 public:
  static inline Ref<PowerUpManager> instance;

  bool isFreezeTime = false;          // time freeze active: the level timer stops
  bool isPowerUpBtnDisabled = false;  // booster buttons disabled (last match of a level)
  bool isMagnetHighlighted = false;   // the magnet hint is showing
  float lastPairTimer = 0;            // seconds since the last match, for the magnet hint
  int magicFillCount = 0;             // magic meter fills requested by matches
  Vector3 lastMagicFillPosition;      // where the last fill came from

  void Awake() override;
  void Update() override;  // counts lastPairTimer up

  // A match happened: the magnet hint's clock restarts.
  void RestartLastPairTimer();
  // Hides the magnet hint.
  void MagnetHighlighteDisable();
  // Disables every booster button.
  void DisablePowerUPBtn();
  // A match at this position fills the magic meter (the meter's look and reward come with it).
  void FillMagicSlider(Vector3 position);
  // Ends the time freeze.
  void DisableFreezeTime();
};

}  // namespace sw
