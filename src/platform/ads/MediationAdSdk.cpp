/*
 * Imitates a rewarded-video SDK with one shared state and a host object that works during engine
 * updates. Init, load and show queue their events through Later, and the host's Update raises
 * them, advances the video clock and gives the reward. Closing raises its event at once. Reward
 * marks the video as rewarded before telling the listener, and Close reads that mark to decide
 * whether a late reward is still to come.
 */
#include "platform/ads/MediationAdSdk.h"

#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace sw {

namespace {
struct State {
  std::optional<bool> consent;
  std::string userId;
  bool initialized = false, loaded = false, showing = false, paused = false;
  std::string placement;
  // Seconds the current video has played; pauses do not count.
  float shownFor = 0;
  bool rewarded = false;
  float rewardDue = -1;  // seconds left until a late reward, when one is pending
  AdInfo info;
};
State s;

// Runs queued SDK work and the video's clock during engine updates (real time).
class SimulatedAdHost : public Component {
 public:
  static inline Ref<SimulatedAdHost> instance;
  std::vector<std::pair<float, std::function<void()>>> queue;
  Ref<GameObject> video;
  Ref<Text> countdown;
  Ref<Button> closeButton;
  void Update() override;
};

// Tells the registered listener, if any; nothing it throws leaves the SDK.
template <class Event, class... A>
void Raise(Event event, A&&... a) {
  // Looked up when the event is raised, so a listener registered after the request still hears the
  // answer.
  MediationAdListener* l = Service<MediationAdListener>::Get();
  if (!l) return;
  SafeCall("ad event listener", [&] { (l->*event)(std::forward<A>(a)...); });
}

SimulatedAdHost* Host() {
  // Made on first use and kept across scene loads, so queued events and a pending late reward
  // outlast a scene change.
  if (SimulatedAdHost* h = SimulatedAdHost::instance.get()) return h;
  auto* go = GameObject::Create("SimulatedAdSdk");
  SceneManager::DontDestroyOnLoad(go);
  auto* h = go->AddComponent<SimulatedAdHost>();
  SimulatedAdHost::instance = h;
  return h;
}

// Even a delay of 0 waits for a host update, so the caller is not called back from inside its own
// request.
void Later(float seconds, std::function<void()> f) { Host()->queue.emplace_back(seconds, std::move(f)); }

void HideVideo() {
  // Reads the instance directly, because Host would create a host just to hide nothing.
  if (SimulatedAdHost* h = SimulatedAdHost::instance.get())
    if (h->video) Destroy(h->video.get());
}

void Close() {
  if (!s.showing) return;
  // Cleared before the event, so a listener that closes again has no effect and one that asks
  // IsShowing gets false.
  s.showing = false;
  HideVideo();
  if (!s.rewarded && MediationAdSdk::simulation.rewardAfterClose >= 0)
    s.rewardDue = MediationAdSdk::simulation.rewardAfterClose;
  // A copy, so a listener that resets the SDK does not change the details it is reading.
  AdInfo info = s.info;
  Raise(&MediationAdListener::OnClosed, info);
}

void Reward() {
  // Both the countdown and the late reward end here; one video pays once.
  if (s.rewarded) return;
  s.rewarded = true;
  AdInfo info = s.info;
  Raise(&MediationAdListener::OnRewarded, s.placement, info);
}

void ShowVideoLook() {
  SimulatedAdHost* h = Host();
  auto* root = GameObject::Create("RewardedVideo");
  SceneManager::DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 1000;
  auto ui = [](const char* name, Transform* parent, Vector2 at, Vector2 size, Vector2 anchor) {
    return CreateUiObject(name, parent, at, size, anchor);
  };
  auto* back = ui("Screen", &root->transform(), {0, 0}, {1080, 1920}, {0.5f, 0.5f});
  back->GetComponent<RectTransform>()->Stretch();
  back->AddComponent<Image>()->color = {0.05f, 0.05f, 0.12f, 1};
  auto* title = ui("Title", &root->transform(), {0, 120}, {1000, 200}, {0.5f, 0.5f})->AddComponent<Text>();
  title->text = "Rewarded video";
  title->fontSize = 80;
  auto* count = ui("Countdown", &root->transform(), {0, -60}, {200, 200}, {0.5f, 0.5f})->AddComponent<Text>();
  count->fontSize = 90;
  count->color = {1, 0.85f, 0.3f, 1};
  auto* close = ui("RewardedVideoClose", &root->transform(), {-80, -80}, {110, 110}, {1, 1});
  close->AddComponent<Image>()->sprite = Sprite::Circle("close", 110, {0.6f, 0.6f, 0.65f, 0.9f});
  auto* x = ui("X", &close->transform(), {0, 0}, {110, 110}, {0.5f, 0.5f})->AddComponent<Text>();
  x->text = std::string(1, 'X');
  x->fontSize = 60;
  // The letter covers the whole close picture, so it leaves hits to the picture and Button
  // beneath.
  x->raycastTarget = false;
  auto* b = close->AddComponent<Button>();
  b->AddListener([] { Close(); });
  h->video = root;
  h->countdown = count;
  h->closeButton = b;
}

void SimulatedAdHost::Update() {
  float dt = Time::unscaledDeltaTime;
  // Callbacks may call Later, which would upset a loop over the live queue. What they add waits
  // for the next update.
  auto due = std::move(queue);
  // A moved-from vector has unspecified contents until it is cleared.
  queue.clear();
  for (auto& [t, f] : due) {
    t -= dt;
    if (t <= 0)
      SafeCall("ad event", f);
    else
      queue.emplace_back(t, std::move(f));
  }
  // Comes before the showing and pause checks because the video is already closed by then; a pause
  // does not delay a late reward.
  if (s.rewardDue >= 0) {
    s.rewardDue -= dt;
    if (s.rewardDue <= 0) {
      s.rewardDue = -1;
      Reward();
    }
  }
  if (!s.showing || s.paused) return;
  s.shownFor += dt;
  const auto& sim = MediationAdSdk::simulation;
  float left = sim.videoSeconds - s.shownFor;
  // Rounds up to whole seconds: 4.2 left shows 5 and 0.3 shows 1.
  if (countdown) countdown->text = left > 0 ? std::to_string(static_cast<int>(left + 0.999f)) : "";
  // Tested before the reward, so an early close due at the very end of the countdown wins and the
  // reward is not given here.
  if (sim.closeEarlyAfter >= 0 && s.shownFor >= sim.closeEarlyAfter && !s.rewarded) {
    Close();
    return;
  }
  // The rewarded test lets this happen once; without closeAfterReward the video then stays up
  // until it is closed.
  if (left <= 0 && !s.rewarded) {
    Reward();
    if (sim.closeAfterReward) Close();
  }
}
}  // namespace

void MediationAdSdk::SetConsent(bool consent) { s.consent = consent; }
std::optional<bool> MediationAdSdk::Consent() { return s.consent; }
void MediationAdSdk::SetUserId(const std::string& id) { s.userId = id; }
std::string MediationAdSdk::UserId() { return s.userId; }

void MediationAdSdk::Init(const std::string& appKey) {
  Debug::LogVerbose("Mediation SDK start with app key " + appKey);
  Later(0, [] {
    s.initialized = true;
    Raise(&MediationAdListener::OnInitCompleted);
  });
}
bool MediationAdSdk::IsInitialized() { return s.initialized; }

void MediationAdSdk::LoadRewardedVideo() {
  Later(0, [] {
    if (simulation.noFill) {
      s.loaded = false;
      Raise(&MediationAdListener::OnUnavailable);
      return;
    }
    s.loaded = true;
    AdInfo info = s.info;
    Raise(&MediationAdListener::OnAvailable, info);
  });
}
// False during a video, even if the next one has already loaded.
bool MediationAdSdk::IsRewardedVideoAvailable() { return s.loaded && !s.showing; }

void MediationAdSdk::ShowRewardedVideo(const std::string& placement) {
  s.placement = placement;
  // A refused show leaves loaded as it was, so a simulated failure does not use up the video.
  if (!s.loaded || s.showing || simulation.failToShow) {
    AdError e{509, simulation.failToShow ? "Show Fail - simulated failure" : "No ads to show"};
    AdInfo info = s.info;
    Later(0, [e, info] { Raise(&MediationAdListener::OnShowFailed, e, info); });
    return;
  }
  // Showing uses up the loaded video; another show needs a new load.
  s.loaded = false;
  s.showing = true;
  s.rewarded = false;
  // Drops a late reward still pending from the previous video.
  s.rewardDue = -1;
  s.shownFor = 0;
  ShowVideoLook();
  AdInfo info = s.info;
  Later(0, [info] {
    Raise(&MediationAdListener::OnOpened, info);
    Raise(&MediationAdListener::OnImpression, info);
  });
}
bool MediationAdSdk::IsShowing() { return s.showing; }
void MediationAdSdk::CloseVideo() { Close(); }
// Stops only the video clock; queued events go on.
void MediationAdSdk::SetPause(bool paused) { s.paused = paused; }
bool MediationAdSdk::IsPaused() { return s.paused; }

void MediationAdSdk::Reset() {
  // Removes the video without Close, so no closed event is raised.
  HideVideo();
  s = State{};
  simulated = false;
  simulation = AdSimulation{};
  Service<MediationAdListener>::Clear();
  if (SimulatedAdHost* h = SimulatedAdHost::instance.get()) h->queue.clear();
}

}  // namespace sw
