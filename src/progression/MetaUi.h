#pragma once
// The looks the meta game's panels share (rate-us prompt, magic tool chest, reward claim panel, video
// mania): a dimmed full-screen panel with a cream card, keyed labels in the player's language and
// wooden buttons. Each maker returns the object it made so the panel's controller can keep it.
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

struct MetaUi {
  static constexpr int kPanelOrder = 700;  // the panels' own layer
  // A full-screen panel (dimmed back, takes presses) with a card of the given size in its middle;
  // the card carries the popup animation (PanelAnimation). Returns the panel; *card the card.
  static GameObject* Panel(const std::string& name, Transform* canvas, Vector2 cardSize, GameObject** card);
  // A label showing the keyed text in the player's language, re-labelled when the language changes.
  static Text* Keyed(GameObject* go, const std::string& key, int size, Color color);
  // A label whose text the panel sets; only its font follows the language.
  static Text* Dynamic(GameObject* go, int size, Color color);
  // A button with a keyed caption; onClick runs on a press.
  static Button* KeyedButton(const std::string& name, Transform* parent, Vector2 at, Vector2 size,
                             const std::string& key, Color fill, std::function<void()> onClick);
  // A round close button in the card's top-right corner.
  static Button* CloseButton(const std::string& name, Transform* card, Vector2 cardSize,
                             std::function<void()> onClick);
  // A picture of a reward (emoji drawn at 128 px) under the given name ("coin", "magnet", ...).
  static SpritePtr RewardPicture(const std::string& name);
};

}  // namespace sw
