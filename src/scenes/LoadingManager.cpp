#include "scenes/LoadingManager.h"

#include "ads/AdsManager.h"
#include "ads/MediationAdsManager.h"
#include "content/APIManager.h"
#include "content/ContentSettings.h"
#include "content/CountryInfoManager.h"
#include "content/NetworkTypeChecker.h"
#include "content/ProfileManager.h"
#include "content/RemoteConfigManager.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/device/Connectivity.h"
#include "platform/net/WebRequest.h"
#include "platform/store/Prefs.h"
#include "progression/LevelManager.h"
#include "progression/RectSliderPrgress.h"
#include "progression/SceneTransition.h"
#include "scenes/GameScenes.h"
#include "sdk/QuorvelSettings.h"
#include "services/DeveloperMode.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

// ---------------------------------------------------------------- the level manager's side

bool LoadingManager::FirstLevelPrepared() {
  LevelManager* lm = LevelManager::instance.get();
  return lm && lm->isLevelLoadCompleteInFirstTime;
}

bool LoadingManager::LevelManagerStarted() {
  // A missing level manager counts as started, so ChooseNextScene does not wait for it;
  // FirstLevelPrepared answers false in that case and its callers keep waiting.
  LevelManager* lm = LevelManager::instance.get();
  return !lm || lm->hasStarted;
}

int LoadingManager::OnBordingLevelCount() {
  LevelManager* lm = LevelManager::instance.get();
  return lm ? lm->onBordingLevelIndex : 0;
}

void LoadingManager::StartLevelPreparation(bool afterTimeOut) {
  if (LevelManager* lm = LevelManager::instance.get())
    lm->StartCoroutine(lm->LoadingLevelIterval(afterTimeOut));
}

// ---------------------------------------------------------------- start

void LoadingManager::Awake() {
  if (!Service<LoadingManager>::Get()) Service<LoadingManager>::Register(this);
}

void LoadingManager::OnDestroy() { Service<LoadingManager>::Unregister(this); }

void LoadingManager::Start() {
  Application::SetTargetFrameRate(120);
  if (RectSliderPrgress* bar = sliderPrgress.get()) {
    bar->ResetSlider();
    Ref<LoadingManager> self = this;
    bar->onSliderComplete = [self] {
      if (self) self->isSliderCompleted = true;
    };
  }
  StartCoroutine(ConnectionCheck());
  Debug::LogVerbose("Network Type: " + NetworkTypeChecker::GetNetworkType());
}

// The backend the game carries needs no network and answers at once. A configured remote backend
// has the time-out to become reachable, with the no-internet panel up meanwhile; when it still cannot
// be reached the embedded backend and its content stand in for the rest of the run (the stored
// settings keep the remote one for the next start). Without an embedded backend the panel stays until
// the remote one answers.
Routine LoadingManager::ConnectionCheck() {
  isStopedGame = true;
  isStartedGame = false;
  if (!Connectivity::IsReachable()) {
    if (GameObject* panel = _NoInternet.get()) panel->SetActive(true);
    if (Text* t = _LoadingText.get()) t->gameObject().SetActive(false);
    double waited = 0;
    while (!Connectivity::IsReachable()) {
      if (waited >= timeOutSeconds && StandInEmbeddedBackend()) break;
      co_await NextFrame{};
      waited += Time::unscaledDeltaTime;
    }
  }
  isStopedGame = false;
  isStartedGame = true;
  if (GameObject* panel = _NoInternet.get()) panel->SetActive(false);
  if (Text* t = _LoadingText.get()) t->gameObject().SetActive(true);
  StartCoroutine(CountryLookup());
}

bool LoadingManager::StandInEmbeddedBackend() {
  if (!ContentSettings::Current().HasRemoteBackend() || !ContentSettings::FallBackToEmbedded()) return false;
  const ContentSettings& settings = ContentSettings::Current();
  Debug::LogWarning("The backend cannot be reached: this run plays the content the game carries");
  usesStandInBackend = true;
  Connectivity::SetBackendAddress(settings.API_MainTestingURL);
  if (APIManager* api = APIManager::instance.get()) api->ApplySettings(settings);
  QuorvelSettings sdk = QuorvelSettings::Current();
  sdk.warehouseURL = settings.warehouseURL;
  sdk.experimentURL = settings.experimentURL;
  QuorvelSettings::Set(sdk);
  // The country of the unreachable host's lookup comes from this backend, before the registration.
  if (!settings.geolocationURL.empty()) {
    auto request = WebRequest::Get(settings.geolocationURL);
    request->OnSuccess([](const HttpResponse& r) { CountryInfoManager::StoreGeolocation(r.body); });
    request->Send();
  }
  // The remote configuration's fetch failed (or still waits on the unreachable host): it asks again.
  if (RemoteConfigManager* remote = RemoteConfigManager::instance.get(); remote && !remote->isDataRetrived)
    remote->FetchDataAsync();
  return true;
}

Routine LoadingManager::CountryLookup() {
  const std::string url = ContentSettings::Current().geolocationURL;
  if (url.empty()) {
    Debug::LogWarning("Country lookup: no geolocation address is configured");
  } else {
    auto request = WebRequest::Get(url);
    // Bounds the wait below, so a silent server delays the boot but does not stop it; the time-out
    // of LoadGameData is not running yet.
    request->SetTimeout(10);
    request->Send();
    while (!request->IsDone()) co_await NextFrame{};
    // Whatever the outcome: a body that reads as a geolocation answer replaces the stored country.
    CountryInfoManager::StoreGeolocation(request->Response().body);
  }
  LoadGameData();
}

void LoadingManager::LoadGameData() {
  if (loadGameDataCall) return;
  loadGameDataCall = true;
  // The time-out is for a remote backend; the embedded one answers in the same process.
  if (!ContentSettings::Current().IsEmbedded()) StartCoroutine(TimeOut());
  uid = StartCoroutine(LoadingTextLoop(_LoadingText, LoadingBaseText()));
  StartCoroutine(RegistrationSequence());
  if (DeveloperMode::isDeveloperMode) {
    Prefs::SetInt("isOnBordingLevel", 3);
    Prefs::SetInt("homePlayInfo", 1);
  }
  StartCoroutine(ChooseNextScene());
}

Routine LoadingManager::ChooseNextScene() {
  // The onboarding test needs the level manager's start-up (it may reset the stored progress).
  while (!LevelManagerStarted()) co_await NextFrame{};
  // With an onboarding count of 2, a stored 3 gives 2 < 3 and opens the home screen, while a
  // stored 2 opens the gameplay scene. Without a level manager the count is 0, so any positive
  // stored value leads home.
  nextScene = OnBordingLevelCount() < Prefs::GetInt("isOnBordingLevel") ? GameScenes::kHomeScreen
                                                                        : GameScenes::kGamePlay;
  asyncOperation = SceneManager::LoadSceneAsync(GameScenes::Resolve(nextScene));
  asyncOperation->allowSceneActivation = activations > 0;  // the time-out may have come first
}

void LoadingManager::UpdateText(const std::string& newText) {
  if (Text* t = _LoadingText.get()) t->text = newText;
}

void LoadingManager::SetBar(float v) {
  if (RectSliderPrgress* bar = sliderPrgress.get()) bar->SetValue(v);
}

// ---------------------------------------------------------------- the waits

Routine LoadingManager::RegistrationSequence() {
  while (!APIManager::instance || !APIManager::instance->isAPIManagerReady) co_await NextFrame{};
  if (ProfileManager* profile = ProfileManager::instance.get()) profile->ExecuteRegistration();
  RemoteConfigManager* remote = RemoteConfigManager::instance.get();
  bool testing = remote && remote->isTesting();
  if (!testing)
    while (!AdsManager::instance || !AdsManager::instance->isInit) co_await NextFrame{};
  SetBar(0.1f);
  if (!testing) {
    while (!RemoteConfigManager::instance || !RemoteConfigManager::instance->isDataRetrived)
      co_await NextFrame{};
    SetBar(0.2f);
    while (!ProductAnalyticsManager::instance || !ProductAnalyticsManager::instance->init)
      co_await NextFrame{};
    SetBar(0.3f);
    while (!MediationAdsManager::instance || !MediationAdsManager::instance->isInit) co_await NextFrame{};
    SetBar(0.4f);
  }
  while (!APIManager::instance || !APIManager::instance->isUserRegistered()) co_await NextFrame{};
  SetBar(0.8f);
  Debug::LogVerbose("Level load call in starting...");
  StartLevelPreparation();
  while (!FirstLevelPrepared()) co_await NextFrame{};
  SetBar(1);
  while (!isSliderCompleted) co_await NextFrame{};
  if (!isTimeOut) AllowSceneActivation();
}

Routine LoadingManager::TimeOut() {
  co_await RealSeconds{timeOutSeconds};
  // The backend was never reached (no remote configuration, so the client never got going): the
  // game's own content stands in, through the same waits, which now go on against it.
  bool neverReached = !APIManager::instance || !APIManager::instance->isAPIManagerReady;
  if (!FirstLevelPrepared() && neverReached && StandInEmbeddedBackend()) {
    Debug::Log("30 seconds elapsed without the backend: playing the content the game carries");
    co_return;
  }
  isTimeOut = true;
  Debug::LogVerbose("30 seconds elapsed. Loading scene...");
  if (!FirstLevelPrepared()) {
    // The backend has had its 30 seconds: no further wait for the registration.
    StartLevelPreparation(true);
    while (!FirstLevelPrepared()) co_await NextFrame{};
  }
  AllowSceneActivation();
  StopTextLoop();
}

void LoadingManager::AllowSceneActivation() {
  // The registration sequence and the time-out both end here; the scene opens once.
  if (activations > 0) return;
  ++activations;
  // The handle is null while ChooseNextScene still waits for the level manager; the counter raised
  // above then makes it allow activation as soon as the load is created.
  if (asyncOperation) asyncOperation->allowSceneActivation = true;
}

void LoadingManager::StopTextLoop() {
  StopCoroutine(uid);
  uid = {};
}

}  // namespace sw
