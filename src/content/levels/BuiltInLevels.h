#pragma once
// Levels the game carries itself: the three onboarding levels and copies of the first 20 levels of
// the sequence, used when the backend has no level to give.
#include <string>
#include <vector>

#include "board/LevelLoader.h"

namespace sw {

class BuiltInLevels {
 public:
  static constexpr int kDefaultLevelCount = 20;
  // The onboarding level documents, in play order. Each teaches the first move: the item in slot 1
  // (slot 2 in the third) of the first frame completes a match in the free slot 1 of the second frame.
  static const std::vector<std::string>& OnBordingLevelTexts();
  // The onboarding levels, loaded.
  static const std::vector<LevelTemplate>& OnBordingLevel();
  // Levels 1..20 of the standard sequence as the generator writes them (element k holds level k+1),
  // carried as text (BuiltInLevelTexts.inc, written by `shelfwise-levelgen builtin`) so that the
  // game's first frame does not make and measure them.
  static const std::vector<std::string>& DefaultLevelTexts();
  // Those levels, loaded on first use, or taken from PrepareDefaultLevelList's worker (waiting for it
  // if it is not done).
  static const std::vector<LevelTemplate>& DefaultLevelList();
  // Starts loading that list on a worker thread (once), so that its first use does not wait for it.
  static void PrepareDefaultLevelList();
  // The file BuiltInLevelTexts.inc for these documents.
  static std::string TextsFile(const std::vector<std::string>& documents);
};

}  // namespace sw
