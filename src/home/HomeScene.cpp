/*
 * Builds the whole home scene in code: services, camera, canvas, controller, tabs, header, footer
 * and panels. HomeTemplate::Load reads the adjustable values from a JSON file and falls back to
 * defaults when it is missing or malformed. HomeScene::Build then runs the part builders in a
 * fixed order, and they pass objects to each other through HomeParts. Each builder wires its
 * buttons to the HomeScreen, the PacksManager or the panel's own component, which hold the
 * behaviour. The order matters, because later builders use the canvas, controller, tabs and
 * managers that earlier ones stored.
 */
#include "home/HomeScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "board/DefaultItemPack.h"
#include "home/GoodsPackUnlockAnimation.h"
#include "home/HomeLooks.h"
#include "home/HomeScreen.h"
#include "home/LevelPath.h"
#include "home/PacksManager.h"
#include "platform/Animator.h"
#include "platform/AssetRoot.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"
#include "platform/formats/JsonRecord.h"
#include "play/ObjectFocus.h"
#include "play/PanelAnimation.h"
#include "play/ScrollController.h"
#include "play/SwipeManager.h"
#include "progression/LevelPlayPanel.h"
#include "services/AudioManager.h"
#include "services/LanguageSelectionPanel.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw {

using namespace home_looks;

namespace {

constexpr const char* kGear = "\xE2\x9A\x99\xEF\xB8\x8F";
constexpr const char* kHouse = "\xF0\x9F\x8F\xA0";
constexpr const char* kBox = "\xF0\x9F\x93\xA6";
constexpr const char* kMusic = "\xF0\x9F\x8E\xB5";
constexpr const char* kSpeaker = "\xF0\x9F\x94\x8A";
constexpr const char* kVibrate = "\xF0\x9F\x93\xB3";
constexpr const char* kStar = "\xE2\xAD\x90";
constexpr const char* kThumb = "\xF0\x9F\x91\x8D";
constexpr const char* kShare = "\xF0\x9F\x93\xA4";
constexpr const char* kShield = "\xF0\x9F\x9B\xA1\xEF\xB8\x8F";
constexpr const char* kGlobe = "\xF0\x9F\x8C\x90";
constexpr const char* kPointDown = "\xF0\x9F\x91\x87";
constexpr const char* kSparkle = "\xE2\x9C\xA8";

float OutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

// A picture of the pack for its tile and its reveal: its emoji, or one of the built-in goods.
SpritePtr PackPicture(const HomePack& p) {
  // A pack without an icon borrows the first built-in good, which needs that list of names to hold
  // at least one.
  if (p.icon.empty()) return DefaultItemPack::Get(DefaultItemPack::Names().front());
  return Sprite::Emoji("pack_" + p.packName, p.icon, 128);
}

// A toggle row: icon, label, and the switch (on / off looks).
ToggleButton* ToggleRow(const std::string& name, Transform* parent, Vector2 pos, const char* emoji,
                        const std::string& key) {
  auto* row = Ui(name + "Row", parent, pos, {720, 150});
  Pic(Ui("Icon", T(row), {-290, 0}, {110, 110}), Emoji(name, emoji));
  auto* label = Ui("Label", T(row), {-40, 0}, {360, 110});
  Keyed(label, key, 56, kInk, Color::clear())->alignment = TextAnchor::MiddleLeft;
  auto* sw = Ui(name, T(row), {250, 0}, {200, 110});
  // The switch needs an invisible area to take presses over its full 200 by 110. It covers the
  // switch alone, so the icon and label beside it are not part of it.
  Image* area = Pic(sw, Sprite::White(), Color::clear(), true);
  area->preserveAspect = false;
  area->isHitArea = true;
  auto* on = Ui("ToggleOn", T(sw), {0, 0}, {200, 110});
  Pic(on, SwitchOn());
  Pic(Ui("Knob", T(on), {45, 0}, {90, 90}), Sprite::Circle("knob", 90, Color::white()));
  auto* off = Ui("ToggleOff", T(sw), {0, 0}, {200, 110});
  Pic(off, SwitchOff());
  Pic(Ui("Knob", T(off), {-45, 0}, {90, 90}), Sprite::Circle("knob", 90, Color::white()));
  MakeButton(sw);
  auto* t = sw->AddComponent<ToggleButton>();
  // Both looks exist from the start, with the knob at 45 to the right for on and 45 to the left
  // for off. The ToggleButton gets the pair so that it can switch between them.
  t->onLook = on;
  t->offLook = off;
  return t;
}

Button* SettingsButton(const std::string& name, Transform* parent, Vector2 pos, const char* emoji,
                       const std::string& key, SpritePtr look) {
  auto* go = Ui(name, parent, pos, {400, 150});
  Pic(go, std::move(look));
  Pic(Ui("Icon", T(go), {-150, 4}, {72, 72}), Emoji(name, emoji));
  // The text box runs from 38 - 148 = -110 to 186 and the icon from -186 to -114, so long
  // translations stay clear of the icon as long as they keep to their box.
  Keyed(Ui("Text", T(go), {38, 4}, {296, 120}), key, 44);
  return MakeButton(go);
}

// The coin burst of CoinAddEffect and LivesAddEffect: a few sparkles that rise and fade.
GameObject* Burst(Transform* parent, const char* emoji, float spread) {
  auto* go = Ui("AddEffect", parent, {0, 0}, {10, 10});
  for (int i = 0; i < 5; ++i) {
    // Five sparks lie 72 degrees apart on a circle.
    float a = 6.2831853f * i / 5;
    auto* s = Ui("Spark", T(go), {0, 0}, {70, 70});
    Image* im = Pic(s, Emoji("spark", emoji));
    Ref<Image> img = im;
    Ref<RectTransform> rt = s->GetComponent<RectTransform>();
    // Half the spread is added to the height, so the ring drifts upward as it opens. With a spread
    // of 110 the first spark ends at (110, 55).
    Vector2 to{std::cos(a) * spread, std::sin(a) * spread + spread / 2};
    // The tween holds Refs and checks them on each step, so a spark removed before the 0.8 s are
    // over does no harm to the callback.
    Tween::Value(s, 0, 1, 0.8f, [img, rt, to](float t) {
      if (rt) rt->anchoredPosition = to * t;
      if (img) img->color.a = 1 - t;
    }).SetUpdate(true);
  }
  return go;
}

// The reveal panel's open and close: the card pops in; on close it fades and the pack flies off.
void RevealAnimations(Animator* anim, Ref<GameObject> card, Vector3 rest, std::function<void()> atEnd) {
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  // The state names are plain strings, and RevealPanel keeps its openState and closeState as
  // strings too. Renaming a state here means changing the matching string there.
  anim->AddState("NewPackPanelOpen", 0.5f, false, [card, rest](GameObject&, float t) {
    if (!card) return;
    // The scale starts at 0, passes a little beyond the rest size and settles on it.
    float k = OutBack(t);
    card->transform().SetLocalScale({rest.x * k, rest.y * k, 1});
    // The closing state leaves the card at alpha 0, so opening must restore it or a second reveal
    // would stay invisible.
    if (auto* g = card->GetComponent<CanvasGroup>()) g->alpha = 1;
  });
  // The event sits at 1.0, the end of the state, so the pack starts to fly only once the card has
  // faded out. This is the step that leads from Claim to MoveItems.
  anim->AddState("NewPackPanelClose", 0.3f, false,
                 [card](GameObject&, float t) {
                   if (auto* g = card ? card->GetComponent<CanvasGroup>() : nullptr) g->alpha = 1 - t;
                 })
      .AddEvent(1.0f, "MoveItems", std::move(atEnd));
}

}  // namespace

// ---------------------------------------------------------------- template

std::string HomeTemplate::DefaultPath() { return AssetRoot::Path("scenes/home.json").string(); }

// Reads the template as a whole or not at all. An unreadable file, a value of the wrong type or a
// broken limit is logged and gives the defaults, so the scene can still be built. The privacy page
// is the exception: a refused path keeps its default alone and the other values are still read.
HomeTemplate HomeTemplate::Load(const std::string& path) {
  HomeTemplate v;
  std::string error;
  auto parsed = ReadJsonFile(path, &error);
  if (!parsed) {
    Debug::LogError("home scene template " + path + ": " + error + "; using the defaults");
    return v;
  }
  try {
    const Json& j = *parsed;
    // A page of the asset folder: a path that would leave it keeps the shipped one.
    std::string page = j.value("privacyPage", v.privacyPage);
    // The path is judged part by part, not as a piece of text. "legal/page.html" is accepted,
    // "../page.html" is refused, and so are an empty path and one that is not relative. Two dots
    // inside a longer file name do not count as a step up.
    std::filesystem::path rel(page);
    bool inside =
        !page.empty() && rel.is_relative() &&
        std::none_of(rel.begin(), rel.end(), [](const std::filesystem::path& part) { return part == ".."; });
    if (inside)
      v.privacyPage = page;
    else
      Debug::LogError("home scene template " + path +
                      ": privacyPage must name a file inside the asset folder");
    // Sections and members that are absent keep the defaults already in v. A resolution without
    // exactly two entries is ignored, but two entries that are not numbers throw and so discard
    // the whole template.
    if (auto c = j.value("Canvas", Json::object()); c.is_object()) {
      if (c.contains("referenceResolution") && c["referenceResolution"].size() == 2)
        v.referenceResolution = {c["referenceResolution"][0].get<float>(),
                                 c["referenceResolution"][1].get<float>()};
      v.matchWidthOrHeight = c.value("matchWidthOrHeight", v.matchWidthOrHeight);
    }
    if (auto a = j.value("PanelAnimation", Json::object()); a.is_object() && a.contains("PanelScale")) {
      const Json& s = a["PanelScale"];
      if (s.is_array() && s.size() == 3)
        v.PanelScale = {s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
    }
    // The limits below throw, so a single bad pack discards the whole template and not just that
    // pack. This keeps the tile indices in step with the list in the file.
    const Json packs = j.value("Packs", Json::array());
    if (!packs.is_array() || packs.size() > 200)
      throw std::runtime_error("Packs: a list of at most 200 packs");
    for (const Json& p : packs) {
      HomePack pack;
      // The name is the one required member, as at() throws when it is missing. Without the others
      // a pack opens at level 1, shows a built-in picture and has no goods.
      pack.packName = p.at("packName").get<std::string>();
      pack.unlockLevel = p.value("packUnlockLevel", 1);
      pack.icon = p.value("icon", std::string());
      const Json goods = p.value("goods", Json::array());
      if (!goods.is_array() || goods.size() > 12) throw std::runtime_error("Packs: at most 12 goods a pack");
      for (const Json& g : goods) {
        // The limit counts bytes, not characters: one emoji made of several code points can take
        // well over four bytes.
        if (!g.is_string() || g.get<std::string>().empty() || g.get<std::string>().size() > 32)
          throw std::runtime_error("Packs: a good is an emoji of 1 to 32 bytes");
        pack.goods.push_back(g.get<std::string>());
      }
      if (pack.packName.empty() || pack.packName.size() > 64)
        throw std::runtime_error("Packs: a pack name of 1 to 64 characters");
      if (pack.unlockLevel < 1 || pack.unlockLevel > 100000)
        throw std::runtime_error("Packs: " + pack.packName + ": unlock level outside 1..100000");
      v.packs.push_back(std::move(pack));
    }
  } catch (const std::exception& e) {
    Debug::LogError("home scene template " + path + ": " + e.what() + "; using the defaults");
    // By now v may be half filled, so a fresh template is returned in its place.
    return HomeTemplate{};
  }
  return v;
}

// ---------------------------------------------------------------- the scene, part by part

namespace {
// What the parts of the scene hand each other while it is built.
struct HomeParts {
  // A reference to the caller's template, good only while the scene is being built. A callback
  // that runs later must copy what it needs, as the goods card does with its list of packs.
  const HomeTemplate& v;
  Camera* cam = nullptr;
  Transform* ct = nullptr;  // the home canvas
  HomeScreen* home = nullptr;
  PacksManager* packs = nullptr;
  GameObject* homeTab = nullptr;
  GameObject* packsTab = nullptr;
  SceneContext* context = nullptr;  // what the scene's components reach each other by
};

// The game's audio and the player's language.
void BuildServices() {
  // The audio device's state must exist before the audio controller's clip cache (see GamePlayScene).
  (void)AudioDevice::isOpen();
  AudioManager::CreateGameAudio();
  LocalizationManager::CreateGameLocalization();
}

// The camera and the home canvas.
void BuildCanvas(HomeParts& p) {
  const HomeTemplate& v = p.v;
  auto* camGo = GameObject::Create("Main Camera");
  // The canvas below takes its reference size and its width-or-height matching from the template,
  // so positions in the builders are in those canvas units, not in pixels.
  camGo->tag = "MainCamera";
  auto* cam = p.cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = kBackdrop;

  auto* canvasGo = GameObject::Create("HomeCanvas");
  canvasGo->AddComponent<RectTransform>();
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->referenceResolution = v.referenceResolution;
  canvas->matchWidthOrHeight = v.matchWidthOrHeight;
  // The builders after this one hang their parts on this transform, so the canvas has to come
  // before them.
  p.ct = T(canvasGo);
}

// The home screen's controller (tabs switched by a swipe) and the wallpaper.
void BuildController(HomeParts& p) {
  const HomeTemplate& v = p.v;
  auto* homeGo = GameObject::Create("HomeScreen");
  auto* home = p.home = homeGo->AddComponent<HomeScreen>();
  // What the scene's components reach each other by (platform/SceneContext.h).
  SceneContext* context = p.context = MakeSceneContext();
  home->context = context;
  // The context must exist before the packs tab and the level start panel are built, since each of
  // them registers itself in it.
  context->Provide<HomeScreen>(home);
  {
    // Swiping across the screen switches the tabs.
    auto* swipe = homeGo->AddComponent<SwipeManager>();
    // Callbacks in this scene hold a Ref and test it first, since a listener may be called when
    // its target is gone. A raw pointer captured here would have no such test.
    Ref<HomeScreen> hs = home;
    swipe->SwipeBegan.AddListener([hs] {
      if (hs) hs->TabSwipeBegan();
    });
    // The flag carries the direction of the swipe: true for left and false for right.
    // TabSwipeBegan is told separately when a swipe starts.
    swipe->LeftSwipe.AddListener([hs] {
      if (hs) hs->TabSwipe(true);
    });
    swipe->RightSwipe.AddListener([hs] {
      if (hs) hs->TabSwipe(false);
    });
  }
  home->mainCm = p.cam;
  // The page is joined to the asset root here, which is why Load refuses a path that would climb
  // out of it.
  home->privacyPage = AssetRoot::Path(v.privacyPage);
  auto* wall = Stretched("Wallpaper", p.ct);
  Pic(wall, Wallpaper())->preserveAspect = false;
}

// The home tab: the shop's shelf, the next level and its play button, the first-visit hint.
void BuildHomeTab(HomeParts& p) {
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  Ref<HomeScreen> h = home;
  auto* homeTab = p.homeTab = Stretched("HomeTab", ct);
  // Despite its name this member holds the home tab's object, not the controller. HomeLives uses
  // its parent, the canvas, when it finds no header slot.
  home->homeScreen = homeTab;
  // The shop's shelf carries the path of the coming levels.
  auto* shelf = Ui("Shelf", T(homeTab), {0, 430}, {820, 300});
  Pic(shelf, ShelfPicture());
  LevelPath::Build(T(shelf), {0, 0}, 800);

  auto* caption = Ui("LevelCaption", T(homeTab), {0, 60}, {640, 230});
  Pic(caption, CaptionPicture());
  // The border is 40 units larger than the caption both ways, so it shows 20 units on each side.
  // It starts hidden, as does the difficulty text below.
  auto* redBorder = Ui("RedBorder", T(caption), {0, 0}, {680, 270});
  Pic(redBorder, RedBorderPicture());
  redBorder->SetActive(false);
  home->redBorder = redBorder;
  auto* lvl = Stretched("LvlText", T(caption));
  Text* lvlText = Keyed(lvl, "level", 92, kCream, kWoodDark, 6);
  // This relies on Keyed having put a LocalizedTextView on the object. The result is used without
  // a check, so a plain label here would crash.
  lvl->GetComponent<LocalizedTextView>()->isLevelText = true;
  home->LvlText = lvlText;
  auto* type = Ui("LvlTypeText", T(caption), {0, -70}, {560, 80});
  home->LvlTypeText = Keyed(type, "super_hard", 56, {1.f, 0.5f, 0.42f, 1}, kRedDark, 5);
  type->SetActive(false);

  auto* play = Ui("PlayButton", T(homeTab), {0, -230}, {620, 230});
  Pic(play, GreenButton());
  Keyed(Ui("Text", T(play), {0, 6}, {540, 180}), "play", 104, Color::white(), kGreenDark, 6);
  Button* playBtn = MakeButton(play);
  playBtn->interactable = false;  // the home start enables it after its moment
  playBtn->AddListener([h] {
    if (h) h->StartGame();
  });
  home->playBtn = playBtn;
  {
    // The play button breathes, inviting a press.
    auto* anim = play->AddComponent<Animator>();
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    anim->AddState("Breathe", 1.4f, true, [](GameObject& g, float t) {
      // While the button is held the breathing leaves its scale alone, so the two do not fight
      // over it.
      if (g.GetComponent<Button>() && g.GetComponent<Button>()->isPressed()) return;
      // One loop is one full sine wave, so the scale goes from 1 to 1.05, down to 0.95 and back to
      // 1, and the loop restarts without a jump.
      float k = 1 + 0.05f * std::sin(t * 6.2831853f);
      g.transform().SetLocalScale({k, k, 1});
    });
    anim->defaultState = "Breathe";
  }
  // The first-visit hint: the play button is lifted over a dimmed screen with a hand on it.
  auto* dim = Stretched("FocusDim", ct);
  // The shade takes the presses around Play: nothing under it opens while it shows.
  Pic(dim, Sprite::White(), {0.1f, 0.05f, 0.02f, 0}, true)->preserveAspect = false;
  {
    // The shade gets a sorting order of its own, one below the order used for focus, so that it
    // lies beneath the lifted play button but above the ordinary parts of the canvas.
    auto* layer = dim->AddComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = ObjectFocus::kFocusOrder - 1;
  }
  dim->SetActive(false);
  // The hand is a child of the play button, so it moves and breathes with it. Its height of 200 is
  // repeated in the bob below, which writes the position anew on each step, so both numbers must
  // change together.
  auto* arrow = Ui("FocusArrow", T(play), {0, 200}, {150, 150});
  Pic(arrow, Emoji("pointDown", kPointDown));
  {
    auto* anim = arrow->AddComponent<Animator>();
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    anim->AddState("bob", 0.8f, true, [](GameObject& g, float t) {
      if (auto* rt = g.GetComponent<RectTransform>())
        rt->anchoredPosition.y = 200 + 20 * std::sin(t * 6.2831853f);
    });
    anim->defaultState = "bob";
  }
  arrow->SetActive(false);
  auto* focus = play->AddComponent<ObjectFocus>();
  // ObjectFocus gets the shade and the hand while both are inactive, and the shade's colour starts
  // fully transparent. HomeScreen reaches the hint through playFocus.
  focus->animInstantiateParent = dim;
  focus->animObject = arrow;
  home->playFocus = focus;
}

// The packs tab: the list of item packs, and the card with a pressed pack's goods.
void BuildPacksTab(HomeParts& p) {
  const HomeTemplate& v = p.v;
  Transform* ct = p.ct;
  auto* packsTab = p.packsTab = Stretched("PacksTab", ct);
  auto* packsTitle = Ui("PacksTitle", T(packsTab), {0, -330}, {800, 110}, {0.5f, 1});
  Keyed(packsTitle, "packs", 84, kCream, kWoodDark, 6);
  auto* view = Stretched("PacksScroll", T(packsTab));
  {
    auto* rt = view->GetComponent<RectTransform>();
    // The view is stretched over the tab, so a negative size trims it: 40 in width and 650 in
    // height.
    rt->sizeDelta = {-40, -(400 + 250)};  // under the title, over the footer
    // Trimming 650 evenly would leave 325 at the top and at the bottom. Moving the view down by 75
    // makes that 400 under the title and 250 over the footer.
    rt->anchoredPosition = {0, (250 - 400) / 2.f};
  }
  Pic(view, InnerPicture(), {1, 1, 1, 0.5f});
  auto* content = Ui("PacksContent", T(view), {0, 0}, {1040, 0});
  auto* packsGo = GameObject::Create("PacksManager");
  auto* packs = p.packs = packsGo->AddComponent<PacksManager>();
  p.context->Provide<PacksManager>(packs);
  packs->packsTab = packsTab;
  Ref<PacksManager> pm = packs;
  // The index i ties together the tile, its entry in packs->Packs, the number given to PackClick
  // and the place in the goods card's list. All four follow the template's order, so a pack may
  // not be skipped or sorted here alone.
  for (int i = 0; i < static_cast<int>(v.packs.size()); ++i) {
    const HomePack& pack = v.packs[i];
    auto* tile = Ui("PackTile" + std::to_string(i), T(content), {0, 0}, {310, 380});
    ObjectPackInfo info;
    info.packName = pack.packName;
    info.packUnlockLevel = pack.unlockLevel;
    SpritePtr picture = PackPicture(pack);

    auto* unlocked = Stretched("Unlocked", T(tile));
    Pic(unlocked, TilePicture(), Color::white(), true)->preserveAspect = false;
    auto* art = Ui("Picture", T(unlocked), {0, 40}, {220, 220});
    Pic(art, picture);
    Keyed(Ui("Name", T(unlocked), {0, -135}, {280, 80}), pack.packName, 46, kInk, Color::clear());
    // The open and the locked tile send the same click with the same index. The manager decides
    // what a press means, so no unlock rule is needed here.
    MakeButton(unlocked)->AddListener([pm, i] {
      if (pm) pm->PackClick(i);
    });
    auto* tap = unlocked->AddComponent<Animator>();
    tap->updateMode = AnimatorUpdateMode::UnscaledTime;
    Ref<GameObject> artRef = art;
    tap->AddState("Tap", 0.35f, false, [artRef](GameObject&, float t) {
      if (!artRef) return;
      // The picture squashes and springs back: halfway through it is 1.18 wide and 2 - 1.18 = 0.82
      // high, and at the end both are 1 again.
      float k = 1 + 0.18f * std::sin(t * 3.14159265f);
      artRef->transform().SetLocalScale({k, 2 - k, 1});
    });
    // Both faces of a tile are built, and it starts out locked. The manager receives the two
    // objects in the pack's info and can swap them.
    unlocked->SetActive(false);

    auto* locked = Stretched("Locked", T(tile));
    Pic(locked, LockedTilePicture(), Color::white(), true)->preserveAspect = false;
    // The locked face reuses the same picture, darkened by its tint and drawn at just over half
    // opacity, so no second image is needed.
    Pic(Ui("Picture", T(locked), {0, 52}, {190, 190}), picture, {0.35f, 0.33f, 0.32f, 0.55f});
    Pic(Ui("Padlock", T(locked), {0, 57}, {110, 110}), Emoji("padlock", kLock));
    // The keyed words, with the level number under them (the same order in every language).
    Keyed(Ui("UnlockLevel", T(locked), {0, -92}, {290, 70}), "opens_at_level", 36, Color::white(), kWoodDark,
          4);
    Label(Ui("UnlockLevelNumber", T(locked), {0, -150}, {200, 60}), std::to_string(pack.unlockLevel), 50,
          kGold, kWoodDark, 4);

    // A locked tile says, when pressed, the level that opens it.
    MakeButton(locked)->AddListener([pm, i] {
      if (pm) pm->PackClick(i);
    });
    info.packUnlockObject = unlocked;
    info.packLockObject = locked;
    std::string name = pack.packName;
    // A maker is stored and not a finished object, so the reveal can create a new copy under the
    // parent it chooses. The picture is captured by value because it must outlive this loop.
    info.packIntroObject = [picture, name](Transform* parent) {
      auto* go = Ui("PackIntro", parent, {0, 40}, {420, 420});
      Pic(go, picture);
      auto* tapAnim = go->AddComponent<Animator>();
      tapAnim->updateMode = AnimatorUpdateMode::UnscaledTime;
      tapAnim->AddState("Tap", 0.6f, true, [](GameObject& g, float t) {
        float k = 1 + 0.06f * std::sin(t * 6.2831853f);
        // The pulse and a running tween would both write the scale. The pulse gives way, so the
        // flight to the target can scale the picture down undisturbed.
        if (!Tween::IsTweening(&g)) g.transform().SetLocalScale({k, k, 1});
      });
      return go;
    };
    packs->Packs.push_back(std::move(info));
  }
  // Runs after the loop, so that the tiles are already children of the content when they are laid
  // out.
  GridLayout::Arrange(content->GetComponent<RectTransform>(), {310, 380}, {35, 35}, 3, {30, 30});
  // The goods of a pressed pack: its name and its goods' pictures on a card over the tab.
  {
    // The title key is empty because the heading differs for each pack. showGoods fills it in when
    // a tile is pressed.
    Card c = MakeCard("PackGoodsPanel", ct, nullptr, {900, 820}, v.PanelScale, "");
    Text* title = c.title;
    auto* caption = Ui("Caption", T(c.card), {0, 215}, {760, 70});
    Keyed(caption, "pack_goods", 40, kInk, Color::clear());
    auto* grid = Ui("Goods", T(c.card), {0, -85}, {760, 460});
    Ref<GameObject> gridRef = grid;
    Ref<Text> titleRef = title;
    Ref<GameObject> panelRef = c.root;
    // The callback outlives the build and so keeps its own copy of the packs.
    std::vector<HomePack> packList = v.packs;
    Button* close = CloseButton("PackGoodsCloseButton", T(c.card), {900, 820});
    close->AddListener([panelRef] {
      if (panelRef) panelRef->SetActive(false);
    });
    Clickable(c.card, {close});
    c.root->SetActive(false);
    packs->showGoods = [panelRef, gridRef, titleRef, packList](int index) {
      // An index outside the list is ignored, and so is a call after the panel or its grid is
      // gone.
      if (!panelRef || !gridRef || index < 0 || index >= static_cast<int>(packList.size())) return;
      const HomePack& p = packList[index];
      if (titleRef) {
        // The pack's name serves both as the key and as the fallback, so a pack without a
        // translation shows its name as written in the file.
        titleRef->text = LocalizationManager::TextOr(p.packName, p.packName);
        LocalizationManager::UseLanguageFont(titleRef.get());
      }
      // Destroying a child changes the grid's own list, so the loop walks a copy. The old pictures
      // go at once, before those of the new pack are added.
      for (Transform* ch : std::vector<Transform*>(gridRef->transform().children()))
        DestroyImmediate(&ch->gameObject());
      for (size_t g = 0; g < p.goods.size(); ++g) {
        // Three goods to a row, 250 apart, and rows 220 apart. Good number 4 falls in column 1 of
        // row 1, at x = 0 and y = 110 - 220 = -110.
        float x = -250.f + 250.f * (g % 3), y = 110.f - 220.f * (g / 3);
        Pic(Ui("Good" + std::to_string(g), &gridRef->transform(), {x, y}, {190, 190}),
            Sprite::Emoji("good_" + p.packName + std::to_string(g), p.goods[g], 160));
      }
      panelRef->SetActive(true);
    };
  }
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->content = content->GetComponent<RectTransform>();
  // The list opens at its bottom, where the packs still to come are.
  auto* start = view->AddComponent<ScrollController>();
  // ScrollController sets the opening position, while the ScrollRect above handles the scrolling.
  // Both must be given the same content.
  start->viewport = view->GetComponent<RectTransform>();
  start->content = content->GetComponent<RectTransform>();
  packsTab->SetActive(false);
}

// The slot of the lives and coins header, and the settings button.
void BuildHeader(HomeParts& p) {
  Transform* ct = p.ct;
  Ref<HomeScreen> h = p.home;
  // HomeLives::ShowHeader looks this object up by its name, so the string must stay the same in
  // both places. The slot is left empty here.
  auto* headerSlot = Ui("HeaderSlot", ct, {0, -120}, {1040, 190}, {0.5f, 1});
  (void)headerSlot;
  // The anchor {1, 1} is the top right corner, so the gear's centre lies 90 in from the edge and
  // 250 down, whatever the shape of the screen.
  auto* gear = Ui("SettingsButton", ct, {-90, -250}, {130, 130}, {1, 1});
  Pic(gear, RoundButtonPicture());
  Pic(Ui("Icon", T(gear), {0, 0}, {86, 86}), Emoji("gear", kGear));
  MakeButton(gear)->AddListener([h] {
    if (h) h->SettingPanelOpen();
  });
}

// The footer: the home and packs tabs' buttons and their gliding selector.
void BuildFooter(HomeParts& p) {
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  PacksManager* packs = p.packs;
  Ref<HomeScreen> h = home;
  auto* footer = Ui("Footer", ct, {0, 115}, {1080, 230}, {0.5f, 0});
  Pic(footer, FooterPicture());
  // The selector starts at -270, the place of the first tab's button, to match the tab shown at
  // the end of this builder.
  auto* selector = Ui("FooterSelector", T(footer), {-270, 0}, {400, 190});
  Pic(selector, SelectorPicture());
  auto* bar = footer->AddComponent<TabBar>();
  bar->selector = selector->GetComponent<RectTransform>();
  struct TabSpec {
    const char* name;
    float x;
    const char* emoji;
    const char* key;
    float fade;
  };
  // The order of the entries is the tab number: 0 is the home tab and 1 the packs tab. The loop's
  // branch and bar->Show(0) both depend on it.
  const TabSpec specs[] = {{"HomeTabButton", -270, kHouse, "home", 0.2f},
                           {"PacksTabButton", 270, kBox, "packs", 0.4f}};
  Ref<GameObject> homeTabRef = p.homeTab, packsTabRef = p.packsTab;
  for (int i = 0; i < 2; ++i) {
    const TabSpec& s = specs[i];
    auto* b = Ui(s.name, T(footer), {s.x, 0}, {400, 190});
    // A clear image over the whole 400 by 190 button takes the presses, so a tap between the icon
    // and the name counts as well.
    Image* area = Pic(b, Sprite::White(), Color::clear(), true);
    area->preserveAspect = false;
    area->isHitArea = true;
    // The icon above, the name below it: their boxes apart in every language.
    auto* selected = Ui("Selected", T(b), {0, 32}, {120, 120});
    Pic(selected, Emoji(std::string("tab") + s.name, s.emoji));
    auto* unselected = Ui("Unselected", T(b), {0, 32}, {104, 104});
    Pic(unselected, Emoji(std::string("tab") + s.name, s.emoji), {1, 1, 1, 0.55f});
    Keyed(Ui("Label", T(b), {0, -62}, {360, 60}), s.key, 44, kCream, kWoodDark, 4);
    Button* btn = MakeButton(b);
    TabBar::Tab tab;
    tab.button = btn;
    tab.selected = selected;
    tab.unselected = unselected;
    tab.fadeSeconds = s.fade;
    if (i == 0) {
      home->homeBtn = b;
      btn->AddListener([h] {
        if (h) h->HomeScreenOpen();
      });
      tab.showContent = [h, homeTabRef] {
        if (homeTabRef) homeTabRef->SetActive(true);
        // The lives header is not a child of the home tab, so it has to be shown and hidden along
        // with it. It is read at the time of the call because HomeLives stores it later, and it
        // may still be null.
        if (h && h->livesHeader) h->livesHeader->SetActive(true);
        if (h) h->isHomeScreen = true;
      };
      tab.hideContent = [h, homeTabRef] {
        if (homeTabRef) homeTabRef->SetActive(false);
        if (h && h->livesHeader) h->livesHeader->SetActive(false);
        if (h) h->isHomeScreen = false;
      };
    } else {
      home->packBtn = b;
      packs->packTabButton = b;
      btn->AddListener([h] {
        if (h) h->PackScreenOpen();
      });
      tab.showContent = [h, packsTabRef] {
        if (packsTabRef) packsTabRef->SetActive(true);
        // The flags on the HomeScreen are set by the same callbacks that show and hide the
        // content, so they change together with what is on the screen.
        if (h) h->isPackScreen = true;
      };
      tab.hideContent = [h, packsTabRef] {
        if (packsTabRef) packsTabRef->SetActive(false);
        if (h) h->isPackScreen = false;
      };
    }
    // The tab is moved into the bar, so its callbacks must be set before this line.
    bar->tabs.push_back(std::move(tab));
  }
  // Needs both tabs in the bar. The scene opens on the home tab, in keeping with the packs tab
  // that was built inactive.
  bar->Show(0);
  home->footer = bar;
  // This lets the manager bring up its own tab through the home screen, the same way as the footer
  // button does.
  packs->openPacksTab = [h] {
    if (h) h->PackScreenOpen();
  };
}

// The settings panel: music, sound and vibration switches, language, rating, sharing, privacy.
void BuildSettingsPanel(HomeParts& p) {
  const HomeTemplate& v = p.v;
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  Ref<HomeScreen> h = home;
  Card c = MakeCard("SettingsPanel", ct, nullptr, {940, 1260}, v.PanelScale, "settings");
  Transform* in = T(c.inner);
  home->musicToggle = ToggleRow("MusicToggle", in, {0, 380}, kMusic, "music");
  home->soundToggle = ToggleRow("SoundToggle", in, {0, 220}, kSpeaker, "sound");
  home->vibrationToggle = ToggleRow("VibrationToggle", in, {0, 60}, kVibrate, "vibrate");
  // Each switch flips its own look first and then tells the home screen, which stores the change
  // and shows the stored value. (A listener on the switch's button could run before the switch's
  // own, which is only added when the panel first shows, and the flip would then undo the look.)
  home->musicToggle->onValueChanged.push_back([h](bool) {
    // The new value is ignored and Music() takes none, so the home screen's stored setting decides
    // and not the look of the switch.
    if (h) h->Music();
  });
  home->soundToggle->onValueChanged.push_back([h](bool) {
    if (h) h->Sound();
  });
  home->vibrationToggle->onValueChanged.push_back([h](bool) {
    if (h) h->Vibration();
  });
  auto* lang = SettingsButton("LanguageButton", in, {-205, -120}, kGlobe, "language", OrangeButton());
  home->languageBtn = &lang->gameObject();
  lang->AddListener([h] {
    if (h) h->LanguagePanelOpen();
  });
  auto* like = SettingsButton("LikeButton", in, {205, -120}, kThumb, "rate_us", OrangeButton());
  home->likeBtn = &like->gameObject();
  like->AddListener([h] {
    if (h) h->GameLike();
  });
  auto* share = SettingsButton("ShareButton", in, {-205, -300}, kShare, "share", GreenButton());
  home->shareBtn = &share->gameObject();
  share->AddListener([h] {
    if (h) h->GameShare();
  });
  auto* privacy = SettingsButton("PrivacyButton", in, {205, -300}, kShield, "privacy", GreenButton());
  home->privacyBtn = &privacy->gameObject();
  privacy->AddListener([h] {
    if (h) h->GamePrivacy();
  });
  Button* close = CloseButton("SettingsCloseButton", T(c.card), {940, 1260});
  close->AddListener([h] {
    if (h) h->SettingPanelClose();
  });
  // The switches take presses as soon as the panel shows (a switch pressed twice is only
  // switched back); the other buttons wait for the pop-in.
  Clickable(c.card, {close, lang, like, share, privacy});
  c.root->SetActive(false);
  home->settingPanel = c.root;
}

// The language picker.
void BuildLanguagePanel(HomeParts& p) {
  const HomeTemplate& v = p.v;
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  Ref<HomeScreen> h = home;
  Card c = MakeCard("LanguagePanel", ct, nullptr, {940, 1500}, v.PanelScale, "language");
  Transform* in = T(c.inner);
  auto* picker = c.root->AddComponent<LanguageSelectionPanel>();
  std::vector<Button*> buttons;
  Ref<LanguageSelectionPanel> pk = picker;
  // The number i is at once the place in kLanguages, the place of the marker in Selector and the
  // argument of SelectLanguage. kLanguages needs at least 11 entries for this loop.
  for (int i = 0; i < 11; ++i) {
    // Two columns with rows 170 apart: number 3 stands at x = 200 and y = 520 - 170 = 350.
    float x = i % 2 == 0 ? -200.f : 200.f, y = 520.f - 170.f * (i / 2);
    // The eleventh language has no partner in its row, so it is centred, at y = 520 - 850 = -330.
    // That leaves room for the apply button at -560.
    if (i == 10) x = 0;
    auto* b = Ui("Language" + std::to_string(i), in, {x, y}, {370, 140});
    Pic(b, TilePicture());
    auto* marker = Ui("Selected", T(b), {0, 0}, {370, 140});
    Pic(marker, SelectedTilePicture());
    marker->SetActive(false);
    picker->Selector.push_back(marker);
    // Each language is named in its own script; the label keeps the Noto face that has it.
    Text* label = Keyed(Ui("Text", T(b), {0, 0}, {330, 110}),
                        std::string("lang_") + LocalizationManager::kLanguages[i], 50, kInk, Color::clear());
    (void)label;
    Button* btn = MakeButton(b);
    btn->AddListener([pk, i] {
      if (pk) pk->SelectLanguage(i);
    });
    buttons.push_back(btn);
  }
  auto* apply =
      WideButton("LanguageApplyButton", T(c.card), {0, -560}, {480, 160}, GreenButton(), "apply", 64);
  apply->AddListener([pk] {
    if (pk) pk->OnApply();
  });
  buttons.push_back(apply);
  Button* close = CloseButton("LanguageCloseButton", T(c.card), {940, 1500});
  close->AddListener([h] {
    if (h) h->LanguagePanelClose();
  });
  buttons.push_back(close);
  // MakeCard is expected to have put a PanelAnimation on the card, as the pointer is used
  // unchecked. The buttons gathered above are added to its clickable list one by one.
  auto* anim = c.card->GetComponent<PanelAnimation>();
  for (Button* b : buttons) anim->clickable.push_back(b);
  c.root->SetActive(false);
  home->languagePanel = c.root;
}

// The developer's level entry: a number pad.
void BuildEnterLevelPanel(HomeParts& p) {
  const HomeTemplate& v = p.v;
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  Ref<HomeScreen> h = home;
  Card c = MakeCard("EnterLevelPanel", ct, nullptr, {900, 1200}, v.PanelScale, "enter_level");
  Transform* in = T(c.inner);
  auto* field = Ui("LevelNumberField", in, {0, 380}, {560, 150});
  Pic(field, PillPicture());
  // In spite of its name, GetLevelNo is the label that displays the typed number. It starts empty.
  home->GetLevelNo = Label(Ui("LevelNumberText", T(field), {0, 0}, {520, 130}), "", 80, Color::white());
  std::vector<Button*> keys;
  for (int d = 0; d <= 10; ++d) {
    // The keys run 1 to 9, then 0, then delete: d = 0 gives 1, d = 9 gives 10 % 10 = 0, and d = 10
    // gives -1.
    int digit = d == 10 ? -1 : (d + 1) % 10;  // 1..9, 0, then delete
    int row = d / 3, col = d % 3;
    std::string name = digit < 0 ? "DigitDelete" : "Digit" + std::to_string(digit);
    // The last row starts at y = 200 - 450 = -250 and holds only 0 and delete, at x = -200 and 0.
    // The play button below takes the free third place at x = 200.
    auto* k = Ui(name, in, {-200.f + 200.f * col, 200.f - 150.f * row}, {170, 130});
    Pic(k, OrangeButton());
    Label(Ui("Text", T(k), {0, 4}, {150, 110}), digit < 0 ? "<" : std::to_string(digit), 64);
    Button* b = MakeButton(k);
    // The delete key sends -1 through the same call as the digits, so EnterLevelDigit has to treat
    // a negative value as delete.
    b->AddListener([h, digit] {
      if (h) h->EnterLevelDigit(digit);
    });
    keys.push_back(b);
  }
  auto* go = WideButton("EnterLevelButton", in, {200, -250}, {300, 130}, GreenButton(), "play", 56);
  go->AddListener([h] {
    if (h) h->EnterLevel();
  });
  keys.push_back(go);
  Button* close = CloseButton("EnterLevelCloseButton", T(c.card), {900, 1200});
  close->AddListener([h] {
    if (h) h->EnterLevelClose();
  });
  keys.push_back(close);
  auto* anim = c.card->GetComponent<PanelAnimation>();
  for (Button* b : keys) anim->clickable.push_back(b);
  c.root->SetActive(false);
  home->enterLevelPanel = c.root;
}

// The reveal of a newly opened pack.
void BuildPackReveal(HomeParts& p) {
  Transform* ct = p.ct;
  PacksManager* packs = p.packs;
  auto* root = Stretched("NewPackUnlockPanel", ct);
  Dim(root);
  auto* card = Ui("Panel", T(root), {0, 0}, {900, 1000});
  Pic(card, CardPicture(), Color::white(), true);
  // The opening and closing states set the alpha of this group. They skip a card without one, so
  // leaving it out would silently lose the fade.
  card->AddComponent<CanvasGroup>();
  auto* title = Ui("Title", T(card), {0, 390}, {780, 140});
  Keyed(title, "new_pack", 64, kCream, kWoodDark, 6);
  auto* name = Ui("PackName", T(card), {0, -300}, {700, 110});
  Text* nameText = Dynamic(name, 72, kGold, kWoodDark, 6);
  // The picture's parent hangs on the root and not on the card, so the pack stays visible and
  // keeps its size while the card pops in and fades out.
  auto* intro = Ui("PackIntroParent", T(root), {0, 0}, {10, 10});
  auto* claim = WideButton("PackClaimButton", T(card), {0, -430}, {460, 150}, GreenButton(), "claim", 64);
  auto* reveal = root->AddComponent<GoodsPackUnlockAnimation>();
  // The reveal's title is the line with the pack's name. The fixed heading above it is a keyed
  // text that the component does not touch.
  reveal->title = nameText;
  reveal->claimButton = claim;
  reveal->packsParent = intro;
  auto* anim = root->AddComponent<Animator>();
  Ref<GoodsPackUnlockAnimation> rv = reveal;
  claim->AddListener([rv] {
    if (rv) rv->Claim();
  });
  // The card rests at scale 1. Claim starts the closing state, and the end of that state calls
  // MoveItems through this callback.
  RevealAnimations(anim, card, {1, 1, 1}, [rv] {
    if (rv) rv->MoveItems();
  });
  reveal->animator = anim;
  // Hidden only after its parts are wired. The manager gets both the panel's object and the
  // component that runs it.
  root->SetActive(false);
  packs->newPackUnlockPanel = root;
  packs->unlockAnimation = reveal;
}

// The level start panel (opened by play), the reward chest's place (filled by its own controller)
// and the reward feedback's templates.
void BuildPanels(HomeParts& p) {
  Transform* ct = p.ct;
  HomeScreen* home = p.home;
  // ------------------------------------------------ level start panel (opened by play)
  p.context->Provide<LevelPlayPanel>(LevelPlayPanel::Build(ct));

  // ------------------------------------------------ reward chest (filled by its own controller)
  auto* reward = Stretched("RewardPanel", ct);
  // An empty, hidden place for the chest.
  reward->SetActive(false);
  home->RewardPanel = reward;

  // ------------------------------------------------ reward feedback templates
  home->coinAddEffect = [](Transform* parent) { return Burst(parent, kSparkle, 110); };
  // HomeScreen gets makers, not objects, so each reward can have a fresh burst under the parent it
  // names. This one spreads to 200, against 110 for coins.
  home->powerupAddEffect = [](Transform* parent) { return Burst(parent, kStar, 200); };
}
}  // namespace

void HomeScene::Build(const HomeTemplate& v) {
  // The parts live only as long as this call. What must last is owned by the scene's objects or
  // captured in their callbacks.
  HomeParts parts{v};
  BuildServices();
  BuildCanvas(parts);
  BuildController(parts);
  BuildHomeTab(parts);
  BuildPacksTab(parts);
  BuildHeader(parts);
  BuildFooter(parts);
  BuildSettingsPanel(parts);
  BuildLanguagePanel(parts);
  BuildEnterLevelPanel(parts);
  BuildPackReveal(parts);
  BuildPanels(parts);
}

}  // namespace sw
