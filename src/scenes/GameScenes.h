#pragma once
// The game's scenes by name: "Loading" (the boot), "HomeScreen" (home/HomeScene) and "GamePlay".
#include <string>

#include "services/SceneNames.h"

namespace sw {

class GameScenes {
 public:
  static constexpr const char* kLoading = SceneName::kLoading;
  static constexpr const char* kHomeScreen = SceneName::kHomeScreen;
  static constexpr const char* kGamePlay = SceneName::kGamePlay;

  // Registers the three names with the scene manager.
  static void Register();
  // Registers them and opens "Loading" (at the end of the update); `levelNo` > 0 makes that level
  // the stored current level first (past the onboarding).
  static void Open(int levelNo = 0);
  // The scene that a request for `name` opens.
  static std::string Resolve(const std::string& name);
};

}  // namespace sw
