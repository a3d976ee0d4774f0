#pragma once
// The looks and building blocks the game's panels share: the wooden card with its cream inner
// panel, the round and wide buttons, keyed labels in the player's language, the coin and lives rows
// and the win-streak bar. Pictures are drawn in code once and shared.
#include <initializer_list>
#include <string>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Render.h"

namespace sw {
class PanelAnimation;
}

namespace sw::PanelLooks {

inline constexpr Color kCream{1.f, 0.95f, 0.84f, 1};
inline constexpr Color kWood{0.86f, 0.62f, 0.38f, 1};
inline constexpr Color kWoodDark{0.47f, 0.28f, 0.14f, 1};
inline constexpr Color kInk{0.36f, 0.2f, 0.1f, 1};
inline constexpr Color kOrange{1.f, 0.63f, 0.2f, 1};
inline constexpr Color kOrangeDark{0.75f, 0.36f, 0.08f, 1};
inline constexpr Color kGreen{0.36f, 0.72f, 0.32f, 1};
inline constexpr Color kGreenDark{0.2f, 0.45f, 0.18f, 1};
inline constexpr Color kRed{0.86f, 0.22f, 0.16f, 1};
inline constexpr Color kRedDark{0.55f, 0.1f, 0.08f, 1};
inline constexpr Color kGold{1.f, 0.8f, 0.2f, 1};

// Emoji drawn by the colour emoji font (the coin is the game's own drawn coin).
inline constexpr const char* kCoin = "\xF0\x9F\xAA\x99";
inline constexpr const char* kVideo = "\xF0\x9F\x8E\xAC";
inline constexpr const char* kHeart = "\xE2\x9D\xA4\xEF\xB8\x8F";
inline constexpr const char* kHome = "\xF0\x9F\x8F\xA0";
inline constexpr const char* kClock = "\xE2\x8F\xB1\xEF\xB8\x8F";
inline constexpr const char* kShuffle = "\xF0\x9F\x94\x80";
inline constexpr const char* kMagnet = "\xF0\x9F\xA7\xB2";
inline constexpr const char* kWand = "\xF0\x9F\xAA\x84";
inline constexpr const char* kGift = "\xF0\x9F\x8E\x81";
inline constexpr const char* kEye = "\xF0\x9F\x91\x81\xEF\xB8\x8F";
inline constexpr const char* kLock = "\xF0\x9F\x94\x92";
inline constexpr const char* kCheck = "\xE2\x9C\x85";

SpritePtr CardPicture();
SpritePtr InnerPicture();
SpritePtr ButtonPicture(const char* name, Color fill, Color edge);
SpritePtr OrangeButton();
SpritePtr GreenButton();
SpritePtr RedButton();
SpritePtr GoldButton();
SpritePtr PillPicture();
SpritePtr BarBack();
SpritePtr BarFill();
SpritePtr TileSelected();
SpritePtr TileUnselected();
// The picture of one of the emoji above.
SpritePtr Emoji(const char* name, const char* utf8);

GameObject* Ui(const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
               Vector2 anchor = {0.5f, 0.5f});
Transform* T(GameObject* g);
// An image of the sprite (sliced when the sprite has borders); raycast: it takes presses.
Image* Pic(GameObject* go, SpritePtr s, Color c = Color::white(), bool raycast = false);
// The whole-screen shade behind a panel: it dims what is under it and takes every press.
void Dim(GameObject* go);
Text* Label(GameObject* go, const std::string& text, int size, Color color = Color::white(),
            Color outline = kWoodDark, int outlineWidth = 4);
// A label in the player's language: the keyed texts of the strings table, re-labelled on a change.
Text* Keyed(GameObject* go, const std::string& key, int size, Color color = Color::white(),
            Color outline = kWoodDark, int outlineWidth = 4);
// A label whose text the panel sets; it only takes the font of the player's language.
Text* Dynamic(GameObject* go, int size, Color color = Color::white(), Color outline = kWoodDark,
              int outlineWidth = 4);
Button* MakeButton(GameObject* go);
// A wide button: picture and a keyed caption.
Button* WideButton(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, SpritePtr look,
                   const std::string& key, int fontSize = 60);
Button* RoundIconButton(const std::string& name, Transform* parent, Vector2 pos, float size, SpritePtr look,
                        const char* emoji);
Button* CloseButton(const std::string& name, Transform* card, Vector2 cardSize);

struct Card {
  GameObject* root;  // stretched, dims what is under it, takes every press
  GameObject* card;  // the popping card (PanelAnimation, CanvasGroup)
  GameObject* inner;
  Text* title;
  PanelAnimation* animation = nullptr;  // the card's popup animation
};
// titleKey: a keyed title; empty for a title the panel sets. With parentOverride the card goes
// there without its own shade.
Card MakeCard(const std::string& name, Transform* canvas, Transform* parentOverride, Vector2 size,
              Vector3 panelScale, const std::string& titleKey = "", float innerTop = 150,
              float innerBottom = 40);
// Buttons the popup animation keeps disabled while the card pops in.
void Clickable(GameObject* card, std::initializer_list<Button*> buttons);
// Icon + amount row (coins, lives).
Text* IconAmount(const std::string& name, Transform* parent, Vector2 pos, const char* emoji, int size,
                 float width, GameObject** iconOut = nullptr);

// The win-streak bar: back, fill (its width shows k fifths), count, chest.
struct StreakBar {
  GameObject* root;
  Image* fill;
  Text* count;
  float width;
};
StreakBar MakeStreakBar(const std::string& name, Transform* parent, Vector2 pos, float width);

}  // namespace sw::PanelLooks
