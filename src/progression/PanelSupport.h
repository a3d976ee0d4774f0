#pragma once
// What the result, pause and quit panels share: the click sound, analytics to both sinks, the level
// numbers they report, localized texts and leaving the level for the home screen.
#include <string>
#include <utility>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class GameManager;

struct PanelSupport {
  using Params = std::vector<std::pair<std::string, std::string>>;

  static void Sound(const std::string& name);             // "btnClick", "levelComplete", ...
  static void SoundOverlapping(const std::string& name);  // a copy that overlaps its repeats ("coin1")
  // An event to the analytics facade and to the product-analytics wrapper.
  static void LogBoth(const std::string& name, const Params& params);
  // The current level of the level manager (after a win already the next one).
  static int CurrentLevel();
  // The keyed text in the player's language (the key itself when the table has none).
  static std::string Localized(const std::string& key);
  // Gives a label the font and glyph forms of the player's language (its text stays the caller's).
  static void UseLanguageFont(Text* label);
  // k + "/5" and a bar of k fifths of fullWidth (whole-number fifths, as the bar's picture is cut).
  static void ShowWinStreak(Text* count, Image* fill, float fullWidth, int streak);
  // Ends the level's session (publisher session log) and fades to "HomeScreen"; without a level
  // controller the fade alone.
  static void LeaveToHome(GameManager* level);
};

}  // namespace sw
