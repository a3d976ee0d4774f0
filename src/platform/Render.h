#pragma once
// Drawing: sprites, masks, text, images with fill, canvas groups, buttons, the camera and the
// screen-space canvas. Everything is drawn once per update from one list sorted by sorting layer,
// then order, then creation; screen UI is drawn over the world, canvas by canvas (by sorting order),
// each in hierarchy order.
//
// World units: a sprite is pixels / pixelsPerUnit (100) wide. The camera is orthographic:
// orthographicSize is half the visible world height. Canvas units: the reference resolution
// (1080x1920), scaled to the screen by matchWidthOrHeight (0 = fit width, 1 = fit height).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

struct Texture;  // pixels, uploaded to the renderer on first use

class Sprite {
 public:
  std::string name;
  std::shared_ptr<Texture> texture;
  int x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle in its texture, in pixels
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;  // for sliced drawing

  Vector2 size() const { return {w / pixelsPerUnit, h / pixelsPerUnit}; }  // world units
  // Alpha (0..1) of the pixel at u, v in 0..1 from the bottom-left; for masks.
  float AlphaAt(float u, float v) const;

  // A PNG (or any SDL_image format) file; null with a logged error when it cannot be read.
  static std::shared_ptr<Sprite> Load(const std::string& path, const std::string& name = "");
  // An encoded picture (PNG or any SDL_image format) held in memory; null with a logged error when it
  // cannot be decoded.
  static std::shared_ptr<Sprite> FromEncoded(const std::string& name, const std::vector<uint8_t>& bytes);
  // RGBA8 pixels, rows top first.
  static std::shared_ptr<Sprite> FromPixels(const std::string& name, int w, int h,
                                            std::vector<uint32_t> rgba);
  // One colour emoji (UTF-8) rendered from the emoji font at about px pixels.
  static std::shared_ptr<Sprite> Emoji(const std::string& name, const std::string& utf8, int px = 128);
  // Soft shapes drawn in code (UI panels, buttons, shelves).
  static std::shared_ptr<Sprite> RoundedRect(const std::string& name, int w, int h, int radius, Color fill,
                                             Color outline = Color::clear(), int outlineWidth = 0,
                                             bool verticalGradient = false);
  static std::shared_ptr<Sprite> Circle(const std::string& name, int diameter, Color fill);
  static std::shared_ptr<Sprite> White();  // 4x4 white square
  // Saves the sprite's pixels as PNG.
  bool SavePng(const std::string& path) const;
};
using SpritePtr = std::shared_ptr<Sprite>;

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };
enum class SpriteDrawMode { Simple, Sliced };

// Base of world drawables.
class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Color color = Color::white();
  MaskInteraction maskInteraction = MaskInteraction::None;
  virtual Rect WorldBounds() const = 0;

  static const std::vector<Renderer*>& All();
  uint64_t creationIndex() const { return creationIndex_; }

 private:
  uint64_t creationIndex_;
  size_t registrySlot_ = Registry<Renderer>::kNone;
};

class SpriteRenderer : public Renderer {
 public:
  SpritePtr sprite;
  bool flipX = false, flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  Vector2 size{1, 1};  // world size when sliced
  Rect WorldBounds() const override;
};

// Limits drawing of renderers with a mask interaction whose order lies in [backSortingOrder,
// frontSortingOrder] (all orders when the custom range is off) to the mask's picture.
class SpriteMask : public Component {
 public:
  SpriteMask();
  ~SpriteMask() override;
  SpritePtr sprite;
  bool isCustomRangeActive = false;
  int frontSortingOrder = 0;
  int backSortingOrder = 0;
  float alphaCutoff = 0.2f;
  static const std::vector<SpriteMask*>& All();
};

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible world height
  Color backgroundColor{0.18f, 0.2f, 0.25f, 1};
  void Awake() override;
  void OnDestroy() override;
  static Camera* main();
  Vector3 WorldToScreenPoint(Vector3 world) const;  // pixels, origin bottom-left
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  float worldWidth() const;
};

// The window holds the play area: all of it, or, with a play aspect set, the largest centred rectangle
// of that shape (bars above and below or beside it). Everything the game draws and every press it
// takes is in play-area pixels; only the application loop deals in window pixels.
class Screen {
 public:
  static int width();  // the play area, pixels
  static int height();
  static void SetSize(int w, int h);  // the window or offscreen surface size
  static int windowWidth();
  static int windowHeight();
  // Width / height of the play area; 0 (the default) lets it fill the window.
  static void SetPlayAspect(float widthOverHeight);
  static float playAspect();
  // The play area in window pixels from the window's bottom-left corner.
  static Rect playArea();
  // A window point (pixels from the bottom-left) in play-area pixels; nullopt outside the play area.
  static std::optional<Vector2> WindowToPlay(Vector2 window);
  static inline Color barColor{0.09f, 0.06f, 0.05f, 1};  // the bars around the play area
  static inline bool sleepAllowed = true;
};

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 = keep the reference width on screen, 1 = the height
  int sortingOrder = 0;
  bool overrideSorting = false;  // a nested canvas drawn as its own layer at sortingOrder
  bool receivesPresses = true;   // nested: hits on it count (its own press receiver)
  void OnEnable() override;
  void OnDisable() override;
  float scaleFactor() const;  // screen pixels per canvas unit
  bool isRootCanvas() const;
  static const std::vector<Canvas*>& All();
};

// Layout of a UI object inside its parent's rectangle.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  // Width and height in canvas units.
  Vector2 size() const;
  Rect rect() const;  // in the object's own space (pivot at 0,0)
  // Canvas-unit matrix of this object (pivot at origin), transform scale and rotation included.
  Affine2 CanvasMatrix() const;
  Vector2 ScreenPosition() const;  // the pivot on screen, pixels from the bottom-left
  Vector3 WorldPosition() const;   // the pivot through the main camera
  bool ContainsScreenPoint(Vector2 screen) const;
  // Anchors to the whole parent (stretch) with no margin.
  void Stretch();
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  // Product of the enabled groups' alpha from `from` up to the root (1 for none).
  static float AlphaFrom(const Transform* from);
  // True when an enabled group from `from` upwards turns presses off / turns interaction off.
  static bool AnyBlocksOff(const Transform* from);
  static bool AnyInteractionOff(const Transform* from);
};

// Clips the UI below it (its own graphics too) to its rectangle on screen: what lies outside is not
// drawn and takes no press. Masks nest; the visible part is the overlap of all of them.
class RectMask2D : public Component {
 public:
  // The rectangle on screen, pixels from the bottom-left (an empty rectangle without a RectTransform).
  Rect ScreenRect() const;
};

// Base of UI drawables: works under a Canvas, placed by its RectTransform.
class Graphic : public Component {
  size_t registrySlot_ = Registry<Graphic>::kNone;

 public:
  Graphic();
  ~Graphic() override;
  static const std::vector<Graphic*>& All();
  Canvas* GetComponentInParentCanvas() const;  // the canvas this graphic is drawn by, if any
  Color color = Color::white();
  bool raycastTarget = true;
  // A clear graphic that takes presses all the same: the press area of a tab or a switch. Under a
  // group faded out it takes none, like any other.
  bool isHitArea = false;
  void Awake() override;
  RectTransform* rectTransform() const;
  float InheritedAlpha() const;  // product of CanvasGroup alphas above
  bool BlocksPresses()
      const;  // takes presses: a raycast target that can be seen, under no group that lets presses through
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  SpritePtr sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin =
      0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  float fillAmount = 1;
  bool preserveAspect = false;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Text in any script we ship (Latin, Cyrillic, Vietnamese, CJK, colour emoji). Under a Canvas it
// is laid out in its RectTransform (canvas units); elsewhere it is drawn in the world at its
// transform, fontSize pixels tall at 100 pixels per unit.
class Text : public Graphic {
 public:
  std::string text;
  std::string font = "NotoSans-Bold";  // a font name from Fonts, or a path
  int fontSize = 48;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  bool bestFit =
      false;  // kept for old callers: every text under a canvas fits its box (RenderSystem::LayoutOf)
  Color outlineColor = Color::clear();
  int outlineWidth = 0;
  float lineSpacing = 1;
  std::string language;  // hint for CJK glyph forms: "ja", "ko", "zh-Hans", "zh-Hant"
  int sortingOrder = 0;  // world text only
  // World text only: the box (world units before the object's scale, centred on its position) the
  // text wraps and shrinks to fit, as a label does in its rectangle; zero for a free line.
  Vector2 worldBox;
  Vector2 PreferredSize() const;  // in the text's units
};

struct ColorBlock {
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
};

class Button : public Component {
 public:
  bool interactable = true;
  ColorBlock colors;
  Graphic* targetGraphic = nullptr;  // the Graphic on this object when unset
  float pressedScale = 0.94f;        // the button shrinks a little while held
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
  void RemoveAllListeners() { onClick.clear(); }
  bool IsInteractable() const;  // its own flag and every CanvasGroup above
  bool isPressed() const { return pressed_; }
  void Click();  // as a press and release over it (headless driver)

  // Called by the input layer.
  void PointerDown();
  void PointerUp(bool over);

 private:
  bool pressed_ = false;
  Vector3 restScale_{1, 1, 1};
};

// One face of a font file (collections hold several).
struct FontFile {
  std::string path;
  int index = 0;
};

// Fonts by name, found through fontconfig by family; texts fall back across them glyph by glyph.
// Known names: NotoSans-Regular, NotoSans-Bold (family "Noto Sans"), NotoSansCJK-Regular,
// NotoSansCJK-Bold ("Noto Sans CJK JP/KR/SC/TC" by language), NotoColorEmoji ("Noto Color Emoji").
// Any other name is taken as a font file's path.
class Fonts {
 public:
  // The face for a font name; the CJK names take the face of the language's glyph forms ("ja", "ko",
  // "zh-Hans", "zh-Hant"). Missing: nullopt, with one logged error per family (see FindFamily).
  static std::optional<FontFile> Find(const std::string& name, const std::string& language = {});
  // The file of a font name ("" when missing).
  static std::string PathOf(const std::string& name);
  static bool Available(const std::string& name);
  // The family a name is looked up as ("" for a path), e.g. "Noto Sans CJK KR" for ("NotoSansCJK-Bold",
  // "ko").
  static std::string FamilyOf(const std::string& name, const std::string& language = {});
  // One fontconfig lookup of a family; on a miss the error names the family and, for the families the
  // game ships with, the Debian package that has it.
  static std::optional<FontFile> FindFamily(const std::string& family, bool bold,
                                            std::string* error = nullptr);
  // Looks only in these folders from now on (tests); an empty list goes back to the system's fonts.
  static void UseFontFolders(const std::vector<std::string>& folders);
};

// Creates a UI object with a RectTransform under parent.
GameObject* CreateUiObject(const std::string& name, Transform* parent, Vector2 anchoredPosition, Vector2 size,
                           Vector2 anchor = {0.5f, 0.5f});
// Adds an Image showing the sprite with the tint.
Image* AddUiImage(GameObject* go, SpritePtr sprite, Color color = Color::white(),
                  ImageType type = ImageType::Simple);
// Sets the same sliced-drawing border on every side of the sprite and returns it.
SpritePtr SlicedBorders(SpritePtr sprite, int border);
// Adds a Text that takes no presses.
Text* AddUiText(GameObject* go, const std::string& text, int size, Color color = Color::white(),
                TextAnchor align = TextAnchor::MiddleCenter, Color outline = Color::clear(),
                int outlineWidth = 0);

}  // namespace sw
