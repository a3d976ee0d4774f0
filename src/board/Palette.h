#pragma once
// The game's colours, each defined once: the shelves, the gameplay HUD and panels, the booster
// buttons, the plain board scene and the testbed.
#include "platform/Math.h"

namespace sw::Palette {

// Shelves and buckets.
inline constexpr Color kShelfWood{0.86f, 0.66f, 0.44f, 1};
inline constexpr Color kShelfWoodDark{0.52f, 0.33f, 0.18f, 1};
inline constexpr Color kStackTint{0.46f, 0.44f, 0.52f, 1};    // items behind the front row, in the shade
inline constexpr Color kShelfRecess{0.68f, 0.49f, 0.31f, 1};  // the shadowed back of a shelf
inline constexpr Color kShelfLedge{0.47f, 0.3f, 0.16f, 1};    // the ledge the waiting row stands on
inline constexpr Color kTimerGrey{0.55f, 0.55f, 0.55f, 1};    // the timer greyed out in onboarding

// Gameplay HUD and panels.
inline constexpr Color kInk{0.36f, 0.2f, 0.1f, 1};  // texts and outlines
inline constexpr Color kCream{1.f, 0.95f, 0.84f, 1};
inline constexpr Color kPanelWood{0.86f, 0.62f, 0.38f, 1};
inline constexpr Color kPanelWoodDark{0.47f, 0.28f, 0.14f, 1};
inline constexpr Color kOrange{1.f, 0.63f, 0.2f, 1};
inline constexpr Color kOrangeDark{0.75f, 0.36f, 0.08f, 1};
inline constexpr Color kRed{0.9f, 0.16f, 0.14f, 1};
inline constexpr Color kComboInk{0.58f, 0.24f, 0.02f, 1};   // the combo line, over 6:1 on the wallpaper
inline constexpr Color kPanelTitle{0.6f, 0.25f, 0.02f, 1};  // panel titles on the cream cards, over 5:1

// Booster buttons.
inline constexpr Color kButtonWood{0.93f, 0.72f, 0.45f, 1};
inline constexpr Color kButtonWoodDark{0.55f, 0.33f, 0.16f, 1};
inline constexpr Color kLockGrey{0.55f, 0.55f, 0.58f, 1};

// Backdrops of the plain board scene and the testbed.
inline constexpr Color kBoardBackdrop{0.98f, 0.9f, 0.76f, 1};
inline constexpr Color kTestbedBackdrop{0.98f, 0.88f, 0.72f, 1};
inline constexpr Color kTestbedWood{0.71f, 0.47f, 0.27f, 1};
inline constexpr Color kTestbedWoodDark{0.45f, 0.28f, 0.15f, 1};

}  // namespace sw::Palette
