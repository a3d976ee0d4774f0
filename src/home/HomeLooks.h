#pragma once
// The home scene's own pictures, drawn in code in the wood-and-cream style of the game's panels; the
// building blocks (cards, buttons, keyed labels) are the panels' own (progression/PanelLooks.h).
#include <string>

#include "platform/Math.h"
#include "platform/Render.h"
#include "progression/PanelLooks.h"

namespace sw::home_looks {

using namespace sw::PanelLooks;

inline constexpr Color kBackdrop{0.98f, 0.88f, 0.72f, 1};

SpritePtr Wallpaper();
SpritePtr ShelfPicture();
SpritePtr CaptionPicture();
SpritePtr RedBorderPicture();
SpritePtr RoundButtonPicture();
SpritePtr TilePicture();
SpritePtr LockedTilePicture();
SpritePtr SelectedTilePicture();
SpritePtr FooterPicture();
SpritePtr SelectorPicture();
SpritePtr SwitchOn();
SpritePtr SwitchOff();
// A colour emoji by a name built at run time (the coin is the game's drawn gold coin).
SpritePtr Emoji(const std::string& name, const std::string& utf8);

GameObject* Stretched(const std::string& name, Transform* parent);

}  // namespace sw::home_looks
