#pragma once
// The gameplay scene's panels, built in code: the two level complete variants, the continue offer
// and level failed panel, the pause panel and the quit panel. Each is a hidden scene object under
// the HUD canvas with the shared popup animation on its card; their controllers' fields and the
// level controller's panel fields are filled in, and every button is bound to its operation.
//
// Buttons by name (the headless driver presses them): complete panel "CompleteVideoButton",
// "CollectButton", "CompleteHomeButton" (variant object: the same names followed by "Variant");
// continue offer "ContinueCoinButton", "ContinueVideoButton", "ContinueCloseButton", "HoldToShow";
// failed panel "RetryButton", "PlayWithBoostersButton", "FailedHomeButton", "AddTimeSelectButton",
// "MagicSelectButton"; pause panel "ResumeButton", "MusicButton", "SoundButton", "VibrationButton",
// "PauseHomeButton"; quit panel "QuitButton", "QuitCloseButton".
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace sw {

class GameManager;

struct LevelPanelsView {
  // Builds every panel under the canvas for the level controller; panelScale is each card's rest scale.
  static void Build(GameManager* gm, Transform* canvas, Vector3 panelScale);
};

}  // namespace sw
