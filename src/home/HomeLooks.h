#pragma once
// The home scene's pictures and UI building blocks (cards, buttons, keyed labels), drawn in code in
// the same wood-and-cream style as the level's panels.
#include <initializer_list>
#include <string>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Render.h"

namespace sw::home_looks {

inline constexpr Color kBackdrop{0.98f, 0.88f, 0.72f, 1};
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
inline constexpr Color kRedInk{0.8f, 0.1f, 0.08f, 1};
inline constexpr Color kGold{1.f, 0.8f, 0.2f, 1};

SpritePtr Wallpaper();
SpritePtr ShelfPicture();
SpritePtr CaptionPicture();
SpritePtr RedBorderPicture();
SpritePtr CardPicture();
SpritePtr InnerPicture();
SpritePtr PillPicture();
SpritePtr GreenButton();
SpritePtr OrangeButton();
SpritePtr RoundButtonPicture();
SpritePtr TilePicture();
SpritePtr LockedTilePicture();
SpritePtr SelectedTilePicture();
SpritePtr FooterPicture();
SpritePtr SelectorPicture();
SpritePtr SwitchOn();
SpritePtr SwitchOff();
// A colour emoji; the coin is the game's drawn gold coin.
SpritePtr Emoji(const std::string& name, const std::string& utf8);

GameObject* Ui(const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
               Vector2 anchor = {0.5f, 0.5f});
inline Transform* T(GameObject* g) { return &g->transform(); }
GameObject* Stretched(const std::string& name, Transform* parent);
Image* Pic(GameObject* go, SpritePtr s, Color c = Color::white(), bool raycast = false);
// The whole-screen shade behind a panel: it dims the screen and takes every press.
void Dim(GameObject* go);
Text* Label(GameObject* go, const std::string& text, int size, Color color = Color::white(),
            Color outline = kWoodDark, int outlineWidth = 4);
// A label in the player's language: the keyed texts of the strings table, re-labelled on a change.
Text* Keyed(GameObject* go, const std::string& key, int size, Color color = Color::white(),
            Color outline = kWoodDark, int outlineWidth = 4);
// A label whose text the code sets; it only takes the font of the player's language.
Text* Dynamic(GameObject* go, int size, Color color = Color::white(), Color outline = kWoodDark,
              int outlineWidth = 4);
Button* MakeButton(GameObject* go);
Button* WideButton(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, SpritePtr look,
                   const std::string& key, int fontSize = 60);
Button* CloseButton(const std::string& name, Transform* card, Vector2 cardSize);

struct Card {
  GameObject* root;   // stretched, dims the screen, takes every press
  GameObject* card;   // the popping card (PanelAnimation, CanvasGroup)
  GameObject* inner;  // the cream inside
  Text* title;
};
Card MakeCard(const std::string& name, Transform* canvas, Vector2 size, Vector3 panelScale,
              const std::string& titleKey);
void Clickable(GameObject* card, std::initializer_list<Button*> buttons);

}  // namespace sw::home_looks
