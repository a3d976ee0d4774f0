#include "scenes/GamePlayScene.h"

#include <cmath>
#include <fstream>

#include "ads/AdsManager.h"
#include "ads/MediationAdsManager.h"
#include "board/BoardFeedback.h"
#include "board/BoardTheme.h"
#include "board/DefaultItemPack.h"
#include "board/Global.h"
#include "board/LevelData.h"
#include "board/Palette.h"
#include "board/SortingOrders.h"
#include "boosters/BoosterHud.h"
#include "boosters/PowerUpManager.h"
#include "platform/Animator.h"
#include "platform/AssetRoot.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/formats/JsonRecord.h"
#include "play/GameManager.h"
#include "play/LevelPanels.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "play/ScreenZoom.h"
#include "play/SpriteClick.h"
#include "progression/LevelManager.h"
#include "progression/LevelPanelsView.h"
#include "progression/OnBording.h"
#include "progression/SceneTransition.h"
#include "services/AudioManager.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"
#include "services/SceneNames.h"
#include "services/ToastManager.h"

namespace sw {
namespace {

// ---------------------------------------------------------------- palette and pictures

// Deep orange, over 6:1 on the wallpaper; faded in by a combo.
constexpr Color kComboInk{Palette::kComboInk.r, Palette::kComboInk.g, Palette::kComboInk.b, 0};

SpritePtr WoodPanel() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("hudWood", 128, 128, 34, Palette::kPanelWood, Palette::kPanelWoodDark, 6, true),
      40);
  return s;
}
SpritePtr Pill() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("hudPill", 128, 80, 38, {0.45f, 0.27f, 0.13f, 0.92f}, Palette::kPanelWoodDark, 4),
      38);
  return s;
}
SpritePtr RoundButton() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("hudButton", 128, 128, 44, Palette::kOrange, Palette::kOrangeDark, 7, true), 46);
  return s;
}
SpritePtr SlotPicture() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("hudSlot", 128, 128, 36, {1, 1, 1, 0.35f}, {0.6f, 0.4f, 0.2f, 0.6f}, 5), 40);
  return s;
}
SpritePtr RedBorder() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("timeAlert", 160, 160, 40, Color::clear(), Palette::kRed, 22), 60);
  return s;
}
SpritePtr BarBack() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("comboBack", 128, 48, 22, {0.4f, 0.24f, 0.12f, 0.9f}), 23);
  return s;
}
SpritePtr BarFill() {
  static SpritePtr s =
      Sprite::RoundedRect("comboFill", 256, 32, 15, {1.f, 0.78f, 0.22f, 1}, {0.9f, 0.5f, 0.1f, 1}, 3, true);
  return s;
}

// ---------------------------------------------------------------- UI helpers

GameObject* Ui(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  return CreateUiObject(name, parent, pos, size, anchor);
}

Image* AddImage(GameObject* go, SpritePtr sprite, Color color = Color::white(), bool sliced = true) {
  return AddUiImage(go, std::move(sprite), color, sliced ? ImageType::Sliced : ImageType::Simple);
}

Text* AddText(GameObject* go, const std::string& text, int size, Color color,
              TextAnchor align = TextAnchor::MiddleCenter, Color outline = Color::clear(),
              int outlineWidth = 0) {
  return AddUiText(go, text, size, color, align, outline, outlineWidth);
}

Button* AddButton(GameObject* go, std::function<void()> onClick) {
  auto* b = go->AddComponent<Button>();
  b->colors.pressedColor = {0.85f, 0.75f, 0.65f, 1};
  b->pressedScale = 0.92f;
  b->AddListener(std::move(onClick));
  return b;
}

GameObject* Stretched(const std::string& name, Transform* parent) {
  auto* go = Ui(name, parent, {0.5f, 0.5f}, {0, 0}, {0, 0});
  go->GetComponent<RectTransform>()->Stretch();
  return go;
}

// A hand pointing down at a focused object, bobbing just above it. A child of the object, so it is
// drawn in the object's own focus layer over the dimmed screen.
GameObject* FocusArrow(Transform* target) {
  auto* arrow = Ui("FocusArrow", target, {0.5f, 1}, {0, 95}, {130, 130});
  auto* image = AddImage(arrow, Sprite::Emoji("pointDown", "\xF0\x9F\x91\x87", 128), Color::white(), false);
  image->raycastTarget = false;
  image->preserveAspect = true;
  auto* anim = arrow->AddComponent<Animator>();
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  anim->AddState("bob", 0.8f, true, [](GameObject& g, float t) {
    if (auto* rt = g.GetComponent<RectTransform>())
      rt->anchoredPosition.y = 95 + 18 * std::sin(t * 6.2831853f);
  });
  anim->defaultState = "bob";
  arrow->SetActive(false);
  return arrow;
}

// ---------------------------------------------------------------- scene behaviours

// Keeps the board's world width across the screen, also when the window is resized; the wallpaper
// follows the view.
class CameraFraming : public Component {
 public:
  float keepWidth = 6.4f, keepWidth_iPad = 8;
  Ref<SpriteRenderer> wallpaper;
  Ref<GameManager> level;  // whose placed level sets the view width
  void Start() override { Apply(); }
  void LateUpdate() override {
    if (Screen::width() != w_ || Screen::height() != h_ || LevelWidth() != levelWidth_) Apply();
  }

 private:
  // The placed level's own view width (a level of few shelves shows them larger), 0 for none.
  float LevelWidth() const {
    GameManager* gm = level.get();
    if (!gm || !gm->levelParant) return 0;
    for (Transform* t : gm->levelParant->transform().children())
      if (auto* d = t->gameObject().GetComponent<LevelData>(); d && t->gameObject().activeSelf())
        return d->viewWidth;
    return 0;
  }
  void Apply() {
    w_ = Screen::width();
    h_ = Screen::height();
    levelWidth_ = LevelWidth();
    Camera* cam = GetComponent<Camera>();
    if (!cam || w_ <= 0 || h_ <= 0) return;
    Global::isIPhone = ScreenZoom::IsNarrowScreen(w_, h_);
    float width = levelWidth_ > 0 ? levelWidth_ : Global::isIPhone ? keepWidth : keepWidth_iPad;
    cam->orthographicSize = ScreenZoom::HalfHeightFor(width, w_, h_);
    if (wallpaper) wallpaper->size = {width + 0.2f, cam->orthographicSize * 2 + 0.2f};
  }
  int w_ = 0, h_ = 0;
  float levelWidth_ = 0;
};

// The onboarding tutorial's looks: the dimming layer over the whole view (a child of the camera, so
// it covers any framing), the message under the shelves and the hand that shows the move.
// A one-colour picture on the camera sized to its view (a little over, for a zoom under way), so the
// dimming layer is a fill of the screen whatever the camera shows.
class CoverCameraView : public Component {
 public:
  void LateUpdate() override {
    Transform* up = transform().parent();
    Camera* cam = up ? up->gameObject().GetComponent<Camera>() : nullptr;
    auto* r = GetComponent<SpriteRenderer>();
    if (!cam || !r || !r->sprite) return;
    Vector2 size = r->sprite->size();
    if (size.x <= 0 || size.y <= 0) return;
    float k = 1.1f;
    transform().SetLocalScale({cam->worldWidth() * k / size.x, 2 * cam->orthographicSize * k / size.y, 1});
  }
};

void BuildOnBording(GameObject* camGo, OnBording* ob) {
  auto* overlay = GameObject::Create("OnBordingOverlay", &camGo->transform());
  auto* r = overlay->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::White();
  r->color = {0.05f, 0.03f, 0.02f, 0};
  r->sortingOrder = OnBording::kOverlayOrder;
  overlay->transform().SetLocalPosition({0, 0, 0});
  overlay->AddComponent<CoverCameraView>()->LateUpdate();
  // A press on the dimmed screen (anywhere but the goods drawn above it) shows the move again.
  overlay->AddComponent<BoxCollider2D>();
  auto* press = overlay->AddComponent<SpriteClick>();
  press->clickAs = SpriteClick::ClickType::Collider;
  Ref<OnBording> tutorial = ob;
  press->OnClick.AddListener([tutorial] {
    if (tutorial) tutorial->PointOutMove();
  });
  overlay->SetActive(false);
  ob->blackOverlay = overlay;

  auto* msg = GameObject::Create("OnBordingMsg");
  auto* box = GameObject::Create("Box", &msg->transform());
  box->transform().SetLocalPosition({0, -0.75f, 0});  // the box hangs below the message's height
  auto* br = box->AddComponent<SpriteRenderer>();
  br->sprite = SlicedBorders(
      Sprite::RoundedRect("tutorialBox", 128, 96, 30, Palette::kCream, Palette::kPanelWoodDark, 4), 34);
  br->drawMode = SpriteDrawMode::Sliced;
  br->size = {5.6f, 1.1f};
  br->sortingOrder = OnBording::kHandOrder - 2;
  auto* line = GameObject::Create("Text", &box->transform());
  auto* t = line->AddComponent<Text>();
  t->fontSize = 40;
  t->color = Palette::kInk;
  t->sortingOrder = OnBording::kHandOrder - 1;
  t->text = "Drag an object onto a shelf: 3 alike clear";
  t->worldBox = {5.2f, 0.95f};  // inside the box's rim, two lines when a language needs them
  auto* view = line->AddComponent<LocalizedTextView>();
  view->Updater = t;
  if (LocalizationManager* l = LocalizationManager::instance.get())
    for (auto it = l->preLocalizeds.rbegin(); it != l->preLocalizeds.rend(); ++it)
      if (it->key == OnBording::MessageKey(0)) {
        view->SetTexts(*it);
        break;
      }
  ob->msgObject = msg->AddComponent<WorldFadeGroup>();
  ob->msgText = view;
  msg->SetActive(false);

  ob->HandObject = [tutorial = Ref<OnBording>(ob)] {
    auto* hand = GameObject::Create("OnBordingHand");
    auto* pic = GameObject::Create("Picture", &hand->transform());
    // The fingertip sits on the slot: the picture hangs below and to the right of the hand's point.
    pic->transform().SetLocalPosition({0.05f, -0.55f, 0});
    auto* hr = pic->AddComponent<SpriteRenderer>();
    hr->sprite = Sprite::Emoji("tutorialHand", "\xF0\x9F\x91\x86", 128);
    hr->sortingOrder = OnBording::kHandOrder;
    hand->AddComponent<WorldFadeGroup>();
    auto* relay = hand->AddComponent<OnBordingAnimation>();
    relay->tutorial = tutorial;
    auto* anim = hand->AddComponent<Animator>();
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    Ref<OnBordingAnimation> rr = relay;
    // A press (the hand shrinks onto the item) and a release (it lets go over the target slot).
    anim->AddState("handmovestart", 0.4f, false,
                   [](GameObject& g, float t) {
                     float k = 1 - 0.18f * t;
                     g.transform().SetLocalScale({k, k, 1});
                   })
        .AddEvent(1, "StartMove", [rr] {
          if (rr) rr->StartMove();
        });
    anim->AddState("handmoveend", 0.4f, false,
                   [](GameObject& g, float t) {
                     float k = 0.82f + 0.18f * t;
                     g.transform().SetLocalScale({k, k, 1});
                   })
        .AddEvent(1, "RestartAnimation", [rr] {
          if (rr) rr->RestartAnimation();
        });
    return hand;
  };
}

}  // namespace

// ---------------------------------------------------------------- leaving the level

void SceneExitRequests::Awake() { Service<SceneExit>::Register(this); }

void SceneExitRequests::OnDestroy() { Service<SceneExit>::Unregister(this); }

void SceneExitRequests::LoadSceneWithFade(const std::string& sceneName) {
  Debug::LogVerbose("scene requested: " + sceneName);
  requested = sceneName;
  ++requests;
  if (SceneTransition* fade = SceneTransition::Instance.get()) fade->LoadSceneWithFade(sceneName);
}

// ---------------------------------------------------------------- template

std::string GamePlayTemplate::DefaultPath() { return AssetRoot::Path("scenes/gameplay.json").string(); }

GamePlayTemplate GamePlayTemplate::Load(const std::string& path) {
  GamePlayTemplate v;
  std::ifstream in(path);
  if (!in) {
    Debug::LogError("gameplay scene template " + path + " cannot be read; using the defaults");
    return v;
  }
  try {
    std::string error;
    auto parsed = ReadJsonFile(path, &error);
    if (!parsed) throw std::runtime_error(error);
    const Json& j = *parsed;
    auto color = [](const Json& a, Color& c) {
      if (a.is_array() && a.size() == 4)
        c = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
    };
    if (auto g = j.value("GameManager", Json::object()); g.is_object()) {
      v.currentTime = g.value("currentTime", v.currentTime);
      v.ComboActiveSecond = g.value("ComboActiveSecond", v.ComboActiveSecond);
      v.comboTime = g.value("comboTime", v.comboTime);
      v.comboCompleteTime = g.value("comboCompleteTime", v.comboCompleteTime);
      v.isSessionStart = g.value("isSessionStart", v.isSessionStart);
      v.TMPro_Font_Asset = g.value("TMPro_Font_Asset", v.TMPro_Font_Asset);
      if (g.contains("stackItemColor")) color(g["stackItemColor"], v.stackItemColor);
      if (g.contains("grayScaleMat")) color(g["grayScaleMat"], v.grayScaleMat);
    }
    if (auto z = j.value("ScreenZoom", Json::object()); z.is_object()) {
      v.keepWidth = z.value("keepWidth", v.keepWidth);
      v.keepWidth_iPad = z.value("keepWidth_iPad", v.keepWidth_iPad);
    }
    if (auto p = j.value("ObjectPooling", Json::object()); p.is_object()) {
      v.coinObjectSize = p.value("coinObjectSize", v.coinObjectSize);
      v.effectObjectSize = p.value("effectObjectSize", v.effectObjectSize);
      v.magicTrailEffectSize = p.value("magicTrailEffectSize", v.magicTrailEffectSize);
    }
    if (auto a = j.value("PanelAnimation", Json::object()); a.is_object() && a.contains("PanelScale")) {
      const Json& s = a["PanelScale"];
      if (s.is_array() && s.size() == 3)
        v.PanelScale = {s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
    }
    if (auto c = j.value("Canvas", Json::object()); c.is_object()) {
      if (c.contains("referenceResolution") && c["referenceResolution"].size() == 2)
        v.referenceResolution = {c["referenceResolution"][0].get<float>(),
                                 c["referenceResolution"][1].get<float>()};
      v.matchWidthOrHeight = c.value("matchWidthOrHeight", v.matchWidthOrHeight);
    }
    v.audioClones = j.value("audioClones", v.audioClones);
  } catch (const std::exception& e) {
    Debug::LogError("gameplay scene template " + path + ": " + e.what() + "; using the defaults");
    return GamePlayTemplate{};
  }
  return v;
}

// ---------------------------------------------------------------- the scene, part by part

namespace {
// What the parts of the scene hand each other while it is built.
struct GamePlayParts {
  const GamePlayTemplate& v;
  GameObject* camGo = nullptr;
  Camera* cam = nullptr;
  GameManager* gm = nullptr;
  PowerUpManager* powerUps = nullptr;
  OnBording* onBording = nullptr;
  CameraFraming* framing = nullptr;
  SceneContext* context = nullptr;  // what the scene's components reach each other by
  Transform* ct = nullptr;          // the HUD canvas
  GameObject* pause = nullptr;      // the header's pause button
  GameObject* dim = nullptr;        // the tutorials' dimming layer
};

// The game's audio and the player's language.
void BuildServices(GamePlayParts& p) {
  const GamePlayTemplate& v = p.v;
  // The audio device's state must exist before the audio controller's clip cache: statics die in
  // reverse order, and a clip outliving the device state would unregister from freed memory.
  (void)AudioDevice::isOpen();
  AudioManager::CreateGameAudio(v.audioClones);
  // Keyed texts (booster titles and messages, labels) read the player's language from here.
  LocalizationManager::CreateGameLocalization();
}

// The camera that keeps the board's width, and the wallpaper behind the board.
void BuildWorld(GamePlayParts& p) {
  const GamePlayTemplate& v = p.v;
  // World: camera, wallpaper, controllers, floor and the level's parent.
  auto* camGo = p.camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = p.cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = {0.98f, 0.88f, 0.72f, 1};
  auto* framing = p.framing = camGo->AddComponent<CameraFraming>();
  framing->keepWidth = v.keepWidth;
  framing->keepWidth_iPad = v.keepWidth_iPad;
  auto* wall = GameObject::Create("Wallpaper", &camGo->transform());
  auto* wr = wall->AddComponent<SpriteRenderer>();
  wr->sprite = SlicedBorders(
      Sprite::RoundedRect("wallpaper", 16, 256, 0, {1.f, 0.93f, 0.8f, 1}, Color::clear(), 0, true), 0);
  wr->drawMode = SpriteDrawMode::Sliced;
  wr->sortingOrder = -100;
  framing->wallpaper = wr;
  {
    // Apply the framing now so everything placed below sees the final camera.
    float width =
        ScreenZoom::IsNarrowScreen(Screen::width(), Screen::height()) ? v.keepWidth : v.keepWidth_iPad;
    cam->orthographicSize = ScreenZoom::HalfHeightFor(width, Screen::width(), Screen::height());
    Global::isIPhone = ScreenZoom::IsNarrowScreen(Screen::width(), Screen::height());
  }
}

// The level controller and its helpers: pooling, boosters, the level sequence, the onboarding, the
// floor and the level's parent.
void BuildControllers(GamePlayParts& p) {
  const GamePlayTemplate& v = p.v;
  auto* gmGo = GameObject::Create("GameManager");
  // What the scene's components reach each other by (platform/SceneContext.h).
  SceneContext* context = p.context = MakeSceneContext();
  auto* gm = p.gm = GameManager::AddTo(gmGo, context);
  p.framing->level = gm;
  gm->clock->currentTime = v.currentTime;
  gm->combo->ComboActiveSecond = v.ComboActiveSecond;
  gm->combo->comboTime = v.comboTime;
  gm->combo->comboCompleteTime = v.comboCompleteTime;
  gm->isSessionStart = v.isSessionStart;
  gm->TMPro_Font_Asset = v.TMPro_Font_Asset;
  gm->clock->grayScaleMat = v.grayScaleMat;
  auto* poolGo = GameObject::Create("ObjectPooling");
  auto* pool = poolGo->AddComponent<ObjectPooling>();
  context->Provide<ObjectPooling>(pool);
  pool->coinObjectSize = v.coinObjectSize;
  pool->effectObjectSize = v.effectObjectSize;
  pool->magicTrailEffectSize = v.magicTrailEffectSize;
  BoardTheme::Install(gm);
  pool->UseTemplates(BoardTheme::PoolTemplates());
  gm->stackItemColor = v.stackItemColor;
  // The scene may be built in the background, before any of its objects wakes: `instance` of its
  // controllers still names the previous scene's (or none), so the builder keeps its own pointers.
  p.powerUps = GameObject::Create("PowerUpManager")->AddComponent<PowerUpManager>();
  LevelManager::AddTo(context);
  p.onBording = GameObject::Create("OnBording")->AddComponent<OnBording>();
  PowerUpManager::Provide(context, p.powerUps);
  OnBording::Provide(context, p.onBording);
  BuildOnBording(p.camGo, p.onBording);

  float top = p.cam->orthographicSize, half = p.cam->worldWidth() / 2;
  auto* floor = GameObject::Create("BottomCollider");
  auto* fr = floor->AddComponent<SpriteRenderer>();
  fr->sprite = BoardTheme::ShelfBoardSprite();
  fr->drawMode = SpriteDrawMode::Sliced;
  fr->size = {half * 2, 0.3f};
  fr->sortingOrder = SortingOrder::kShadow;
  auto* fc = floor->AddComponent<BoxCollider2D>();
  fc->size = {half * 2, 0.3f};
  fc->isStatic = true;
  floor->transform().SetPosition({0, -top + 0.3f, 0});
  floor->SetActive(false);
  gm->bottomCollider = floor;
  gm->levelParant = GameObject::Create("LevelParent");
}

// The HUD canvas and, under everything else of it, the red border of the last 15 seconds.
void BuildHudCanvas(GamePlayParts& p) {
  const GamePlayTemplate& v = p.v;
  GameManager* gm = p.gm;
  // HUD canvas.
  auto* canvasGo = GameObject::Create("HudCanvas");
  canvasGo->AddComponent<RectTransform>();
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->referenceResolution = v.referenceResolution;
  canvas->matchWidthOrHeight = v.matchWidthOrHeight;
  Transform* ct = p.ct = &canvasGo->transform();

  // Red border of the last 15 seconds, under everything else of the HUD.
  auto* alert = Stretched("TimeAlert", ct);
  AddImage(alert, RedBorder(), {1, 1, 1, 0.9f})->raycastTarget = false;
  alert->SetActive(false);
  gm->clock->timeAlert = alert;
}

// The header: pause, level, the timer with its tutorial, coins, progress.
void BuildHeader(GamePlayParts& p) {
  GameManager* gm = p.gm;
  Transform* ct = p.ct;
  // Header: pause, level, timer, coins, progress.
  auto* header = Ui("Header", ct, {0.5f, 1}, {0, -112}, {1040, 196});
  AddImage(header, WoodPanel());
  gm->header = header;
  Transform* ht = &header->transform();

  auto* pause = p.pause = Ui("PauseButton", ht, {0, 0.5f}, {92, 0}, {136, 136});
  AddImage(pause, RoundButton());
  for (int i = -1; i <= 1; i += 2) {
    auto* bar = Ui("Bar", &pause->transform(), {0.5f, 0.5f}, {i * 20.f, 0}, {24, 64});
    AddImage(bar, SlicedBorders(Sprite::RoundedRect("pauseBar", 24, 64, 10, Color::white()), 10))
        ->raycastTarget = false;
  }

  // The header's figures sit on dark pills, where light text reads clearly (over 7:1); on the bare
  // wood it would not.
  AddImage(Ui("LevelPill", ht, {0, 0.5f}, {265, 0}, {190, 96}), Pill())->raycastTarget = false;
  auto* lv = Ui("LevelText", ht, {0, 0.5f}, {265, 0}, {176, 90});
  gm->levelText = AddText(lv, LocalizationManager::TextOr("level_short", "Lv.") + " 1", 52, Palette::kCream);
  LocalizationManager::UseLanguageFont(gm->levelText.get());
  gm->levelText->bestFit = true;  // "Lv. 200" fits its pill too

  auto* timer = Ui("LevelTimeMain", ht, {0.5f, 0.5f}, {0, 0}, {300, 150});
  gm->clock->timerBase = AddImage(timer, Pill());
  gm->clock->levelTimeMain = timer;
  auto* timeGo = Ui("TimeText", &timer->transform(), {0.5f, 0.5f}, {0, 4}, {290, 140});
  gm->clock->timeText =
      AddText(timeGo, "02:00", 92, Color::white(), TextAnchor::MiddleCenter, Color::clear(), 0);
  {
    Ref<Text> tt = gm->clock->timeText;
    auto* anim = timer->AddComponent<Animator>();
    // "enable": the timer throbs and reddens while time runs short; "disable" brings it back.
    anim->AddState("enable", 0.7f, true, [tt](GameObject& g, float t) {
      float k = 1 + 0.09f * std::sin(t * 3.14159265f);
      g.transform().SetLocalScale({k, k, 1});
      if (tt) tt->color = Color::Lerp(Color::white(), {1.f, 0.42f, 0.36f, 1}, std::sin(t * 3.14159265f));
    });
    anim->AddState("disable", 0.2f, false, [tt](GameObject& g, float t) {
      float k = 1 + (g.transform().localScale().x - 1) * (1 - t);
      g.transform().SetLocalScale({k, k, 1});
      if (tt) tt->color = Color::Lerp(tt->color, Color::white(), t);
    });
    anim->SetEnabled(false);  // switched on by the first alert
  }
  // The timer tutorial: the focus lifts the timer over a dimmed screen with a message under it.
  auto* dim = p.dim = Stretched("FocusDim", ct);
  AddImage(dim, Sprite::White(), {0.1f, 0.05f, 0.02f, 0}, false);
  {
    // Its own layer just under the focused object's, so that it dims the whole screen: the board,
    // the header and the booster bar alike.
    auto* layer = dim->AddComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = ObjectFocus::kFocusOrder - 1;
  }
  dim->SetActive(false);
  auto* msg = Ui("TimerTutorialMsg", &timer->transform(), {0.5f, 0}, {0, -190}, {900, 190});
  AddImage(msg,
           SlicedBorders(
               Sprite::RoundedRect("tipBack", 128, 96, 30, Palette::kCream, Palette::kPanelWoodDark, 4), 34));
  auto* msgText = Ui("Text", &msg->transform(), {0.5f, 0.5f}, {0, 0}, {860, 170});
  LocalizationManager::UseLanguageFont(
      AddText(msgText,
              LocalizationManager::TextOr("timer_tutorial_msg",
                                          "Beat the clock! It starts with your first move. Tap to play."),
              46, Palette::kInk));
  auto* msgGroup = msg->AddComponent<CanvasGroup>();
  msgGroup->alpha = 0;
  auto* focus = timer->AddComponent<ObjectFocus>();
  focus->animInstantiateParent = dim;
  focus->objectMsg = msgGroup;
  Ref<GameManager> gmRef = gm;
  auto tutorialDone = [gmRef, msgGroup = Ref<CanvasGroup>(msgGroup)] {
    if (!gmRef || !gmRef->clock->isTimerTutorial) return;
    gmRef->clock->GameTimerTutorials();
    if (msgGroup) msgGroup->alpha = 0;
  };
  AddButton(timer, tutorialDone)->pressedScale = 1;
  AddButton(dim, tutorialDone)->pressedScale = 1;

  AddImage(Ui("CoinPill", ht, {1, 0.5f}, {-280, 0}, {160, 96}), Pill())->raycastTarget = false;
  // The coin sits in the pill's round end, centred on it, so that its rim stays inside the pill.
  auto* coinIcon = Ui("CoinTarget", ht, {1, 0.5f}, {-312, 0}, {72, 72});
  AddImage(coinIcon, DefaultItemPack::Get("coin"), Color::white(), false)->preserveAspect = true;
  gm->coins->CoinTarget = coinIcon;
  auto* coinText = Ui("LevelcoinText", ht, {1, 0.5f}, {-238, 0}, {68, 90});
  gm->coins->LevelcoinText = AddText(coinText, "0", 52, Palette::kCream, TextAnchor::MiddleLeft);
  gm->coins->LevelcoinText->bestFit = true;

  auto* progress = Ui("Progress", ht, {1, 0.5f}, {-100, 0}, {160, 84});
  AddImage(progress, Pill());
  auto* progressText = Ui("coutText", &progress->transform(), {0.5f, 0.5f}, {0, 0}, {160, 84});
  gm->coutText = AddText(progressText, "0 / 0", 40, Palette::kCream);
}

// The combo bar under the header.
void BuildComboBar(GamePlayParts& p) {
  GameManager* gm = p.gm;
  Transform* ct = p.ct;
  // Combo bar under the header.
  auto* combo = Ui("ComboSliderMain", ct, {0.5f, 1}, {0, -262}, {640, 84});
  gm->combo->comboSliderMain = combo->AddComponent<CanvasGroup>();
  auto* comboBack = Ui("ComboBack", &combo->transform(), {0.5f, 0}, {0, 18}, {600, 34});
  // The bar floats over the top shelves: it shows, but presses go through it to the items.
  AddImage(comboBack, BarBack())->raycastTarget = false;
  auto* fill = Ui("ComboSliderFill", &comboBack->transform(), {0.5f, 0.5f}, {0, 0}, {588, 24});
  auto* fillImage = AddImage(fill, BarFill(), Color::white(), false);
  fillImage->raycastTarget = false;
  fillImage->type = ImageType::Filled;
  fillImage->fillMethod = FillMethod::Horizontal;
  fillImage->fillAmount = 0;
  gm->combo->comboSliderFill = fillImage;
  auto* comboText = Ui("ComboSliderText", &combo->transform(), {0.5f, 1}, {0, -10}, {600, 60});
  gm->combo->comboSliderText = AddText(comboText, LocalizationManager::TextOr("combo", "Combo") + " x1", 46,
                                       kComboInk, TextAnchor::MiddleCenter, Color::white(), 4);
  LocalizationManager::UseLanguageFont(gm->combo->comboSliderText.get());
}

// The booster bar: named slots the boosters fill with their buttons and the magic meter.
void BuildBoosterBar(GamePlayParts& p) {
  Transform* ct = p.ct;
  // Booster bar: empty named slots the boosters fill with their buttons and the magic meter.
  auto* bar = Ui("BoosterBar", ct, {0.5f, 0}, {0, 120}, {1040, 200});
  p.onBording->hudToDim.emplace_back(bar);  // dimmed with the board during the tutorial
  AddImage(bar, WoodPanel());
  // Four booster buttons spread across the bar; the magic meter, a long bar, sits just above it.
  for (int i = 0; i < 4; ++i) {
    auto* slot = Ui("BoosterSlot" + std::to_string(i), &bar->transform(), {0, 0.5f}, {145.f + 250.f * i, 0},
                    {176, 176});
    AddImage(slot, SlotPicture())->raycastTarget = false;
  }
  Ui("MagicMeterSlot", &bar->transform(), {0.5f, 1}, {0, 62}, {720, 80});
  // The boosters fill the slots; their panels sit under the result panels made below.
  if (PowerUpManager* pm = p.powerUps) {
    pm->pauseBtn = p.pause;
    BoosterHud::Build(pm, ct);
    // The booster teaching and the magic meter's explanation share the timer tutorial's dimming and
    // get an arrow each.
    for (GameObject* target : {pm->magnet().view.button ? &pm->magnet().view.button->gameObject() : nullptr,
                               pm->shuffle().view.button ? &pm->shuffle().view.button->gameObject() : nullptr,
                               pm->freeze().view.button ? &pm->freeze().view.button->gameObject() : nullptr,
                               pm->magic().meter.get()})
      if (auto* f = target ? target->GetComponent<ObjectFocus>() : nullptr) {
        f->animInstantiateParent = p.dim;
        f->animObject = FocusArrow(&target->transform());
      }
  }
}

// The add-time badge.
void BuildAddTimer(GamePlayParts& p) {
  Transform* ct = p.ct;
  // Add-time badge.
  auto* addTimer = Ui("AddTimer", ct, {0.5f, 0.5f}, {0, 0}, {300, 150});
  AddImage(addTimer, RoundButton())->raycastTarget = false;
  AddText(Ui("Text", &addTimer->transform(), {0.5f, 0.5f}, {0, 0}, {300, 150}),
          LocalizationManager::TextOr("plus_60s", "+60s"), 80, Color::white(), TextAnchor::MiddleCenter,
          Palette::kOrangeDark, 5);
  addTimer->AddComponent<CanvasGroup>()->alpha = 0;
  addTimer->SetActive(false);
  p.gm->clock->addTimer = addTimer;
}

// The result, pause and quit panels over the HUD, and the way out of the level.
void BuildPanels(GamePlayParts& p) {
  Ref<GameManager> gmRef = p.gm;
  // The result, pause and quit panels over the HUD.
  LevelPanelsView::Build(p.gm, p.ct, p.v.PanelScale);
  AddButton(p.pause, [gmRef] {
    if (gmRef) gmRef->pause->PausePanelOpen();
  });
  // Leaving the level asks for "HomeScreen"; until the scene transition exists the host acts on it.
  GameObject::Create("SceneExit")->AddComponent<SceneExitRequests>();
}

// The rewarded-video service and the toast line.
void BuildAdsAndToasts() {
  // The rewarded-video service (one of each wrapper for the run): chain-lock and booster offers
  // go through its ShowRewardedVideo.
  if (!MediationAdsManager::instance)
    GameObject::Create("MediationAdsManager")->AddComponent<MediationAdsManager>();
  if (!AdsManager::instance) GameObject::Create("AdsManager")->AddComponent<AdsManager>();
  MediationAdsManager::WireBoard();
  // Short notices ("Rewarded video unavailable", "All objects are same!", the lock messages) go on the
  // game's toast line, kept across scenes over every panel.
  ToastManager::CreateGameToast();
}
}  // namespace

void GamePlayScene::Build(const GamePlayTemplate& v) {
  GamePlayParts parts{v};
  BuildServices(parts);
  BuildWorld(parts);
  BuildControllers(parts);
  BuildHudCanvas(parts);
  BuildHeader(parts);
  BuildComboBar(parts);
  BuildBoosterBar(parts);
  BuildAddTimer(parts);
  BuildPanels(parts);
  BuildAdsAndToasts();
}

void GamePlayScene::Register() {
  SceneManager::RegisterScene(SceneName::kGamePlay, [](Scene&) { Build(GamePlayTemplate::Load()); });
}

GamePlayRuntime::Options GamePlayScene::SessionOptions(GamePlayRuntime::Options base,
                                                       const GamePlayTemplate& values) {
  base.keepWidth = values.keepWidth;
  base.buildScene = [values](GamePlayRuntime&) { Build(values); };
  return base;
}

}  // namespace sw
