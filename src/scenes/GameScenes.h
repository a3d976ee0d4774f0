#pragma once
// The game's scenes by name: "Loading" (the boot), "HomeScreen" and "GamePlay".
//
// The home screen is not built yet: every request for "HomeScreen" opens the gameplay scene of the
// stored level instead. Resolve is the one place that makes this substitution (SceneTransition and
// LoadingManager ask it), and "HomeScreen" is registered with the gameplay builder so a direct load
// by that name lands on the same scene.
#include <string>

namespace sw {

class GameScenes {
 public:
  static constexpr const char* kLoading = "Loading";
  static constexpr const char* kHomeScreen = "HomeScreen";
  static constexpr const char* kGamePlay = "GamePlay";

  // Registers the three names with the scene manager.
  static void Register();
  // The scene that a request for `name` opens.
  static std::string Resolve(const std::string& name);
};

}  // namespace sw
