/*
 * Builds the pieces the panels share, from single pictures up to whole cards. The picture
 * functions draw rounded rectangles with sliced borders; Pic puts a sprite on an object, Label and
 * the two localized forms built on it put text there, and MakeButton makes the object pressable.
 * The larger builders (buttons, card, icon row, streak bar) combine these and return the parts a
 * panel has to change later. Within a builder the picture goes on before MakeButton, which looks
 * for an Image to switch its presses on.
 */
#include "progression/PanelLooks.h"

#include "board/DefaultItemPack.h"
#include "play/PanelAnimation.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw::PanelLooks {

SpritePtr CardPicture() {
  // Drawn on the first call and then shared by every card. The border of 46 on each side leaves
  // 128 - 92 = 36 units in the middle to stretch, so the rounded corners keep their shape at any
  // card size.
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("panelCard", 128, 128, 40, kWood, kWoodDark, 7, true), 46);
  return s;
}
SpritePtr InnerPicture() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("panelInner", 128, 128, 30, kCream, {0.8f, 0.62f, 0.4f, 1}, 4), 34);
  return s;
}
SpritePtr ButtonPicture(const char* name, Color fill, Color edge) {
  // Draws a new picture on each call; the coloured buttons below keep their result in a static so
  // that each colour is drawn once.
  return SlicedBorders(Sprite::RoundedRect(name, 128, 128, 44, fill, edge, 7, true), 46);
}
SpritePtr OrangeButton() {
  static SpritePtr s = ButtonPicture("panelOrange", kOrange, kOrangeDark);
  return s;
}
SpritePtr GreenButton() {
  static SpritePtr s = ButtonPicture("panelGreen", kGreen, kGreenDark);
  return s;
}
SpritePtr RedButton() {
  static SpritePtr s = ButtonPicture("panelRed", kRed, kRedDark);
  return s;
}
SpritePtr GoldButton() {
  static SpritePtr s = ButtonPicture("panelGold", kGold, kOrangeDark);
  return s;
}
SpritePtr PillPicture() {
  // The border nearly fills the height: 80 - 2 * 38 leaves a strip of 4 units to stretch, so the
  // ends stay round.
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("panelPill", 128, 80, 38, {0.45f, 0.27f, 0.13f, 0.95f}, kWoodDark, 4), 38);
  return s;
}
SpritePtr BarBack() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("panelBarBack", 128, 48, 22, {0.55f, 0.36f, 0.2f, 1}), 23);
  return s;
}
SpritePtr BarFill() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("panelBarFill", 128, 40, 18, {0.98f, 0.55f, 0.12f, 1}), 19);
  return s;
}
SpritePtr TileSelected() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("tileSelected", 128, 128, 30, {1, 0.97f, 0.8f, 1}, kGreen, 10), 36);
  return s;
}
SpritePtr TileUnselected() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("tileUnselected", 128, 128, 30, {1, 0.97f, 0.9f, 1}, {0.8f, 0.62f, 0.4f, 1}, 5),
      36);
  return s;
}

// The emoji font's coin reads as a bank building at these sizes: coins are the game's drawn gold coin.
SpritePtr Emoji(const char* name, const char* utf8) {
  // Compares the pointer, not the characters: pass kCoin itself, because the same bytes held in
  // another string go to the emoji font.
  if (utf8 == kCoin) return DefaultItemPack::Get("coin");
  return Sprite::Emoji(name, utf8, 128);
}

// ---------------------------------------------------------------- building blocks

GameObject* Ui(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, Vector2 anchor) {
  return CreateUiObject(name, parent, pos, size, anchor);
}
Transform* T(GameObject* g) { return &g->transform(); }

Image* Pic(GameObject* go, SpritePtr s, Color c, bool raycast) {
  auto* im = go->AddComponent<Image>();
  im->sprite = std::move(s);
  im->color = c;
  // The left border alone decides the type. A null sprite or one without borders becomes Simple
  // and keeps its proportions, while a sliced one may stretch to any rectangle.
  im->type = im->sprite && im->sprite->borderLeft > 0 ? ImageType::Sliced : ImageType::Simple;
  im->preserveAspect = im->type == ImageType::Simple;
  im->raycastTarget = raycast;
  return im;
}

// The whole-screen shade behind a panel: it dims the board and takes every press.
void Dim(GameObject* go) {
  Image* im = Pic(go, Sprite::White(), {0.12f, 0.06f, 0.02f, 0.62f}, true);
  // Pic keeps the proportions of a picture without borders, but the shade has to cover the whole
  // rectangle whatever the shape of the screen.
  im->preserveAspect = false;
}

Text* Label(GameObject* go, const std::string& text, int size, Color color, Color outline, int outlineWidth) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->outlineColor = outline;
  // A fully transparent outline gets width 0, so a caller turns the outline off by its colour
  // alone, as MakeStreakBar does with Color::clear().
  t->outlineWidth = outline.a > 0 ? outlineWidth : 0;
  t->bestFit = true;
  // Text must not catch presses, or a caption would take those meant for the button under it.
  t->raycastTarget = false;
  return t;
}

// A label in the player's language: the keyed texts of the strings table, re-labelled on a change.
Text* Keyed(GameObject* go, const std::string& key, int size, Color color, Color outline, int outlineWidth) {
  // The key is the first text, so it stays on screen when there is no localization manager or the
  // table lacks the key.
  Text* t = Label(go, key, size, color, outline, outlineWidth);
  auto* view = go->AddComponent<LocalizedTextView>();
  view->Updater = t;
  if (LocalizationManager* l = LocalizationManager::instance.get()) {
    // Searched from the back: when a key occurs more than once, the last entry wins.
    for (auto it = l->preLocalizeds.rbegin(); it != l->preLocalizeds.rend(); ++it)
      if (it->key == key) {
        view->SetTexts(*it);
        t->text = it->English;
        break;
      }
  }
  return t;
}

// A label whose text the panel sets; it only takes the font of the player's language.
Text* Dynamic(GameObject* go, int size, Color color, Color outline, int outlineWidth) {
  // Starts empty, so nothing shows until the panel writes the text.
  Text* t = Label(go, "", size, color, outline, outlineWidth);
  auto* view = go->AddComponent<LocalizedTextView>();
  view->Updater = t;
  view->CopyOnlyFont = true;
  return t;
}

Button* MakeButton(GameObject* go) {
  auto* b = go->AddComponent<Button>();
  b->colors.pressedColor = {0.85f, 0.75f, 0.65f, 1};
  b->pressedScale = 0.93f;
  // Pic leaves presses off by default, so they are switched on here. This works only if the Image
  // is already on the object: call Pic first, then MakeButton.
  if (auto* img = go->GetComponent<Image>()) img->raycastTarget = true;
  return b;
}

// A wide button: picture, optional icon on the left and a keyed or plain caption.
Button* WideButton(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, SpritePtr look,
                   const std::string& key, int fontSize) {
  auto* go = Ui(name, parent, pos, size);
  Pic(go, std::move(look));
  // The caption box is smaller than the button and raised 4 units: on a 480 by 140 button it is
  // 440 by 120, which keeps long translations off the edge.
  auto* caption = Ui("Text", T(go), {0, 4}, {size.x - 40, size.y - 20});
  Keyed(caption, key, fontSize, Color::white(), kWoodDark, 4);
  return MakeButton(go);
}

Button* RoundIconButton(const std::string& name, Transform* parent, Vector2 pos, float size, SpritePtr look,
                        const char* emoji) {
  auto* go = Ui(name, parent, pos, {size, size});
  Pic(go, std::move(look));
  Pic(Ui("Icon", T(go), {0, 0}, {size * 0.62f, size * 0.62f}), Emoji(name.c_str(), emoji));
  return MakeButton(go);
}

Button* CloseButton(const std::string& name, Transform* card, Vector2 cardSize) {
  // The centre lies 40 units in from the card's top right corner and the button reaches 60 from
  // its centre, so it overhangs the card by 20 on both sides.
  auto* go = Ui(name, card, {cardSize.x / 2 - 40, cardSize.y / 2 - 40}, {120, 120});
  Pic(go, Sprite::Circle("panelClose", 120, kRed));
  // One letter needs no fitting, so it keeps its fixed size of 64.
  Label(Ui("X", T(go), {0, 2}, {120, 120}), "X", 64, Color::white(), kRedDark, 4)->bestFit = false;
  return MakeButton(go);
}

// titleKey: a keyed title; empty for a title the panel sets.
Card MakeCard(const std::string& name, Transform* canvas, Transform* parentOverride, Vector2 size,
              Vector3 panelScale, const std::string& titleKey, float innerTop, float innerBottom) {
  Card c{};
  Transform* parent = parentOverride ? parentOverride : canvas;
  if (parentOverride) {
    c.root = Ui(name, parent, {0, 0}, {0, 0});
    // The zero size given to Ui is only a start value; Stretch makes the root fill its parent.
    c.root->GetComponent<RectTransform>()->Stretch();
  } else {
    c.root = Ui(name, parent, {0, 0}, {0, 0});
    c.root->GetComponent<RectTransform>()->Stretch();
    Dim(c.root);
  }
  c.card = Ui("Panel", T(c.root), {0, -40}, size);
  // The card takes presses itself, which matters most under parentOverride, where no shade lies
  // behind it to stop them.
  Pic(c.card, CardPicture(), Color::white(), true);
  c.card->AddComponent<CanvasGroup>();
  // Clickable looks for this animation on the card, so it can only be called with the card object
  // and not with the root.
  auto* anim = c.card->AddComponent<PanelAnimation>();
  anim->PanelScale = panelScale;
  c.animation = anim;
  // The inner panel fills what the two margins leave, shifted by half their difference. For height
  // 820 with margins 150 and 40 it is 630 high and centred at -55, so it runs from 260 (150 below
  // the card's top at 410) to -370 (40 above its bottom at -410).
  float innerH = size.y - innerTop - innerBottom;
  c.inner = Ui("Inner", T(c.card), {0, (innerBottom - innerTop) / 2}, {size.x - 70, innerH});
  Pic(c.inner, InnerPicture());
  auto* title = Ui("Title", T(c.card), {0, size.y / 2 - 78}, {size.x - 220, 120});
  c.title = titleKey.empty() ? Dynamic(title, 76, kCream, kWoodDark, 6)
                             : Keyed(title, titleKey, 76, kCream, kWoodDark, 6);
  return c;
}

void Clickable(GameObject* card, std::initializer_list<Button*> buttons) {
  // The card must carry a PanelAnimation, as MakeCard's card does; the pointer is used without a
  // check. Null buttons are skipped, so optional ones can be passed as they are.
  auto* anim = card->GetComponent<PanelAnimation>();
  for (Button* b : buttons)
    if (b) anim->clickable.push_back(b);
}

// Icon + text row (coins, lives).
Text* IconAmount(const std::string& name, Transform* parent, Vector2 pos, const char* emoji, int size,
                 float width, GameObject** iconOut) {
  auto* row = Ui(name, parent, pos, {width, size * 1.6f});
  // Icon and text share the row without touching. For width 300 and size 50 the icon spans -145 to
  // -75, and the text box spans -70 to 150, the row's right end.
  auto* icon = Ui("Icon", T(row), {-width / 2 + size * 0.8f, 0}, {size * 1.4f, size * 1.4f});
  Pic(icon, Emoji(name.c_str(), emoji));
  if (iconOut) *iconOut = icon;
  auto* text = Ui("Amount", T(row), {size * 0.8f, 0}, {width - size * 1.6f, size * 1.5f});
  // The zero is a placeholder; the caller keeps the returned Text and writes the amount into it.
  Text* t = Label(text, "0", size, Color::white(), kWoodDark, 5);
  t->alignment = TextAnchor::MiddleLeft;
  return t;
}

StreakBar MakeStreakBar(const std::string& name, Transform* parent, Vector2 pos, float width) {
  StreakBar s{};
  s.width = width;
  s.root = Ui(name, parent, pos, {width + 200, 150});
  auto* label = Ui("Label", T(s.root), {-60, 45}, {width, 60});
  Keyed(label, "win_streak", 44, kInk, Color::clear());
  auto* back = Ui("Bar", T(s.root), {-60, -25}, {width, 56});
  Pic(back, BarBack());
  // Anchor and pivot both sit at the left middle, so a growing width extends the fill to the right
  // only. It starts with no width, 8 units inside the back.
  auto* fill = Ui("Fill", T(back), {8, 0}, {0, 40}, {0, 0.5f});
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  s.fill = Pic(fill, BarFill());
  auto* count = Ui("Count", T(back), {0, 0}, {width, 56});
  s.count = Label(count, "0/5", 40, Color::white(), kWoodDark, 4);
  // The chest stands past the end of the bar: for width 500 the bar ends at 190 and the chest
  // begins at 225.
  Pic(Ui("Chest", T(s.root), {width / 2 + 40, -10}, {130, 130}), Emoji("chest", kGift));
  // The length of a full fill, 8 units less than the back at each end. This is the value to pass
  // to PanelSupport::ShowWinStreak as fullWidth: a bar of 500 gives 484, and a streak of 3 then
  // fills 290.4.
  s.width = width - 16;
  return s;
}

}  // namespace sw::PanelLooks
