#pragma once
// The game's scenes by name, for every layer that asks for a scene change or checks which scene is up:
// "Loading" (the boot), "HomeScreen" (the home screen) and "GamePlay" (a level).
namespace sw::SceneName {

inline constexpr const char* kLoading = "Loading";
inline constexpr const char* kHomeScreen = "HomeScreen";
inline constexpr const char* kGamePlay = "GamePlay";

}  // namespace sw::SceneName
