/*
 * Draws the home scene's pictures in code and hands the same sprite to each caller. Each picture
 * function keeps its result in a function-local static made on the first call, so sizes and
 * colours are fixed from then on. The framed pictures go through Rounded, which draws a small
 * rounded rectangle and gives it borders for stretching to the size of the object that shows it.
 */
#include "home/HomeLooks.h"

namespace sw::home_looks {

namespace {
// The border has to cover the corner radius and stay under half the shorter side, so that the
// corners keep their shape and a middle band is left to stretch. The shelf, 128 by 96 with radius
// 18 and border 26, leaves 76 by 44.
SpritePtr Rounded(const char* name, int w, int h, int r, Color fill, Color edge, int edgeWidth, bool gradient,
                  int border) {
  return SlicedBorders(Sprite::RoundedRect(name, w, h, r, fill, edge, edgeWidth, gradient), border);
}
}  // namespace

SpritePtr Wallpaper() {
  // Radius and edge width are 0, so this strip has no corners to protect and needs no borders.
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
  // Matched by the emoji text and not by the name, so a coin looks the same whatever name is
  // passed.
  if (utf8 == PanelLooks::kCoin) return PanelLooks::Emoji(name.c_str(), PanelLooks::kCoin);
  return Sprite::Emoji(name, utf8, 128);
}

GameObject* Stretched(const std::string& name, Transform* parent) {
  auto* go = Ui(name, parent, {0, 0}, {0, 0});
  go->GetComponent<RectTransform>()->Stretch();
  return go;
}

}  // namespace sw::home_looks
