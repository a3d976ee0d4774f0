/*
 * Assembles the boot scene in code. A template read from JSON supplies sizes and times, missing
 * services are created, then come the fade, the camera and the loading canvas, and last a
 * LoadingManager that is handed the bar, text and panel it will drive. Build runs this whole
 * order, and it makes the services first because the panel's texts ask LocalizationManager for
 * their wording and font. The fade and most services are tested for existence before they are
 * made, so a later pass of the scene reuses them and rebuilds the camera, canvas and boot
 * controller.
 */
#include "scenes/LoadingScene.h"

#include <fstream>

#include "ads/AdsManager.h"
#include "ads/MediationAdsManager.h"
#include "board/Global.h"
#include "content/APIManager.h"
#include "content/ContentSettings.h"
#include "content/CorePopupForceUpdate.h"
#include "content/CrashReporterInit.h"
#include "content/GameResourcesManager.h"
#include "content/ProfileManager.h"
#include "content/RemoteConfigManager.h"
#include "content/levels/BuiltInLevels.h"
#include "platform/Animator.h"
#include "platform/AssetRoot.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/device/Connectivity.h"
#include "platform/formats/JsonRecord.h"
#include "progression/LevelManager.h"
#include "progression/LifeManager.h"
#include "progression/NotificationManager.h"
#include "progression/RectSliderPrgress.h"
#include "progression/SceneTransition.h"
#include "scenes/LoadingManager.h"
#include "scenes/SceneArt.h"
#include "sdk/QRepos.h"
#include "sdk/QuorvelManager.h"
#include "sdk/QuorvelSettings.h"
#include "services/AudioManager.h"
#include "services/DeveloperMode.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"
#include "services/analytics/AppAnalytics.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {
namespace {

constexpr Color kCream{1.f, 0.95f, 0.84f, 1};
constexpr Color kInk{0.36f, 0.2f, 0.1f, 1};
constexpr Color kWoodDark{0.47f, 0.28f, 0.14f, 1};

// Labels never take presses, so raycastTarget is cleared here for all of them. The default outline
// is clear and of width 0, which leaves the text plain.
Text* AddText(GameObject* go, const std::string& text, int size, Color color, Color outline = Color::clear(),
              int outlineWidth = 0) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  t->outlineColor = outline;
  t->outlineWidth = outlineWidth;
  t->raycastTarget = false;
  return t;
}

// Unlike AddText, this leaves raycastTarget as the component sets it, so a caller whose picture
// must let presses through clears it on the returned pointer. The ray pictures pass false for
// `sliced`, because they are drawn whole and have no borders to keep.
Image* AddImage(GameObject* go, SpritePtr sprite, Color color = Color::white(), bool sliced = true) {
  auto* im = go->AddComponent<Image>();
  im->sprite = std::move(sprite);
  im->color = color;
  im->type = sliced ? ImageType::Sliced : ImageType::Simple;
  return im;
}

// The zero position and size are placeholders, since Stretch then fits the rectangle to its
// parent.
GameObject* Stretched(const std::string& name, Transform* parent) {
  auto* go = CreateUiObject(name, parent, {0, 0}, {0, 0});
  go->GetComponent<RectTransform>()->Stretch();
  return go;
}

// The sorting order decides which canvas lies on top: the fade's 1000 covers the loading canvas at
// 0. Both take the template's reference resolution, so the same coordinates mean the same place on
// either.
GameObject* MakeCanvas(const std::string& name, const LoadingTemplate& v, int sortingOrder) {
  auto* go = GameObject::Create(name);
  go->AddComponent<RectTransform>();
  auto* canvas = go->AddComponent<Canvas>();
  canvas->referenceResolution = v.referenceResolution;
  canvas->sortingOrder = sortingOrder;
  return go;
}

// An object of the kept scene by name (a service made by an earlier pass of the loading scene).
bool Kept(const char* name) { return SceneManager::KeptScene().Find(name) != nullptr; }

// Makes no existence check of its own: a caller tests for the service first, or a second one
// appears beside it. The returned pointer lets the caller fill in fields straight away.
template <class T>
T* MakeService(const char* name) {
  return GameObject::Create(name)->AddComponent<T>();
}

}  // namespace

std::string LoadingTemplate::DefaultPath() { return AssetRoot::Path("scenes/loading.json").string(); }

// Each value replaces its default only when its key is present with the right type, so a partial
// file is fine: {"EndAt": 700} gives EndAt 700 and leaves StartFrom at 24.
LoadingTemplate LoadingTemplate::Load(const std::string& path) {
  LoadingTemplate v;
  std::ifstream in(path);
  if (!in) {
    Debug::LogError("loading scene template " + path + " cannot be read; using the defaults");
    return v;
  }
  try {
    Json j = Json::parse(in);
    // A missing key or a value of another type, such as "30" in quotes for timeOutSeconds, is
    // passed over without a message and the default stays.
    auto num = [&](const char* key, float& out) {
      if (j.contains(key) && j[key].is_number()) out = j[key].get<float>();
    };
    num("StartFrom", v.StartFrom);
    num("EndAt", v.EndAt);
    num("timeOutSeconds", v.timeOutSeconds);
    num("fadeInSeconds", v.fadeInSeconds);
    num("fadeOutSeconds", v.fadeOutSeconds);
    if (j.contains("isDeveloperMode") && j["isDeveloperMode"].is_boolean())
      v.isDeveloperMode = j["isDeveloperMode"].get<bool>();
    // The array must hold exactly two numbers before either is read; [1080] or [1080, "x"] leaves
    // the default 1080 by 1920.
    if (j.contains("referenceResolution") && j["referenceResolution"].is_array() &&
        j["referenceResolution"].size() == 2 && j["referenceResolution"][0].is_number() &&
        j["referenceResolution"][1].is_number())
      v.referenceResolution = {j["referenceResolution"][0].get<float>(),
                               j["referenceResolution"][1].get<float>()};
  } catch (const std::exception& e) {
    Debug::LogError("loading scene template " + path + ": " + e.what() + "; using the defaults");
    // A fresh template rather than `v`, which may already hold some of the file's values when the
    // error comes.
    return LoadingTemplate{};
  }
  return v;
}

// Each guarded block also does the setup that belongs to its service, so values put in place by
// the first pass are not overwritten by a later one. The order matters where one service relies on
// another or on settings stored just before it.
void LoadingScene::BuildServices() {
  const ContentSettings& settings = ContentSettings::Current();
  // The desktop's connectivity probe asks the backend's host.
  if (Connectivity::BackendAddress().empty() && !settings.API_MainTestingURL.empty())
    Connectivity::SetBackendAddress(settings.API_MainTestingURL);

  AudioManager::CreateGameAudio();
  LocalizationManager::CreateGameLocalization();
  if (!QuorvelManager::instance) {
    // The publisher SDK's deployment values come with the content settings.
    QuorvelSettings sdk = QuorvelSettings::Current();
    // The copy starts from the current settings, so fields not assigned here, such as
    // flushIntervalSeconds, keep their values when Set stores it. This happens before
    // QuorvelManager is made, so the manager starts with the addresses in place.
    sdk.warehouseURL = settings.warehouseURL;
    sdk.experimentURL = settings.experimentURL;
    sdk.platform = settings.platform;
    sdk.appVersion = SHELFWISE_VERSION;
    QuorvelSettings::Set(sdk);
    QDeviceInfoRepo::Refresh();
    // The desktop stand-ins of the outside analytics services write what they get to the data folder.
    AppAnalytics::SetLogFile(DataFolder::Path() / "app_analytics.log");
    ProductAnalyticsManager::Service().SetFile(DataFolder::Path() / "product_analytics.log");
    AttributionManager::Service().SetFile(DataFolder::Path() / "attribution.log");
    CorePopupForceUpdate::Init();
    MakeService<QuorvelManager>("QuorvelManager");
  }
  if (!ProductAnalyticsManager::instance) MakeService<ProductAnalyticsManager>("ProductAnalyticsManager");
  if (!AttributionManager::instance) MakeService<AttributionManager>("AttributionManager");
  if (!RemoteConfigManager::instance) {
    auto* remote = MakeService<RemoteConfigManager>("RemoteConfigManager");
    // Only the exact word "testing" selects testing mode; any other text, an empty one included,
    // means live.
    remote->mode = settings.mode == "testing" ? DevMode::Testing : DevMode::Live;
    remote->FetchDataList_Android = RemoteConfigManager::DefaultKeys(TargetedPlatform::Android);
    remote->FetchDataList_iOS = RemoteConfigManager::DefaultKeys(TargetedPlatform::iOS);
  }
  // The remote-configuration fetch starts once per run, with the first pass of this scene.
  if (!Kept("CrashReporterInit")) {
    // There is no instance pointer to test for this service, so its object name in the kept scene
    // serves as the mark. DontDestroyOnLoad puts it there, and the name must stay the same as the
    // one given to Kept, or the fetch would start again with each pass.
    auto* crash = MakeService<CrashReporterInit>("CrashReporterInit");
    SceneManager::DontDestroyOnLoad(&crash->gameObject());
  }
  if (!APIManager::instance) MakeService<APIManager>("APIManager");
  if (!ProfileManager::instance) MakeService<ProfileManager>("ProfileManager");
  if (!GameResourcesManager::instance) MakeService<GameResourcesManager>("GameResourcesManager");
  if (!LevelManager::instance) {
    auto* lm = MakeService<LevelManager>("LevelManager");
    lm->OnBordingLevel = BuiltInLevels::OnBordingLevel();
    // Made on a worker meanwhile; a level asks for them long after this first frame.
    BuiltInLevels::PrepareDefaultLevelList();
    // Handed over as a function, so the list is fetched when the level manager asks for it and
    // this frame does not wait for the worker.
    lm->DefaultLevelSource = [] { return BuiltInLevels::DefaultLevelList(); };
  }
  if (!AdsManager::instance) MakeService<AdsManager>("AdsManager");
  if (!MediationAdsManager::instance) MakeService<MediationAdsManager>("MediationAdsManager");
  // The lives controller asks the notification manager for its notice, so that one comes first.
  if (!Service<NotificationManager>::Get()) MakeService<NotificationManager>("NotificationManager");
  if (!Service<LifeManager>::Get()) MakeService<LifeManager>("LifeManager");
}

// Backdrop, rays and text all hang under one CanvasGroup, so a single alpha fades them together.
// The two animator states drive that group, and SceneTransition gets references to the parts it
// controls.
void LoadingScene::BuildSceneTransition(const LoadingTemplate& v) {
  if (SceneTransition::Instance) return;
  auto* canvasGo = MakeCanvas("SceneTransition", v, 1000);
  auto* st = canvasGo->AddComponent<SceneTransition>();
  st->fadeInSeconds = v.fadeInSeconds;
  st->fadeOutSeconds = v.fadeOutSeconds;
  Transform* ct = &canvasGo->transform();
  auto* coverGo = Stretched("FadeCover", ct);
  AddImage(coverGo, SceneArt::Backdrop());
  auto* group = coverGo->AddComponent<CanvasGroup>();
  // The cover starts invisible and lets presses through; without this a new fade would hide the
  // loading scene until its first "FadeOut".
  group->alpha = 0;
  group->blocksRaycasts = false;
  st->cover = group;
  auto* ray = CreateUiObject("bgRay", &coverGo->transform(), {0, 120}, {1600, 1600});
  AddImage(ray, SceneArt::Rays(), Color::white(), false)->raycastTarget = false;
  st->bgRay = ray;
  auto* text = CreateUiObject("LoadingText", &coverGo->transform(), {0, -520}, {900, 140});
  st->loadingText = AddText(text, LoadingBaseText(), 80, kCream, kWoodDark, 6);
  {
    // The fade is kept across scenes: its text takes the font of a language chosen later, too.
    auto* view = text->AddComponent<LocalizedTextView>();
    view->Updater = st->loadingText;
    view->CopyOnlyFont = true;
  }

  // "FadeIn" brings the cover up; "FadeOut" takes it away and stops the rays and the text loop (which
  // runs only while a scene not yet ready is waited for under the cover).
  auto* anim = canvasGo->AddComponent<Animator>();
  // Unscaled time keeps the fade moving when the game's time scale is zero, as in a pause.
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  // The state callbacks hold Refs and test them before use, so a callback that runs after the
  // objects are gone does nothing.
  Ref<CanvasGroup> g = group;
  Ref<SceneTransition> self = st;
  // `t` is used directly as the alpha, so a quarter of the way through the cover is at 0.25.
  // Presses are blocked from the first step, while the cover is still almost clear, so the scene
  // being left can no longer be operated.
  anim->AddState("FadeIn", v.fadeInSeconds, false, [g](GameObject&, float t) {
    if (!g) return;
    g->alpha = t;
    g->blocksRaycasts = true;
  });
  // The new scene is there once the cover starts to go: presses reach it through the fading cover.
  anim->AddState("FadeOut", v.fadeOutSeconds, false,
                 [g](GameObject&, float t) {
                   if (!g) return;
                   g->alpha = 1 - t;
                   g->blocksRaycasts = false;
                 })
      .AddEvent(1, "KillDo", [self] {
        // The event sits at 1, the point where 1 - t reaches zero, so the rays and text stop only
        // when the cover can no longer be seen.
        if (self) self->KillDo();
      });
  st->animator = anim;
}

void LoadingScene::Build(const LoadingTemplate& v) {
  // The template can only switch developer mode on; false leaves a flag set elsewhere as it is.
  if (v.isDeveloperMode) DeveloperMode::isDeveloperMode = true;
  // A width of zero means the screen has not been classified yet, so this runs once and comes
  // before the services and layout.
  if (Global::width == 0) Global::ScreenClass(Screen::width(), Screen::height());
  BuildServices();
  BuildSceneTransition(v);

  auto* camGo = GameObject::Create("Main Camera");
  camGo->AddComponent<Camera>();

  auto* canvasGo = MakeCanvas("LoadingCanvas", v, 0);
  Transform* ct = &canvasGo->transform();
  AddImage(Stretched("Backdrop", ct), SceneArt::Backdrop())->raycastTarget = false;
  auto* ray = CreateUiObject("Rays", ct, {0, 220}, {1500, 1500});
  AddImage(ray, SceneArt::Rays(), Color::white(), false)->raycastTarget = false;
  auto* title = CreateUiObject("Title", ct, {0, 300}, {1000, 260});
  AddText(title, "Shelfwise", 170, kCream, kWoodDark, 10);

  // The track is 40 wider than the full fill. With the default EndAt of 760 it is 800 wide, and
  // the fill, starting 20 from the left edge, leaves 20 free on the right when complete. The
  // heights 88 and 60 leave 14 above and below.
  auto* track = CreateUiObject("SliderBack", ct, {0, -560}, {v.EndAt + 40, 88});
  AddImage(track, SceneArt::BarTrack())->raycastTarget = false;
  auto* fill = CreateUiObject("SliderFill", &track->transform(), {20, 0}, {v.StartFrom, 60}, {0, 0.5f});
  // With the pivot at the left middle, a change of width extends the fill to the right only; a
  // centred pivot would make it grow both ways and leave the track.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  AddImage(fill, SceneArt::BarFill())->raycastTarget = false;
  auto* bar = fill->AddComponent<RectSliderPrgress>();
  bar->StartFrom = v.StartFrom;
  bar->EndAt = v.EndAt;
  // Comes after StartFrom and EndAt are assigned, so the reset works with the template's values
  // and not the component's own.
  bar->ResetSlider();

  auto* textGo = CreateUiObject("LoadingText", ct, {0, -700}, {900, 120});
  Text* text = AddText(textGo, LoadingBaseText(), 72, kCream, kWoodDark, 6);
  LocalizationManager::UseLanguageFont(text);

  auto* panel = CreateUiObject("NoInternet", ct, {0, -160}, {900, 420});
  AddImage(panel, SceneArt::Panel());
  LocalizationManager::UseLanguageFont(
      AddText(CreateUiObject("Title", &panel->transform(), {0, 90}, {820, 120}),
              LocalizationManager::TextOr("no_connection", "No internet"), 80, kInk));
  LocalizationManager::UseLanguageFont(
      AddText(CreateUiObject("Message", &panel->transform(), {0, -60}, {820, 160}),
              LocalizationManager::TextOr("connect_to_play", "Connect to the internet to play."), 52, kInk));
  // The panel is built complete and then hidden; ConnectionCheck shows it only while the backend
  // is unreachable.
  panel->SetActive(false);

  auto* lmGo = GameObject::Create("LoadingManager");
  auto* lm = lmGo->AddComponent<LoadingManager>();
  // These references are set after AddComponent, so LoadingManager may not rely on them in Awake;
  // it first reads them in Start.
  lm->sliderPrgress = bar;
  lm->_LoadingText = text;
  lm->_NoInternet = panel;
  // One value limits two waits in turn: the wait for a connection in ConnectionCheck, and the
  // TimeOut routine that LoadGameData starts. A slow boot can therefore last longer than this
  // number.
  lm->timeOutSeconds = v.timeOutSeconds;
}

}  // namespace sw
