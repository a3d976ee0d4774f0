#pragma once
// The home screen's one meeting point with the lives controller and the level start panel: the
// lives and coins header it shows, and what its play button opens.
#include <functional>

namespace sw {

class HomeScreen;
class LevelPlayPanel;
class Transform;

struct HomeLives {
  // Shows the lives header on the home screen and binds its coin text and pictures.
  static void ShowHeader(HomeScreen& home);
  // Opens the level start panel (the home scene's) for the stored level; `onClosed` runs when it is
  // closed without playing (the play button is enabled again). Without one, straight into the level.
  static void OpenLevelStart(LevelPlayPanel* panel, std::function<void()> onClosed);
};

}  // namespace sw
