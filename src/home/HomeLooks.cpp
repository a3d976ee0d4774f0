#include "home/HomeLooks.h"

#include "board/DefaultItemPack.h"
#include "play/PanelAnimation.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw::home_looks {

namespace {
SpritePtr Rounded(const char* name, int w, int h, int r, Color fill, Color edge, int edgeWidth, bool gradient,
                  int border) {
  return SlicedBorders(Sprite::RoundedRect(name, w, h, r, fill, edge, edgeWidth, gradient), border);
}
}  // namespace

SpritePtr Wallpaper() {
  static SpritePtr s =
      Sprite::RoundedRect("homeWall", 16, 256, 0, {1.f, 0.91f, 0.76f, 1}, Color::clear(), 0, true);
  return s;
}
SpritePtr ShelfPicture() {
  static SpritePtr s = Rounded("homeShelf", 128, 96, 18, {0.78f, 0.53f, 0.3f, 1}, kWoodDark, 6, true, 26);
  return s;
}
SpritePtr CaptionPicture() {
  static SpritePtr s =
      Rounded("homeCaption", 128, 96, 40, {0.45f, 0.27f, 0.13f, 0.95f}, kWoodDark, 5, false, 42);
  return s;
}
SpritePtr RedBorderPicture() {
  static SpritePtr s = Rounded("homeRedBorder", 160, 120, 50, Color::clear(), kRed, 14, false, 55);
  return s;
}
SpritePtr CardPicture() {
  static SpritePtr s = Rounded("homeCard", 128, 128, 40, kWood, kWoodDark, 7, true, 46);
  return s;
}
SpritePtr InnerPicture() {
  static SpritePtr s = Rounded("homeInner", 128, 128, 30, kCream, {0.8f, 0.62f, 0.4f, 1}, 4, false, 34);
  return s;
}
SpritePtr PillPicture() {
  static SpritePtr s =
      Rounded("homePill", 128, 80, 38, {0.45f, 0.27f, 0.13f, 0.95f}, kWoodDark, 4, false, 38);
  return s;
}
SpritePtr GreenButton() {
  static SpritePtr s = Rounded("homeGreen", 128, 128, 44, kGreen, kGreenDark, 7, true, 46);
  return s;
}
SpritePtr OrangeButton() {
  static SpritePtr s = Rounded("homeOrange", 128, 128, 44, kOrange, kOrangeDark, 7, true, 46);
  return s;
}
SpritePtr RoundButtonPicture() {
  static SpritePtr s = Rounded("homeRound", 128, 128, 60, kOrange, kOrangeDark, 7, true, 62);
  return s;
}
SpritePtr TilePicture() {
  static SpritePtr s =
      Rounded("homeTile", 128, 128, 30, {1, 0.97f, 0.9f, 1}, {0.8f, 0.62f, 0.4f, 1}, 5, false, 36);
  return s;
}
SpritePtr LockedTilePicture() {
  static SpritePtr s =
      Rounded("homeTileLocked", 128, 128, 30, {0.62f, 0.6f, 0.58f, 1}, {0.4f, 0.38f, 0.36f, 1}, 5, false, 36);
  return s;
}
SpritePtr SelectedTilePicture() {
  static SpritePtr s = Rounded("homeTileSelected", 128, 128, 30, Color::clear(), kGreen, 10, false, 36);
  return s;
}
SpritePtr FooterPicture() {
  static SpritePtr s = Rounded("homeFooter", 128, 128, 34, {0.86f, 0.62f, 0.38f, 1}, kWoodDark, 6, true, 40);
  return s;
}
SpritePtr SelectorPicture() {
  static SpritePtr s = Rounded("homeSelector", 128, 96, 36, {1.f, 0.8f, 0.45f, 1}, kOrangeDark, 5, true, 40);
  return s;
}
SpritePtr SwitchOn() {
  static SpritePtr s = Rounded("homeSwitchOn", 96, 64, 30, kGreen, kGreenDark, 4, false, 31);
  return s;
}
SpritePtr SwitchOff() {
  static SpritePtr s =
      Rounded("homeSwitchOff", 96, 64, 30, {0.62f, 0.6f, 0.58f, 1}, {0.4f, 0.38f, 0.36f, 1}, 4, false, 31);
  return s;
}

SpritePtr Emoji(const std::string& name, const std::string& utf8) {
  if (utf8 == "\xF0\x9F\xAA\x99") return DefaultItemPack::Get("coin");
  return Sprite::Emoji(name, utf8, 128);
}

GameObject* Ui(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, Vector2 anchor) {
  return CreateUiObject(name, parent, pos, size, anchor);
}

GameObject* Stretched(const std::string& name, Transform* parent) {
  auto* go = Ui(name, parent, {0, 0}, {0, 0});
  go->GetComponent<RectTransform>()->Stretch();
  return go;
}

Image* Pic(GameObject* go, SpritePtr s, Color c, bool raycast) {
  auto* im = go->AddComponent<Image>();
  im->sprite = std::move(s);
  im->color = c;
  im->type = im->sprite && im->sprite->borderLeft > 0 ? ImageType::Sliced : ImageType::Simple;
  im->preserveAspect = im->type == ImageType::Simple;
  im->raycastTarget = raycast;
  return im;
}

void Dim(GameObject* go) {
  Image* im = Pic(go, Sprite::White(), {0.12f, 0.06f, 0.02f, 0.62f}, true);
  im->preserveAspect = false;
}

Text* Label(GameObject* go, const std::string& text, int size, Color color, Color outline, int outlineWidth) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->outlineColor = outline;
  t->outlineWidth = outline.a > 0 ? outlineWidth : 0;
  t->bestFit = true;
  t->raycastTarget = false;
  return t;
}

Text* Keyed(GameObject* go, const std::string& key, int size, Color color, Color outline, int outlineWidth) {
  Text* t = Label(go, key, size, color, outline, outlineWidth);
  auto* view = go->AddComponent<LocalizedTextView>();
  view->Updater = t;
  if (LocalizationManager* l = LocalizationManager::instance.get()) {
    for (auto it = l->preLocalizeds.rbegin(); it != l->preLocalizeds.rend(); ++it)
      if (it->key == key) {
        view->SetTexts(*it);
        t->text = it->English;
        break;
      }
  }
  return t;
}

Text* Dynamic(GameObject* go, int size, Color color, Color outline, int outlineWidth) {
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
  if (auto* img = go->GetComponent<Image>()) img->raycastTarget = true;
  return b;
}

Button* WideButton(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, SpritePtr look,
                   const std::string& key, int fontSize) {
  auto* go = Ui(name, parent, pos, size);
  Pic(go, std::move(look));
  Keyed(Ui("Text", T(go), {0, 4}, {size.x - 40, size.y - 20}), key, fontSize, Color::white(), kWoodDark, 4);
  return MakeButton(go);
}

Button* CloseButton(const std::string& name, Transform* card, Vector2 cardSize) {
  auto* go = Ui(name, card, {cardSize.x / 2 - 40, cardSize.y / 2 - 40}, {120, 120});
  Pic(go, Sprite::Circle("homeClose", 120, kRed));
  Label(Ui("X", T(go), {0, 2}, {120, 120}), "X", 64, Color::white(), kRedDark, 4)->bestFit = false;
  return MakeButton(go);
}

Card MakeCard(const std::string& name, Transform* canvas, Vector2 size, Vector3 panelScale,
              const std::string& titleKey) {
  Card c{};
  c.root = Stretched(name, canvas);
  Dim(c.root);
  c.card = Ui("Panel", T(c.root), {0, -40}, size);
  Pic(c.card, CardPicture(), Color::white(), true);
  c.card->AddComponent<CanvasGroup>();
  c.card->AddComponent<PanelAnimation>()->PanelScale = panelScale;
  const float top = 150, bottom = 40;
  c.inner = Ui("Inner", T(c.card), {0, (bottom - top) / 2}, {size.x - 70, size.y - top - bottom});
  Pic(c.inner, InnerPicture());
  c.title = Keyed(Ui("Title", T(c.card), {0, size.y / 2 - 78}, {size.x - 220, 120}), titleKey, 76, kCream,
                  kWoodDark, 6);
  return c;
}

void Clickable(GameObject* card, std::initializer_list<Button*> buttons) {
  auto* anim = card->GetComponent<PanelAnimation>();
  for (Button* b : buttons)
    if (b && anim) anim->clickable.push_back(b);
}

}  // namespace sw::home_looks
