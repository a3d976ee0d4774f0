/*
 * Supplies the game's own levels from two sources: onboarding documents held as JSON text and run
 * through LevelLoader, and the opening of the numbered sequence, dealt afresh by LevelGenerator.
 * Each list is a function-local static, built on the first call and then handed out by const
 * reference, so callers share one copy that stays valid while the program runs. The calls need no
 * set order, since the loaded onboarding list asks for its texts itself.
 */
#include "content/levels/BuiltInLevels.h"

#include <mutex>

#include "content/levels/LevelGenerator.h"
#include "platform/Log.h"

namespace sw {

const std::vector<std::string>& BuiltInLevels::OnBordingLevelTexts() {
  // Items start locked in onboarding; the tutorial frees the guided one and, after the first match,
  // all of them. The hand's move completes a match at once.
  static const std::vector<std::string> texts = {
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 1",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 1.6], "layers": [["banana", "apple", "banana"]]},
    {"name": "Frame2", "position": [1.6, 1.6], "layers": [["apple", null, "apple"]]},
    {"name": "Frame3", "position": [0, -0.4], "layers": [[null, "banana", null]]}
  ]})",
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 2",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 1.6],
     "layers": [["cherries", "strawberry", "cherries"], ["grapes", "grapes", null]]},
    {"name": "Frame2", "position": [1.6, 1.6],
     "layers": [["strawberry", null, "strawberry"], ["cherries", "grapes", null]]}
  ]})",
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 3",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 2.2], "layers": [["lemon", "peach", "pear"], ["lemon", "peach", null]]},
    {"name": "Frame2", "position": [1.6, 2.2], "layers": [["pear", null, "pear"]]},
    {"name": "Frame3", "position": [-1.6, 0.4], "layers": [["lemon", "peach", null]]},
    {"name": "Frame4", "position": [1.6, 0.4], "layers": [[null, null, null]]}
  ]})",
  };
  return texts;
}

const std::vector<LevelTemplate>& BuiltInLevels::OnBordingLevel() {
  static const std::vector<LevelTemplate> levels = [] {
    std::vector<LevelTemplate> out;
    const auto& texts = OnBordingLevelTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
      auto r = LevelLoader::ParseText(texts[i], "onboarding_" + std::to_string(i + 1) + ".json");
      // A text that yields no level is left out and the later ones move up: if the second failed,
      // index 1 would hold the third.
      if (r.level) out.push_back(std::move(*r.level));
    }
    return out;
  }();
  return levels;
}

// The first call is the costly one, because Make deals, solves and plays through candidate boards
// for every level; a partial list is kept too and not retried.
const std::vector<LevelTemplate>& BuiltInLevels::DefaultLevelList() {
  // The same generator and seed as the served sequence, so these are exact copies of its first levels.
  static const std::vector<LevelTemplate> levels = [] {
    std::vector<LevelTemplate> out;
    for (int n = 1; n <= kDefaultLevelCount; ++n) {
      std::string error;
      auto level = LevelGenerator::Make(n, LevelGenerator::Options{}, &error);
      if (!level) {
        Debug::LogError("built-in level " + std::to_string(n) + ": " + error);
        // Stopping, not skipping, keeps element k equal to level k+1: a failure at level 7 leaves
        // levels 1 to 6.
        break;
      }
      out.push_back(std::move(level->level));
    }
    return out;
  }();
  return levels;
}

}  // namespace sw
