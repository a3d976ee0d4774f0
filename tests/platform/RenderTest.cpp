#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <random>

#include "EngineFixture.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/RenderInternal.h"
#include "platform/RenderSystem.h"
#include "platform/Texture.h"

using namespace sw;

namespace {
// An offscreen software renderer like the headless mode's.
class Offscreen {
 public:
  // directTarget: the renderer's surface is given to RenderSystem, as the headless mode does.
  Offscreen(int w, int h, bool directTarget = false) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = SDL_CreateSoftwareRenderer(surface);
    RenderSystem::Attach(renderer, directTarget ? surface : nullptr);
    Screen::SetSize(w, h);
  }
  ~Offscreen() {
    RenderSystem::ClearCaches();
    RenderSystem::Attach(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Color Pixel(int x, int yFromTop) const {
    auto* p = static_cast<uint8_t*>(surface->pixels) + yFromTop * surface->pitch + x * 4;
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

bool Near(Color a, Color b, float tol = 0.03f) {
  return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
}
}  // namespace

class RenderTest : public EngineTest {};

TEST_F(RenderTest, HigherOrderDrawsOnTopAndCameraMapsWorldToPixels) {
  Offscreen out(200, 200);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 1;  // 100 px per unit
  cam->backgroundColor = {0, 0, 0, 1};
  auto make = [](const char* name, Color c, int order, Vector3 at) {
    auto* go = GameObject::Create(name);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::FromPixels(name, 50, 50, std::vector<uint32_t>(2500, 0xffffffffu));  // 0.5 units
    r->color = c;
    r->sortingOrder = order;
    go->transform().SetPosition(at);
    return r;
  };
  make("red", {1, 0, 0, 1}, 12, {0, 0, 0});
  make("blue", {0, 0, 1, 1}, 11, {0.2f, 0, 0});
  Step();
  RenderSystem::DrawFrame();
  EXPECT_TRUE(Near(out.Pixel(100, 100), {1, 0, 0, 1})) << "overlap: the higher order wins";
  EXPECT_TRUE(Near(out.Pixel(140, 100), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(out.Pixel(10, 10), {0, 0, 0, 1}));
  auto list = RenderSystem::BuildDrawList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].item->gameObject().name, "blue");
}

TEST_F(RenderTest, CanvasScalesTheReferenceResolutionAndFillsImages) {
  Offscreen out(270, 480);  // a quarter of 1080x1920
  GameObject::Create("cam")->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
  auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.25f);
  // A 400-unit bar anchored bottom-left, filled to a half from the left.
  auto* bar = CreateUiObject("bar", &canvas->transform(), {200, 100}, {400, 100}, {0, 0});
  auto* img = bar->AddComponent<Image>();
  img->color = {0, 1, 0, 1};
  img->type = ImageType::Filled;
  img->fillAmount = 0.5f;
  Step();
  RenderSystem::DrawFrame();
  // 400x100 units = 100x25 px centred at (50, 25) px from the bottom-left; only its left half is drawn.
  EXPECT_TRUE(Near(out.Pixel(20, 480 - 25), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(out.Pixel(80, 480 - 25), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(out.Pixel(20, 480 - 5), {0, 0, 0, 1}));
  auto* rt = bar->GetComponent<RectTransform>();
  EXPECT_NEAR(rt->ScreenPosition().x, 50, 0.01);
  EXPECT_NEAR(rt->ScreenPosition().y, 25, 0.01);
  // A transparent group hides what is under it.
  bar->AddComponent<CanvasGroup>()->alpha = 0;
  RenderSystem::DrawFrame();
  EXPECT_TRUE(Near(out.Pixel(20, 480 - 25), {0, 0, 0, 1}));
}

TEST_F(RenderTest, TextInEveryScriptProducesGlyphs) {
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  struct Case {
    const char* text;
    const char* language;
  } cases[] = {{"Level 12", ""},
               {"Уровень", ""},
               {"Cấp độ", ""},
               {"\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB", "ja"},
               {"\xEB\xA0\x88\xEB\xB2\xA8", "ko"},
               {"\xE5\x85\xB3\xE5\x8D\xA1", "zh-Hans"},
               {"\xF0\x9F\x8D\x8E", ""}};
  for (auto& c : cases) {
    Text t;
    t.text = c.text;
    t.language = c.language;
    SDL_Surface* s = RenderSystem::RenderTextSurface(t, 40, 0);
    ASSERT_NE(s, nullptr) << c.text;
    int inked = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x)
        inked += static_cast<uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3] > 128;
    EXPECT_GT(inked, 40) << "no glyphs drawn for " << c.text;
    SDL_FreeSurface(s);
  }
}

TEST_F(RenderTest, MissingPictureAndFontAreLoggedAndTheProgramGoesOn) {
  LogCapture log;
  EXPECT_EQ(Sprite::Load("/nonexistent/picture.png"), nullptr);
  EXPECT_TRUE(log.ContainsError("/nonexistent/picture.png"));
  Offscreen out(100, 100);
  GameObject::Create("cam")->AddComponent<Camera>();
  auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  auto* label = CreateUiObject("label", &canvas->transform(), {0, 0}, {400, 100});
  auto* t = label->AddComponent<Text>();
  t->font = "/nonexistent/font.ttf";
  t->text = "hello";
  Step();
  RenderSystem::DrawFrame();
  EXPECT_TRUE(log.ContainsError("/nonexistent/font.ttf"));
}

TEST_F(RenderTest, PlayAreaKeepsItsShapeInAnyWindowWithDarkBarsAround) {
  struct AspectGuard {
    ~AspectGuard() { Screen::SetPlayAspect(0); }
  } guard;
  Screen::SetPlayAspect(9.f / 16);
  struct Case {
    int w, h;
    Rect area;  // expected, window pixels from the bottom-left
  };
  for (Case c : {Case{1066, 600, {364, 0, 338, 600}}, Case{1000, 700, {303, 0, 394, 700}},
                 Case{540, 1200, {0, 120, 540, 960}}, Case{540, 960, {0, 0, 540, 960}}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Offscreen out(c.w, c.h);
    Rect a = Screen::playArea();
    EXPECT_FLOAT_EQ(a.x, c.area.x);
    EXPECT_FLOAT_EQ(a.y, c.area.y);
    EXPECT_EQ(Screen::width(), static_cast<int>(c.area.width));
    EXPECT_EQ(Screen::height(), static_cast<int>(c.area.height));
    EXPECT_EQ(Screen::windowWidth(), c.w);

    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = {1, 0, 0, 1};
    // A HUD strip along the top of the play area: the canvas scales into the play area, not the window.
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.area.width / 1080);
    auto* strip = CreateUiObject("strip", &canvas->transform(), {0, -50}, {1080, 100}, {0.5f, 1});
    strip->AddComponent<Image>()->color = {0, 1, 0, 1};
    Step();
    RenderSystem::DrawFrame();
    int top = c.h - static_cast<int>(a.y + a.height);  // rows from the window's top
    EXPECT_TRUE(Near(out.Pixel(c.w / 2, top + static_cast<int>(a.height) / 2), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(out.Pixel(c.w / 2, top + 2), {0, 1, 0, 1})) << "the HUD sits at the play area's top";
    if (a.x > 0) {
      EXPECT_TRUE(Near(out.Pixel(static_cast<int>(a.x) / 2, c.h / 2), Screen::barColor));
      EXPECT_TRUE(Near(out.Pixel(static_cast<int>(a.x) / 2, 2), Screen::barColor)) << "nothing spills over";
    }
    if (a.y > 0) EXPECT_TRUE(Near(out.Pixel(c.w / 2, c.h - 2), Screen::barColor));

    // Window points map into the play area; the bars are outside it.
    auto inside = Screen::WindowToPlay({a.x + 10, a.y + 20});
    ASSERT_TRUE(inside);
    EXPECT_FLOAT_EQ(inside->x, 10);
    EXPECT_FLOAT_EQ(inside->y, 20);
    if (a.x > 0) EXPECT_FALSE(Screen::WindowToPlay({a.x / 2, c.h / 2.f}));
    Vector3 centre = cam->ScreenToWorldPoint({a.width / 2, a.height / 2, 0});
    EXPECT_NEAR(centre.x, 0, 1e-4);
    EXPECT_NEAR(centre.y, 0, 1e-4);
    DestroyImmediate(&cam->gameObject());
    DestroyImmediate(&canvas->gameObject());
    Step();
  }
}

TEST_F(RenderTest, ScreenshotWritesAPng) {
  Offscreen out(64, 32);
  GameObject::Create("cam")->AddComponent<Camera>()->backgroundColor = {1, 0.5f, 0, 1};
  Step();
  RenderSystem::DrawFrame();
  auto path = std::filesystem::temp_directory_path() / ("sw-shot-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(RenderSystem::SaveScreenshot(path.string()));
  SDL_Surface* back = IMG_Load(path.string().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, 64);
  EXPECT_EQ(back->h, 32);
  SDL_FreeSurface(back);
  std::filesystem::remove(path);
}

TEST_F(RenderTest, BoxFallsOntoTheFloorAndRests) {
  auto* floor = GameObject::Create("floor");
  floor->transform().SetPosition({0, -2, 0});
  auto* fc = floor->AddComponent<BoxCollider2D>();
  fc->size = {10, 1};
  fc->isStatic = true;
  auto* box = GameObject::Create("box");
  box->transform().SetPosition({0, 3, 0});
  box->AddComponent<BoxCollider2D>()->size = {1, 1};
  auto* rb = box->AddComponent<RigidBody2D>();
  Run(0.5f);
  float midway = box->transform().position().y;
  EXPECT_LT(midway, 2.f);
  Run(3);
  // Floor top at -1.5, the box's half height 0.5: it rests at -1.
  EXPECT_NEAR(box->transform().position().y, -1, 0.05);
  // Gravity scale 0: a body moved by hand stays where it was put.
  rb->gravityScale = 0;
  box->transform().SetPosition({4, 4, 0});
  rb->SetVelocity({0, 0});
  Run(0.5f);
  EXPECT_NEAR(box->transform().position().y, 4, 0.01);
}

// Pictures kept at their on-screen size (from the second frame at a size on) look as SDL draws them
// scaled and tinted on the first: a scaled and tinted sprite, a faded one over it, a wallpaper that
// covers the whole screen (so no background fill shows), a sprite clipped by a mask and a rotated
// one, before and after the camera zooms.
TEST_F(RenderTest, PicturesKeptAtTheirSizeLookAsTheFirstFrameDrewThem) {
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "blitted into the surface" : "through the renderer");
    Engine::Reset();
    Offscreen out(160, 120, direct);
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 1;  // 60 px per unit
    cam->backgroundColor = {1, 0, 1, 1};
    std::vector<uint32_t> gradient(16 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 16; ++x)
        gradient[y * 16 + x] = 0xff000000u | uint32_t(y * 4) << 8 | uint32_t(x * 16);
    auto* wall = GameObject::Create("wall")->AddComponent<SpriteRenderer>();
    wall->sprite = Sprite::FromPixels("wall", 16, 64, gradient);
    wall->drawMode = SpriteDrawMode::Sliced;
    wall->size = {4, 3};
    wall->sortingOrder = -10;
    std::vector<uint32_t> disc(40 * 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        int dx = x - 20, dy = y - 20;
        uint32_t a = dx * dx + dy * dy < 400 ? 255u : dx * dx + dy * dy < 440 ? 128u : 0u;
        disc[y * 40 + x] = a << 24 | 0x40a0f0u;
      }
    auto spriteAt = [&](const char* name, Vector3 at, Color c, int order) {
      auto* r = GameObject::Create(name)->AddComponent<SpriteRenderer>();
      r->sprite = Sprite::FromPixels(name, 40, 40, disc);
      r->color = c;
      r->sortingOrder = order;
      r->transform().SetPosition(at);
      r->transform().SetLocalScale({1.7f, 1.3f, 1});
      return r;
    };
    spriteAt("tinted", {-0.6f, 0, 0}, {0.6f, 0.8f, 0.5f, 1}, 1);
    spriteAt("faded", {-0.3f, 0.2f, 0}, {1, 1, 1, 0.5f}, 2);
    auto* masked = spriteAt("masked", {0.7f, 0, 0}, {1, 1, 1, 1}, 3);
    masked->maskInteraction = MaskInteraction::VisibleInsideMask;
    auto* mask = GameObject::Create("mask")->AddComponent<SpriteMask>();
    mask->sprite = Sprite::FromPixels("m", 30, 30, std::vector<uint32_t>(900, 0xffffffffu));
    mask->transform().SetPosition({0.7f, 0.15f, 0});
    spriteAt("turned", {0.2f, -0.5f, 0}, {1, 0.5f, 0.5f, 1}, 4)->transform().SetRotation(30);
    Step();
    for (float zoom : {1.f, 1.25f}) {
      cam->orthographicSize = zoom;
      RenderSystem::DrawFrame();
      std::vector<uint8_t> first(
          static_cast<uint8_t*>(out.surface->pixels),
          static_cast<uint8_t*>(out.surface->pixels) + out.surface->pitch * out.surface->h);
      for (int frame = 2; frame <= 3; ++frame) {
        RenderSystem::DrawFrame();
        auto* now = static_cast<uint8_t*>(out.surface->pixels);
        int worst = 0, magenta = 0;
        for (size_t i = 0; i < first.size(); ++i)
          worst = std::max(worst, std::abs(int(now[i]) - int(first[i])));
        for (int y = 0; y < out.surface->h; ++y)
          for (int x = 0; x < out.surface->w; ++x) magenta += Near(out.Pixel(x, y), {1, 0, 1, 1});
        EXPECT_EQ(worst, 0) << "zoom " << zoom << " frame " << frame << ": the same pixels every frame";
        EXPECT_EQ(magenta, 0) << "the background shows through the wallpaper";
      }
    }
  }
}

TEST_F(RenderTest, PicturesDrawnInCodeAreMadeWhenFirstShown) {
  Engine::Reset();
  Offscreen out(160, 120, true);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 0.6f;  // 100 px per unit
  cam->backgroundColor = {0, 0, 0, 1};
  struct Case {
    const char* what;
    SpritePtr sprite;
  };
  Case cases[] = {{"shape", Sprite::RoundedRect("panel", 60, 40, 8, {0.2f, 0.8f, 0.3f, 1})},
                  {"emoji", Sprite::Emoji("apple", "\xF0\x9F\x8D\x8E", 64)}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.sprite);
    auto* go = GameObject::Create(c.what);
    go->AddComponent<SpriteRenderer>()->sprite = c.sprite;
    go->SetActive(false);  // a closed panel's picture
    for (int i = 0; i < 3; ++i) RenderSystem::DrawFrame();
    EXPECT_EQ(c.sprite->texture->surface, nullptr) << "made before it was ever shown";
    EXPECT_GT(c.sprite->w, 0);  // its size is known without its pixels
    go->SetActive(true);
    Step();
    RenderSystem::DrawFrame();
    ASSERT_NE(c.sprite->texture->surface, nullptr);
    EXPECT_EQ(c.sprite->texture->surface->w, c.sprite->w);
    EXPECT_FALSE(Near(out.Pixel(80, 60), {0, 0, 0, 1})) << "nothing drawn where the picture is";
    Destroy(go);
    Step();
  }
}

TEST_F(RenderTest, ANewSizeOfALargePictureLetsItsOldSizeGoAtOnce) {
  struct Case {
    float scale;
    int keptAfterTheChange;
  } cases[] = {
      {16, 1},    // a wallpaper, more than a quarter of the screen: its old size goes
      {1.3f, 2},  // a small picture keeps its old size a while, for a size that comes back (a pulse)
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("scale " + std::to_string(k.scale));
    Engine::Reset();
    Offscreen out(160, 120, true);
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 1;  // 60 px per unit: the disc is 24 px times its scale
    auto* r = GameObject::Create("disc")->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Circle("disc", 40, {0.9f, 0.5f, 0.1f, 0.8f});
    r->transform().SetLocalScale({k.scale, k.scale, 1});
    Step();
    auto kept = [&] {
      int n = 0;
      for (const auto& c : r->sprite->texture->sized) n += (c.pixels || c.texture) ? 1 : 0;
      return n;
    };
    for (int i = 0; i < 4; ++i) RenderSystem::DrawFrame();
    EXPECT_EQ(kept(), 1);
    cam->orthographicSize = 1.4f;  // the camera changes: every picture gets a new size
    for (int i = 0; i < 4; ++i) RenderSystem::DrawFrame();
    EXPECT_EQ(kept(), k.keptAfterTheChange);
    // A second renderer of the picture at another size, both on screen: both sizes stay.
    auto* twin = GameObject::Create("twin")->AddComponent<SpriteRenderer>();
    twin->sprite = r->sprite;
    twin->transform().SetLocalScale({k.scale * 0.9f, k.scale * 0.9f, 1});
    Step();
    for (int i = 0; i < 4; ++i) RenderSystem::DrawFrame();
    EXPECT_EQ(kept(), k.keptAfterTheChange + 1);
  }
}

// However many pictures pass across the screen within a copy's keeping time (a scene change, a
// panel's art), the copies kept at their size stay within a couple of screenfuls beside what the last
// frames drew, the oldest going first; the picture on screen keeps its copy.
TEST_F(RenderTest, KeptCopiesStayWithinABudgetAndThePictureOnScreenKeepsItsCopy) {
  Offscreen out(540, 960, true);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 1;  // 480 px per unit: a 32-pixel picture is 153.6 px times its scale
  std::mt19937 random(5);
  std::vector<SpriteRenderer*> pics;
  for (int i = 0; i < 14; ++i) {
    std::vector<uint32_t> px(32 * 32);
    for (auto& p : px) p = random() | 0xff000000u;
    auto* r = GameObject::Create("pic" + std::to_string(i))->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::FromPixels("pic" + std::to_string(i), 32, 32, px);
    r->transform().SetLocalScale({1.9f, 2.5f, 1});  // some 292x384 px: under a quarter of the screen
    r->gameObject().SetActive(false);
    pics.push_back(r);
  }
  auto kept = [](SpriteRenderer* r) {
    int n = 0;
    for (const auto& c : r->sprite->texture->sized) n += (c.pixels || c.texture) ? 1 : 0;
    return n;
  };
  Step();
  int64_t largest = 0;
  for (auto* r : pics) {
    r->gameObject().SetActive(true);
    Step();
    for (int f = 0; f < 3; ++f) RenderSystem::DrawFrame();
    ASSERT_EQ(kept(r), 1) << "kept from its second frame";
    for (const auto& c : r->sprite->texture->sized)
      largest = std::max<int64_t>(largest, int64_t(c.w) * c.h * 4);
    r->gameObject().SetActive(false);
  }
  pics[3]->gameObject().SetActive(true);  // one of the first comes back and stays
  Step();
  for (int f = 0; f < 31; ++f) RenderSystem::DrawFrame();  // past a sweep
  const int64_t screenful = 540 * 960 * 4;
  ASSERT_GT(largest * 14, 2 * screenful) << "the pictures' copies together exceed the budget";
  EXPECT_LE(RenderSystem::keptCopyBytes(), 2 * screenful + largest);
  EXPECT_EQ(kept(pics[3]), 1);
  EXPECT_EQ(kept(pics[0]), 0) << "the oldest went first";
  EXPECT_EQ(kept(pics[13]), 1) << "the newest stay";
}

// Frames a headless run does not draw still age the kept copies: a picture's copy goes while nothing
// is drawn, as it would had the frames been drawn without it, and drawn again the picture looks as
// it did.
TEST_F(RenderTest, FramesNotDrawnAgeTheKeptCopiesAndThePictureComesBackTheSame) {
  Engine::Reset();
  Offscreen out(160, 120, true);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 1;  // 60 px per unit: the disc is 24 px times its scale
  auto* r = GameObject::Create("disc")->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Circle("disc", 40, {0.9f, 0.5f, 0.1f, 0.8f});
  r->transform().SetLocalScale({1.3f, 1.3f, 1});
  Step();
  auto kept = [&] {
    int n = 0;
    for (const auto& c : r->sprite->texture->sized) n += (c.pixels || c.texture) ? 1 : 0;
    return n;
  };
  auto picture = [&] {
    return std::vector<uint8_t>(
        static_cast<uint8_t*>(out.surface->pixels),
        static_cast<uint8_t*>(out.surface->pixels) + out.surface->pitch * out.surface->h);
  };
  for (int i = 0; i < 4; ++i) RenderSystem::DrawFrame();
  ASSERT_EQ(kept(), 1);
  auto before = picture();
  for (int i = 0; i < 30; ++i) RenderSystem::SkipFrame();
  EXPECT_EQ(kept(), 1) << "a copy goes only after it has not been drawn for a while";
  for (int i = 0; i < 150; ++i) RenderSystem::SkipFrame();
  EXPECT_EQ(kept(), 0) << "frames not drawn kept the copy";
  SDL_FillRect(out.surface, nullptr, 0);
  RenderSystem::DrawFrame();  // through a passing copy, then the kept one
  EXPECT_TRUE(picture() == before);
  RenderSystem::DrawFrame();
  EXPECT_TRUE(picture() == before);
  EXPECT_EQ(kept(), 1);
}

// Turned and mirrored pictures, and a large picture fading out, drawn straight into the surface look
// as the renderer draws them itself; the fade makes no copy at each of its alphas.
TEST_F(RenderTest, TurnedMirroredAndFadingPicturesInTheSurfaceLookAsTheRendererDrawsThem) {
  struct Case {
    const char* what;
    float angle;
    bool mirrored;
    float alpha;
    float scale;
  } cases[] = {
      {"turned", 30, false, 1, 2.5f},
      {"turned the other way and faded", -100, false, 0.6f, 1.7f},
      {"mirrored", 0, true, 1, 2},
      {"mirrored and turned", 45, true, 1, 3},
  };
  // A disc with a hard-edged wedge cut out, over a checkered wall.
  std::vector<uint32_t> disc(40 * 40), wall(32 * 32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      int dx = x - 20, dy = y - 20;
      bool in = dx * dx + dy * dy < 380 && !(dx > 0 && std::abs(dy) < dx / 2);
      disc[y * 40 + x] = (in ? 0xe0000000u : 0u) | uint32_t(x * 6) | uint32_t(y * 6) << 8 | 0x300000u;
    }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) wall[y * 32 + x] = ((x / 4 + y / 4) % 2) ? 0xff204060u : 0xffc0c0a0u;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> drawn[2];
    for (bool direct : {false, true}) {
      Engine::Reset();
      Offscreen out(160, 120, direct);
      auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
      cam->orthographicSize = 1;
      auto* back = GameObject::Create("wall")->AddComponent<SpriteRenderer>();
      back->sprite = Sprite::FromPixels("wall", 32, 32, wall);
      back->transform().SetLocalScale({10, 8, 1});
      auto* r = GameObject::Create("disc")->AddComponent<SpriteRenderer>();
      r->sprite = Sprite::FromPixels("disc", 40, 40, disc);
      r->sortingOrder = 1;
      r->flipY = k.mirrored;
      r->color = {1, 0.9f, 0.8f, k.alpha};
      r->transform().SetLocalScale({k.scale, k.scale, 1});
      r->transform().SetRotation(k.angle);
      Step();
      RenderSystem::DrawFrame();
      RenderSystem::DrawFrame();
      auto* p = static_cast<uint8_t*>(out.surface->pixels);
      drawn[direct].assign(p, p + out.surface->pitch * out.surface->h);
    }
    int far = 0;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < drawn[0].size(); ++i) {
      if (i % 4 == 3) continue;  // alpha
      int d = std::abs(int(drawn[0][i]) - int(drawn[1][i]));
      sum += d, ++n;
      far += d > 60;
    }
    EXPECT_LT(sum / n, 2.0) << "on average";
    EXPECT_LT(far, static_cast<int>(n / 200)) << "only along the edges may a pixel differ much";
  }

  // A full-view opaque cover fading in over the wall: each step looks as the renderer draws it,
  // and only the cover's copy at full alpha is kept.
  std::vector<uint8_t> steps[2][4];
  for (bool direct : {false, true}) {
    Engine::Reset();
    Offscreen out(480, 360, direct);  // the cover is a large picture
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 1;
    auto* back = GameObject::Create("wall")->AddComponent<SpriteRenderer>();
    back->sprite = Sprite::FromPixels("wall", 32, 32, wall);
    back->transform().SetLocalScale({10, 8, 1});
    auto* cover = GameObject::Create("cover")->AddComponent<SpriteRenderer>();
    // Shades across and down (a picture of one colour is a fill, one whose rows are fills row by row).
    std::vector<uint32_t> shades(256);
    for (int i = 0; i < 256; ++i) shades[i] = 0xff3080d0u + uint32_t(i / 16) * 4 + uint32_t(i % 16) * 0x200;
    cover->sprite = Sprite::FromPixels("cover", 16, 16, shades);
    cover->sortingOrder = 1;
    cover->transform().SetLocalScale({16, 12, 1});  // nearly all of the view, wholly on it
    Step();
    for (int i = 0; i < 4; ++i) {
      cover->color = {1, 1, 1, 0.2f + 0.2f * i};
      RenderSystem::DrawFrame();
      auto* p = static_cast<uint8_t*>(out.surface->pixels);
      steps[direct][i].assign(p, p + out.surface->pitch * out.surface->h);
    }
    if (direct) {
      int kept = 0;
      for (const auto& c : cover->sprite->texture->sized) kept += (c.pixels || c.texture) ? 1 : 0;
      EXPECT_EQ(kept, 1) << "one copy at full alpha";
    }
  }
  for (int i = 0; i < 4; ++i) {
    int worst = 0;
    for (size_t b = 0; b < steps[0][i].size(); ++b)
      if (b % 4 != 3) worst = std::max(worst, std::abs(int(steps[0][i][b]) - int(steps[1][i][b])));
    EXPECT_LE(worst, 3) << "step " << i;
  }
}

// A sliced picture growing frame by frame (a panel popping in): its one-colour middle is filled, and
// each new size looks as its kept copy at that size does.
TEST_F(RenderTest, ASlicedPictureGrowingFrameByFrameLooksAsItsKeptCopy) {
  std::vector<uint32_t> card(30 * 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      bool border = x < 10 || y < 10 || x >= 20 || y >= 20;
      card[y * 30 + x] = border ? 0xff000000u | uint32_t(x * 8) << 8 | uint32_t(y * 8) : 0xc04080f0u;
    }
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "blitted into the surface" : "through the renderer");
    Engine::Reset();
    Offscreen out(160, 120, direct);
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 1;
    auto* r = GameObject::Create("card")->AddComponent<SpriteRenderer>();
    r->sprite = SlicedBorders(Sprite::FromPixels("card", 30, 30, card), 10);
    r->drawMode = SpriteDrawMode::Sliced;
    r->color = {1, 0.9f, 0.8f, 1};
    Step();
    for (int i = 0; i < 5; ++i) {
      r->size = {0.8f + 0.17f * i, 0.6f + 0.13f * i};  // a new size
      std::vector<uint8_t> drawn[3];
      for (auto& d : drawn) {  // its first frame, the frame that keeps it, a kept frame
        RenderSystem::DrawFrame();
        auto* p = static_cast<uint8_t*>(out.surface->pixels);
        d.assign(p, p + out.surface->pitch * out.surface->h);
      }
      int worst = 0;
      for (size_t b = 0; b < drawn[0].size(); ++b)
        if (b % 4 != 3) worst = std::max(worst, std::abs(int(drawn[0][b]) - int(drawn[2][b])));
      EXPECT_LE(worst, 4) << "size " << i;
    }
  }
}

// The backdrops are vertical gradients stretched over the screen: drawn straight into the surface row
// by row, they look as their copy drawn by the renderer does, and no copy of the screen's size is made.
TEST_F(RenderTest, AVerticalGradientIsFilledRowByRowAndLooksAsItsStretchedCopy) {
  struct Case {
    const char* what;
    float alpha;
    Vector2 size, at;  // world units (60 px each)
    bool sliced;
  } cases[] = {
      {"opaque over the whole view", 1, {3, 2}, {0, 0}, true},
      {"fading in over the wall", 0.45f, {3, 2}, {0, 0}, true},
      {"partly off the view", 1, {2.5f, 3}, {0.4f, -0.9f}, true},
      {"a plain sprite, half see-through rows", 1, {1.2f, 1.5f}, {-0.3f, 0.1f}, false},
  };
  std::vector<uint32_t> wall(32 * 32), ramp(16 * 256);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) wall[y * 32 + x] = (y / 4 % 2) ? 0xff204060u : 0xffc0c0a0u;  // stripes
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 16; ++x) {
        uint32_t a = k.sliced ? 255u : y < 128 ? 255u : 255u - uint32_t(y - 128);
        ramp[y * 16 + x] = a << 24 | uint32_t(255 - y) << 16 | uint32_t(y / 2 + 40) << 8 | uint32_t(y);
      }
    std::vector<uint8_t> drawn[2];
    for (bool direct : {false, true}) {
      Engine::Reset();
      Offscreen out(180, 120, direct);
      auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
      cam->orthographicSize = 1;
      auto* back = GameObject::Create("wall")->AddComponent<SpriteRenderer>();
      back->sprite = Sprite::FromPixels("wall", 32, 32, wall);
      back->transform().SetLocalScale({10, 8, 1});
      auto* r = GameObject::Create("ramp")->AddComponent<SpriteRenderer>();
      r->sprite = Sprite::FromPixels("ramp", 16, 256, ramp);
      r->sortingOrder = 1;
      r->color = {1, 0.9f, 0.8f, k.alpha};
      r->transform().SetPosition({k.at.x, k.at.y, 0});
      if (k.sliced) {
        r->drawMode = SpriteDrawMode::Sliced;
        r->size = k.size;
      } else {
        r->transform().SetLocalScale({k.size.x * 100 / 16, k.size.y * 100 / 256, 1});
      }
      Step();
      RenderSystem::ResetLargestCopy();
      for (int frame = 0; frame < 3; ++frame) RenderSystem::DrawFrame();
      auto* p = static_cast<uint8_t*>(out.surface->pixels);
      drawn[direct].assign(p, p + out.surface->pitch * out.surface->h);
      if (direct) {
        EXPECT_LT(RenderSystem::largestCopyPixels(), 180 * 120 / 4) << "no copy of the screen's size";
        int kept = 0;
        for (const auto& c : r->sprite->texture->sized) kept += (c.pixels || c.texture) ? 1 : 0;
        EXPECT_EQ(kept, 0);
      }
    }
    int worst = 0;
    for (size_t b = 0; b < drawn[0].size(); ++b)
      if (b % 4 != 3) worst = std::max(worst, std::abs(int(drawn[0][b]) - int(drawn[1][b])));
    EXPECT_LE(worst, 3);
  }
}

// The blending loops that write into the surface give, four pixels at a time, what one pixel at a
// time gives: each channel s * a + d * (256 - a) over 256, and the surface's own alpha as blending
// over makes it.
TEST(RenderBlend, FourPixelsAtATimeBlendAsOneAtATime) {
  using namespace sw::render_internal;
  auto over = [](uint32_t s, uint32_t d, uint32_t a, bool hasAlpha) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
      uint32_t sc = s >> (8 * k) & 0xff, dc = d >> (8 * k) & 0xff;
      out |= ((sc * a + dc * (256 - a)) >> 8) << (8 * k);
    }
    if (hasAlpha) out |= (255 - ((255 - (d >> 24)) * (256 - a) >> 8)) << 24;
    return out;
  };
  auto swap = [](uint32_t p, bool swapRb) {
    return swapRb ? (p & 0xff00ff00) | (p >> 16 & 0xff) | (p & 0xff) << 16 : p;
  };
  std::mt19937 random(7);
  // Pixels of every alpha mixed, and runs of wholly opaque and wholly clear ones (a panel's middle,
  // the space around a glyph) between mixed ones.
  for (bool runs : {false, true})
    for (int n : {0, 1, 3, 4, 5, 8, 13, 24}) {
      for (uint32_t a : {0u, 1u, 77u, 128u, 255u, 256u}) {
        for (bool hasAlpha : {false, true}) {
          SCOPED_TRACE(::testing::Message() << n << " pixels at " << a << (hasAlpha ? ", with alpha" : "")
                                            << (runs ? ", in runs" : ""));
          std::vector<uint32_t> target(n), src(n);
          for (auto& v : target) v = random();
          for (int i = 0; i < n; ++i) {
            const int kind = runs ? i / 4 % 3 : i % 3 == 0 ? 1 : 2;
            src[i] = kind == 0 ? random() | 0xff000000u : kind == 1 ? random() & 0x00ffffffu : random();
          }
          const uint32_t colour = random() & 0x00ffffffu;
          auto row = target;
          BlendRow(row.data(), n, colour, a, hasAlpha);
          for (int i = 0; i < n; ++i)
            EXPECT_EQ(row[i], over(colour, target[i], a, hasAlpha)) << "one colour, " << i;
          for (bool swapRb : {false, true})
            for (bool opaque : {false, true}) {
              row = target;
              BlendPixels(row.data(), src.data(), n, a, opaque, swapRb, hasAlpha);
              for (int i = 0; i < n; ++i) {
                uint32_t want = target[i];
                if (opaque) {
                  want = over(swap(src[i], swapRb), target[i], a, hasAlpha);
                } else if (uint32_t sa = (src[i] >> 24) * a >> 8) {
                  want = over(swap(src[i], swapRb), target[i], sa + (sa >> 7), hasAlpha);
                }
                EXPECT_EQ(row[i], want)
                    << "pixels, " << (swapRb ? "swapped, " : "") << (opaque ? "opaque, " : "") << i;
              }
            }
        }
      }
    }
}

// A picture neither turned nor sheared is sampled by columns and rows stretched once each; its pixels
// (and whether they are all opaque) are those the turning sampler makes for it turned a full turn.
TEST(RenderSample, AnUnturnedPictureSamplesAsAFullTurn) {
  using namespace sw::render_internal;
  struct Case {
    const char* what;
    SDL_Rect src;
    SDL_FRect dst;
    SDL_RendererFlip flip;
    SDL_Rect vis;
    uint32_t tint;
    bool solidPicture;
    bool wantOpaque;
  };
  const Case cases[] = {
      {"scaled up, all of it",
       {0, 0, 24, 16},
       {0, 0, 150, 100},
       SDL_FLIP_NONE,
       {0, 0, 150, 100},
       0xffffffff,
       false,
       false},
      {"scaled up, a part from the middle",
       {0, 0, 24, 16},
       {-40, -30, 300, 200},
       SDL_FLIP_NONE,
       {13, 7, 101, 77},
       0xffffffff,
       false,
       false},
      {"a region scaled down",
       {4, 2, 16, 12},
       {3.5f, 1.25f, 9, 5},
       SDL_FLIP_NONE,
       {0, 0, 16, 9},
       0xffffffff,
       false,
       false},
      {"the screen wider than the picture",
       {0, 0, 24, 16},
       {20.3f, 10.7f, 61, 33},
       SDL_FLIP_NONE,
       {0, 0, 110, 60},
       0xffffffff,
       false,
       false},
      {"mirrored across, tinted",
       {0, 0, 24, 16},
       {-5, -5, 90, 70},
       SDL_FLIP_HORIZONTAL,
       {2, 3, 60, 50},
       0xc08040a0,
       false,
       false},
      {"mirrored upside down",
       {2, 1, 20, 14},
       {0, 0, 77, 41},
       SDL_FLIP_VERTICAL,
       {0, 0, 77, 41},
       0xffffffff,
       false,
       false},
      {"opaque, every pixel covered",
       {0, 0, 24, 16},
       {-10, -10, 200, 150},
       SDL_FLIP_NONE,
       {5, 5, 90, 70},
       0xffffffff,
       true,
       true},
      {"opaque, an edge left clear",
       {0, 0, 24, 16},
       {0.5f, 0, 90, 70},
       SDL_FLIP_NONE,
       {0, 0, 92, 70},
       0xffffffff,
       true,
       false},
  };
  std::mt19937 random(11);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, 24, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(from, nullptr);
    for (int y = 0; y < from->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(from->pixels) + y * from->pitch);
      for (int x = 0; x < from->w; ++x) {
        uint32_t p = random();
        if (k.solidPicture)
          p |= 0xff000000u;
        else if (x % 5 == 0)
          p &= 0x00ffffffu;  // some clear
        row[x] = p;
      }
    }
    bool opaque[2] = {false, false};
    SDL_Surface* made[2] = {SampleOnScreen(from, k.src, k.dst, 0, k.flip, k.vis, k.tint, &opaque[0]),
                            SampleOnScreen(from, k.src, k.dst, 360, k.flip, k.vis, k.tint, &opaque[1])};
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    EXPECT_EQ(opaque[0], k.wantOpaque);
    EXPECT_EQ(opaque[1], k.wantOpaque);
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < k.vis.h; ++y)
      for (int x = 0; x < k.vis.w; ++x) {
        uint32_t p[2];
        for (int i = 0; i < 2; ++i)
          std::memcpy(&p[i], static_cast<uint8_t*>(made[i]->pixels) + y * made[i]->pitch + x * 4, 4);
        if (p[0] != p[1] && differ++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
    for (auto* s : made) SDL_FreeSurface(s);
    SDL_FreeSurface(from);
  }
}
