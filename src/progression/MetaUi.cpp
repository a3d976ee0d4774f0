/*
 * Builds the widgets the reward panels are put together from: a dimmed layer with a card, labels,
 * buttons and reward pictures. Panel comes first and returns hidden, so the caller can hang its
 * labels and buttons on the card before showing it. Captions that follow the language go through
 * Keyed, which KeyedButton uses as well. The only state kept here is the two card pictures, drawn
 * once and shared by the panels.
 */
#include "progression/MetaUi.h"

#include "board/DefaultItemPack.h"
#include "board/Palette.h"
#include "play/PanelAnimation.h"
#include "progression/PanelLooks.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw {

namespace {
using PanelLooks::Pic;
constexpr Color kWoodDark{0.47f, 0.28f, 0.14f, 1};

SpritePtr CardPicture() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("metaCard", 128, 128, 40, Palette::kPanelWood, kWoodDark, 7, true), 46);
  return s;
}
SpritePtr InnerPicture() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("metaInner", 128, 128, 30, Palette::kCream, {0.8f, 0.62f, 0.4f, 1}, 4), 34);
  return s;
}
// Scales the colour channels only and forces full opacity: 0.5 becomes 0.31. KeyedButton uses it
// to get a button's edge from its fill.
Color Darker(Color c) { return {c.r * 0.62f, c.g * 0.62f, c.b * 0.62f, 1}; }
}  // namespace

GameObject* MetaUi::Panel(const std::string& name, Transform* canvas, Vector2 cardSize, GameObject** card) {
  auto* panel = CreateUiObject(name, canvas, {0, 0}, {1080, 1920});
  panel->GetComponent<RectTransform>()->Stretch();
  // Its own layer over the screen it opens on (tiles, header), under the claim panel and the toast.
  auto* layer = panel->AddComponent<Canvas>();
  layer->overrideSorting = true;
  layer->sortingOrder = kPanelOrder;
  Image* dim = Pic(panel, Sprite::White(), {0.12f, 0.06f, 0.02f, 0.62f}, true);
  // The plain white sprite must fill whatever shape the screen has, so it may not keep its own
  // proportions.
  dim->preserveAspect = false;
  auto* c = CreateUiObject("Card", &panel->transform(), {0, 0}, cardSize);
  Pic(c, CardPicture(), Color::white(), true);
  // The cream area sits low to leave a title strip. For a 900 x 1000 card it is 840 x 810 and
  // centred 50 below the middle, which leaves 145 at the top, 45 at the bottom and 30 at each
  // side.
  auto* inner = CreateUiObject("Inner", &c->transform(), {0, -50}, {cardSize.x - 60, cardSize.y - 190});
  Pic(inner, InnerPicture());
  c->AddComponent<PanelAnimation>();
  if (card) *card = c;
  // Hidden only after everything is attached; the caller activates the panel when it wants it
  // seen.
  panel->SetActive(false);
  return panel;
}

Text* MetaUi::Dynamic(GameObject* go, int size, Color color) {
  // Ink-coloured labels get an edge width of 0, other colours a dark wood edge of 4.
  Text* t =
      AddUiText(go, "", size, color, TextAnchor::MiddleCenter, kWoodDark, color == Palette::kInk ? 0 : 4);
  t->bestFit = true;
  auto* view = go->AddComponent<LocalizedTextView>();
  view->Updater = t;
  view->CopyOnlyFont = true;
  return t;
}

Text* MetaUi::Keyed(GameObject* go, const std::string& key, int size, Color color) {
  Text* t =
      AddUiText(go, key, size, color, TextAnchor::MiddleCenter, kWoodDark, color == Palette::kInk ? 0 : 4);
  t->bestFit = true;
  auto* view = go->AddComponent<LocalizedTextView>();
  view->Updater = t;
  // Searched from the back, so the last of several entries with the same key wins. With no manager
  // or no matching entry the label goes on showing the key itself.
  if (LocalizationManager* l = LocalizationManager::instance.get())
    for (auto it = l->preLocalizeds.rbegin(); it != l->preLocalizeds.rend(); ++it)
      if (it->key == key) {
        view->SetTexts(*it);
        t->text = it->English;
        break;
      }
  return t;
}

Button* MetaUi::KeyedButton(const std::string& name, Transform* parent, Vector2 at, Vector2 size,
                            const std::string& key, Color fill, std::function<void()> onClick) {
  auto* go = CreateUiObject(name, parent, at, size);
  Pic(go, SlicedBorders(Sprite::RoundedRect(name + "Pic", 128, 128, 44, fill, Darker(fill), 7, true), 46),
      Color::white(), true);
  auto* label = CreateUiObject("Text", &go->transform(), {0, 2}, {size.x - 30, size.y - 20});
  Keyed(label, key, 52, Color::white());
  auto* b = go->AddComponent<Button>();
  if (onClick) b->AddListener(std::move(onClick));
  return b;
}

Button* MetaUi::CloseButton(const std::string& name, Transform* card, Vector2 cardSize,
                            std::function<void()> onClick) {
  // The centre lies 40 inside the corner and the button is 110 wide, so it sticks out 15 past both
  // card edges. On a 900 x 1000 card the centre is at (410, 460).
  auto* go = CreateUiObject(name, card, {cardSize.x / 2 - 40, cardSize.y / 2 - 40}, {110, 110});
  Pic(go, Sprite::Circle("metaClose", 110, {0.86f, 0.22f, 0.16f, 1}), Color::white(), true);
  auto* x = CreateUiObject("X", &go->transform(), {0, 2}, {110, 110});
  AddUiText(x, "X", 60, Color::white(), TextAnchor::MiddleCenter, {0.55f, 0.1f, 0.08f, 1}, 3);
  auto* b = go->AddComponent<Button>();
  if (onClick) b->AddListener(std::move(onClick));
  return b;
}

SpritePtr MetaUi::RewardPicture(const std::string& name) {
  if (name == "coin") return DefaultItemPack::Get("coin");
  struct Pic {
    const char* name;
    const char* utf8;
  } static constexpr kPics[] = {
      {"lives", "\xE2\x9D\xA4\xEF\xB8\x8F"},   {"infiniteLife", "\xE2\x99\xBE\xEF\xB8\x8F"},
      {"magnet", "\xF0\x9F\xA7\xB2"},          {"shuffle", "\xF0\x9F\x94\x80"},
      {"freeze", "\xE2\x9D\x84\xEF\xB8\x8F"},  {"timeFreeze", "\xE2\x9D\x84\xEF\xB8\x8F"},
      {"addTime", "\xE2\x8F\xB1\xEF\xB8\x8F"}, {"magic", "\xF0\x9F\xAA\x84"},
      {"chest", "\xF0\x9F\x8E\x81"},           {"star", "\xE2\xAD\x90"},
  };
  for (const Pic& p : kPics)
    if (name == p.name) {
      SpritePtr s = Sprite::Emoji(name, p.utf8, 128);
      if (s) s->name = name;  // a slot's kind is known by its picture's name
      return s;
    }
  // An unknown name gives no picture, so callers have to allow for null.
  return nullptr;
}

}  // namespace sw
