#pragma once
// Pictures drawn in code that the loading scene and the fade share.
#include "platform/Render.h"

namespace sw::SceneArt {

// Light rays: soft wedges fanning out from the centre, transparent between them.
SpritePtr Rays();
// The warm background of the loading screens.
SpritePtr Backdrop();
// A rounded bar for the loading bar's track and fill.
SpritePtr BarTrack();
SpritePtr BarFill();
// A rounded panel (the no-internet panel).
SpritePtr Panel();

}  // namespace sw::SceneArt
