#pragma once
// The "HomeScreen" scene, built in code from its template values (assets/scenes/home.json).
//
// Objects by name (the headless driver presses and reads them): "HomeCanvas"; the home tab
// "HomeTab" with "LevelCaption" ("LvlText", "LvlTypeText", "RedBorder") and "PlayButton"; the header
// "LivesHeader" (with "CoinImg", "CoinText", "LivesImg") and "SettingsButton"; the packs tab
// "PacksTab" with the list "PacksScroll" / "PacksContent" and tiles "PackTile0".. (each with
// "Unlocked" and "Locked"); the footer "Footer" with "HomeTabButton", "PacksTabButton" and
// "FooterSelector"; "SettingsPanel" ("MusicToggle", "SoundToggle", "VibrationToggle",
// "LanguageButton", "LikeButton", "ShareButton", "PrivacyButton", "SettingsCloseButton");
// "LanguagePanel" ("Language0".."Language10" in selector order, "LanguageApplyButton",
// "LanguageCloseButton"); "EnterLevelPanel" ("Digit0".."Digit9", "DigitDelete", "LevelNumberText",
// "EnterLevelButton", "EnterLevelCloseButton"); "NewPackUnlockPanel" ("PackClaimButton");
// "RewardPanel" (hidden until the reward chest fills it).
#include <string>
#include <vector>

#include "platform/Math.h"

namespace sw {

struct HomePack {
  std::string packName;
  int unlockLevel = 1;
  std::string icon;                // UTF-8 emoji of the tile
  std::vector<std::string> goods;  // UTF-8 emoji of its goods, shown when the tile is pressed
};

struct HomeTemplate {
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  Vector3 PanelScale{1, 1, 1};
  std::string privacyPage = "legal/privacy.html";  // the shipped privacy page, in the asset folder
  std::vector<HomePack> packs;                     // in unlock order

  // The template file; a missing or bad file logs an error and keeps these defaults (no packs).
  static HomeTemplate Load(const std::string& path = DefaultPath());
  static std::string DefaultPath();  // scenes/home.json of the asset folder
};

class HomeScene {
 public:
  // Builds the scene's objects into the scene being created.
  static void Build(const HomeTemplate& values);
};

}  // namespace sw
