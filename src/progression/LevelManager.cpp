#include "progression/LevelManager.h"

#include <algorithm>
#include <cstdio>

#include "content/APIManager.h"
#include "content/GameResourcesManager.h"
#include "platform/FrameStats.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/ExtendedBehavior.h"
#include "play/GameManager.h"
#include "progression/FrameTeaching.h"
#include "progression/SceneTransition.h"
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/SceneNames.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/GameAnalyzer.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

namespace {
constexpr Color kSuperHardRed{1.f, 0.36f, 0.3f, 1};
}  // namespace

// ---------------------------------------------------------------- life

void LevelManager::Awake() {
  if (!ClaimSingleInstance(this, instance)) return;
  LevelSequence::instance = this;
}

void LevelManager::OnDestroy() {
  if (instance.get() != this) return;
  instance.reset();
  LevelSequence::instance.reset();
}

LevelManager* LevelManager::AddTo(SceneContext* context) {
  // Read before the copy is added: in a scene that is awake, a copy that finds one kept destroys its
  // own object at once.
  LevelManager* kept = instance.get();
  auto* copy = GameObject::Create("LevelManager")->AddComponent<LevelManager>();
  LevelManager* sequence = kept ? kept : copy;
  if (context) context->Provide<BoardLevelSequence>(sequence);
  return sequence;
}

void LevelManager::Start() { StartCoroutine(StartRoutine()); }

Routine LevelManager::StartRoutine() {
  co_await EndOfFrame{};
  if (!Prefs::HasKey("CurrentPlayLevel")) Prefs::SetInt("CurrentPlayLevel", 0);
  if (!Prefs::HasKey("AttemptCount")) Prefs::SetInt("AttemptCount", 0);
  if (!Prefs::HasKey("CurrentLevel")) Prefs::SetInt("CurrentLevel", 1);  // 0, raised by one
  onBordingLevelIndex = static_cast<int>(OnBordingLevel.size());
  // A player who left in the middle of the onboarding levels starts them again from the first. With
  // no onboarding levels there is nothing to enter.
  if (!DeveloperMode::isDeveloperMode && onBordingLevelIndex > 0 &&
      (!Prefs::HasKey("isOnBordingLevel") || Prefs::GetInt("isOnBordingLevel") < onBordingLevelIndex)) {
    isonBordingLevel = true;
    Prefs::SetInt("isOnBordingLevel", 0);
  }
  Prefs::SetInt("action_funnel_priority", 0);
  hasStarted = true;
}

// ---------------------------------------------------------------- reading

int LevelManager::GetCurrentLevel() const { return std::max(1, Prefs::GetInt("CurrentLevel", 1)); }

LevelType LevelManager::TypeOf(int t) {
  return t == 2 ? LevelType::Super_Hard : t == 1 ? LevelType::Hard : LevelType::Easy;
}

LevelType LevelManager::GetLevelType() const {
  return TypeOf(assetLevelObject ? assetLevelObject->level.Level_Type : 0);
}

std::optional<LevelType> LevelManager::KnownLevelType(int levelNo) const {
  if (assetLevelObject && assetLevelNumber == levelNo) return TypeOf(assetLevelObject->level.Level_Type);
  if (nextLevelObject && nextLevelNumber == levelNo) return TypeOf(nextLevelObject->level.Level_Type);
  if (auto it = knownTypes_.find(levelNo); it != knownTypes_.end()) return it->second;
  APIManager* api = APIManager::instance.get();
  bool canAsk = api && api->isAPIManagerReady && api->isUserRegistered();
  if (!canAsk)
    if (const LevelTemplate* built = DefaultLevel(levelNo)) return TypeOf(built->Level_Type);
  return std::nullopt;
}

void LevelManager::LearnLevelTypes(int from, int to, std::function<void()> learned) {
  APIManager* api = APIManager::instance.get();
  if (!api || !api->isAPIManagerReady || !api->isUserRegistered()) return;
  int variant = api->level_variant_id_final ? api->level_variant_id_final : variant_id;
  Ref<LevelManager> self = this;
  for (int n = std::max(1, from); n <= to; ++n) {
    if (KnownLevelType(n) || !askedTypes_.insert(n).second) continue;
    api->PeekLevelData(
        n, variant,
        [self, n, learned](const LevelResponseData& record) {
          if (!self || !record.data || !record.data->level_type) return;
          int t = *record.data->level_type;
          if (t < 0 || t > 2) return;  // a label this game does not know tells nothing
          self->knownTypes_[n] = TypeOf(t);
          if (learned) learned();
        },
        [] {});
  }
}

std::string LevelManager::FormatLevelTime(float seconds) {
  int s = std::max(0, static_cast<int>(seconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

std::string LevelManager::GetCurrentLevelTime() const {
  return FormatLevelTime(assetLevelObject ? assetLevelObject->level.Level_Complete_Time_Second : 0);
}

bool LevelManager::IsInOnBording() const {
  if (onBordingLevelIndex <= 0) return false;  // no onboarding levels: nobody is in onboarding
  return Prefs::GetInt("isOnBordingLevel") < onBordingLevelIndex;
}

const std::vector<LevelTemplate>& LevelManager::DefaultLevels() const {
  if (DefaultLevelList.empty() && DefaultLevelSource) {
    auto source = std::move(DefaultLevelSource);
    DefaultLevelSource = nullptr;
    DefaultLevelList = source();
  }
  return DefaultLevelList;
}

const LevelTemplate* LevelManager::DefaultLevel(int levelNo) const {
  if (DefaultLevels().empty() || levelNo < 1) return nullptr;
  // Past the end of the list the built-in levels come round again, so a player is never stuck.
  return &DefaultLevelList[static_cast<size_t>(levelNo - 1) % DefaultLevelList.size()];
}

int LevelManager::SubstituteLevelNumber(int levelNo) {
  if (levelNo > 20) return Random::Range(levelNo - 15, levelNo - 5);
  // From 5 up to the level before: empty for the first levels, which then stand in for themselves.
  if (levelNo - 1 > 5) return Random::Range(5, levelNo - 1);
  return levelNo;
}

std::string LevelManager::FunnelStep(int n) {
  if (n == 5) return "LVL_1_TO_5";
  if (n == 10) return "LVL_6_TO_10";
  if (n > 10 && n % 10 == 0) return "LVL_" + std::to_string(n - 9) + "_TO_" + std::to_string(n);
  return {};
}

// ---------------------------------------------------------------- preparing

void LevelManager::MakePrepared(const LevelAsset& level, int number) {
  assetLevelObject = level;
  assetLevelNumber = number;
  LoadItemPacks(level.level);
}

void LevelManager::LoadItemPacks(const LevelTemplate& level) {
  GameResourcesManager* packs = GameResourcesManager::instance.get();
  if (!packs) return;
  int highest = 1;
  for (const auto& f : level.frames)
    for (const auto& layer : f.layers)
      for (const auto& item : layer)
        if (item) highest = std::max(highest, item->PackID);
  // Packs take their place by number, so the ones before are fetched too.
  for (int pack = 1; pack <= std::min(highest, 64); ++pack) packs->LoadPackResources(pack);
}

void LevelManager::DownloadLevel(int levelNo, LevelFn downloadCallback) {
  ++downloadsStarted;
  Ref<LevelManager> self = this;
  auto fallback = [self, levelNo, downloadCallback](const std::string& reason) {
    Debug::LogVerbose("Level data response fail..." + reason);
    if (!self) return;
    const LevelTemplate* built = self->DefaultLevel(levelNo);
    if (!built) {
      Debug::LogError("No built-in level stands in for level " + std::to_string(levelNo));
      return;
    }
    if (downloadCallback) downloadCallback(LevelAsset{*built, {}});
  };
  APIManager* api = APIManager::instance.get();
  // Without a ready, registered client the request could only fail (or hang on a slow backend).
  if (!api || !api->isAPIManagerReady || !api->isUserRegistered()) return fallback("");
  int variant = api->level_variant_id_final ? api->level_variant_id_final : variant_id;
  api->GetLevelData(
      levelNo, variant,
      [self, levelNo, downloadCallback, fallback](const LevelResponseData& record) {
        if (!self) return;
        std::string path = record.data ? record.data->asset_bundle.value_or("") : "";
        if (path.empty()) return self->LevelDataNullToReloadLevel(levelNo, downloadCallback);
        self->levelResponseData = record;
        std::string name = "Level " + std::to_string(levelNo);
        self->fileManager.CheckBundle(
            path, "LEVEL", 1, name + kAssetBundleExtension,
            [self, name, downloadCallback, fallback](std::vector<uint8_t> bundle) {
              if (!self) return;
              Debug::LogVerbose("Path :" + name + kAssetBundleExtension);
              self->DestroyLevelData();
              self->StartCoroutine(GameResourcesManager::LoadLevelBundle(
                  name, std::move(bundle),
                  [downloadCallback](const LevelAsset& asset) {
                    if (downloadCallback) downloadCallback(asset);
                  },
                  [fallback] { fallback(" (the level bundle cannot be read)"); }));
            },
            [fallback](const std::string& reason) { fallback(reason); });
      },
      [fallback] { fallback(""); });
}

void LevelManager::LevelDataNullToReloadLevel(int levelNo, LevelFn downloadCallback) {
  int substitute = SubstituteLevelNumber(levelNo);
  Debug::LogVerbose("Temperary load level index :" + std::to_string(substitute));
  if (substitute == levelNo) {
    // Nothing earlier to stand in: the built-in copy of the level itself.
    if (const LevelTemplate* built = DefaultLevel(levelNo); built && downloadCallback)
      downloadCallback(LevelAsset{*built, {}});
    return;
  }
  // The board comes from the substitute; the player still sees levelNo everywhere. The waiting
  // request gets its answer, so a start-up or a level start does not wait for ever.
  DownloadLevel(substitute, std::move(downloadCallback));
}

void LevelManager::DestroyLevelData() {
  // Bundles are read in memory and closed at once, so nothing stays loaded. The copy on the board is
  // kept: the level being played must survive the look-ahead's arrival.
}

Routine LevelManager::LoadingLevelIterval(bool afterTimeOut) {
  bool rerun = ++loadingRuns_ > 1 || afterTimeOut;  // the boot's time-out started this run
  if (afterTimeOut) elapsedTime = std::max(elapsedTime, waitTime);
  while (waitTime > elapsedTime && !(APIManager::instance && APIManager::instance->isUserRegistered())) {
    elapsedTime += Time::unscaledDeltaTime;
    co_await NextFrame{};
  }
  int level = GetCurrentLevel();
  Ref<LevelManager> self = this;
  auto done = std::make_shared<bool>(false);
  DownloadLevel(level, [self, level, done](const LevelAsset& asset) {
    *done = true;
    if (!self) return;
    self->MakePrepared(asset, level);
    self->isLevelLoadCompleteInFirstTime = true;
  });
  if (!rerun) co_return;
  // After the boot's time-out the backend has had its 30 seconds: the built-in level stands in at
  // once unless the answer came straight away; a later answer still replaces it. A rerun for any
  // other reason gives the backend waitTime.
  double until = Time::unscaledTime + (afterTimeOut ? 0 : waitTime);
  while (!*done && Time::unscaledTime < until) co_await NextFrame{};
  if (*done) co_return;
  if (const LevelTemplate* built = DefaultLevel(level)) {
    Debug::LogVerbose("Level data response fail... (no answer: the built-in level stands in)");
    MakePrepared(LevelAsset{*built, {}}, level);
    isLevelLoadCompleteInFirstTime = true;
  }
}

void LevelManager::LoadLevelInSplashScreen() { StartCoroutine(LoadingLevelIterval()); }

void LevelManager::PrefetchNext() {
  int next = GetCurrentLevel() + 1;
  if (!isLookAhead || nextLevelNumber == next) return;
  // Only the backend's levels are worth fetching early; the built-in ones are at hand.
  APIManager* api = APIManager::instance.get();
  if (!api || !api->isAPIManagerReady || !api->isUserRegistered()) return;
  nextLevelNumber = next;
  nextLevelObject.reset();
  Ref<LevelManager> self = this;
  DownloadLevel(next, [self, next](const LevelAsset& asset) {
    if (!self || self->nextLevelNumber != next) return;
    self->nextLevelObject = asset;
    self->LoadItemPacks(asset.level);
  });
}

// ---------------------------------------------------------------- placing

GameObject* LevelManager::Place(const LevelAsset& level, Ref<GameObject>& slot) {
  GameManager* gm = GameManager::Current();
  if (GameObject* old = slot.get()) DestroyImmediate(old);
  if (gm) gm->GoodsItemsObject.clear();
  Transform* parent = gm && gm->levelParant ? &gm->levelParant->transform() : nullptr;
  GameObject* root = level.Place(parent);
  slot = root;
  if (gm) gm->SetLevelCompleteTime(level.level.Level_Complete_Time_Second);
  return root;
}

GameObject* LevelManager::LoadLevel() { return LoadLevel(0); }

GameObject* LevelManager::LoadLevel(int /*isRestart*/) {
  // A bare board (the test harness, tools) has neither a backend nor levels of its own: its levels
  // are placed from outside, and a retry places the last one again.
  if (DefaultLevels().empty() && OnBordingLevel.empty() && !APIManager::instance) {
    if (!placedFromOutside_) return nullptr;
    LevelAsset again = *placedFromOutside_;
    return LoadLevel(again, GetCurrentLevel());
  }
  if (isonBordingLevel) return LoadOnBordingLevel(Prefs::GetInt("isOnBordingLevel"));
  int n = GetCurrentLevel();
  if (!DeveloperMode::isDeveloperMode) {
    if (assetLevelObject && assetLevelNumber == n) return LoadLevel(*assetLevelObject, n);
    if (nextLevelObject && nextLevelNumber == n) {
      MakePrepared(*nextLevelObject, n);
      nextLevelObject.reset();
      nextLevelNumber = 0;
      return LoadLevel(*assetLevelObject, n);
    }
  }
  // Placed when it arrives, unless the scene that asked for it has gone or placed a level since.
  Ref<LevelManager> self = this;
  Ref<GameManager> asker = GameManager::Current();
  if (GameObject* old = currentLevel.get()) DestroyImmediate(old);  // the board waits for the new one
  DownloadLevel(n, [self, n, asker](const LevelAsset& asset) {
    if (!self) return;
    self->MakePrepared(asset, n);
    if (asker && asker == GameManager::Current() && !self->currentLevel) self->LoadLevel(asset, n);
  });
  // A download that fails on the way gives no answer at all: the board is not left empty for long.
  if (!currentLevel)
    Wait(this, waitTime, [self, n, asker] {
      if (!self || !asker || asker != GameManager::Current() || self->currentLevel) return;
      if (const LevelTemplate* built = self->DefaultLevel(n)) {
        Debug::LogVerbose("Level data response fail... (no answer: the built-in level stands in)");
        self->MakePrepared(LevelAsset{*built, {}}, n);
        self->LoadLevel(*self->assetLevelObject, n);
      }
    });
  return currentLevel.get();  // placed already when the answer came at once (a built-in level)
}

GameObject* LevelManager::LoadLevel(const LevelAsset& level, int index) {
  if (DefaultLevels().empty() && OnBordingLevel.empty() && !APIManager::instance) placedFromOutside_ = level;
  GameObject* root = Place(level, currentLevel);
  if (GameManager* gm = GameManager::Current(); gm && gm->levelText) {
    // A super-hard level wears the red look.
    bool superHard = level.level.Level_Type == static_cast<int>(LevelType::Super_Hard);
    gm->levelText->color = superHard ? kSuperHardRed : Color{1.f, 0.95f, 0.84f, 1};
  }
  int stored = GetCurrentLevel();
  FrameStats::Note("level started: " + std::to_string(index));
  GameAnalyzer::LogTheEvent("Level_Start", {{"Level_No", stored}});
  ProductAnalyticsManager::Progression("started", std::to_string(stored));
  ProductAnalyticsManager::LevelCustom("Level_No_" + std::to_string(stored), {{"Attempt", "Attempt"}});
  if (Prefs::GetInt("CurrentPlayLevel") != index) {
    Prefs::SetInt("CurrentPlayLevel", index);
    ProductAnalyticsManager::LevelCustom("Level_No_" + std::to_string(index),
                                         {{"Unique_Attempt", "Unique Attempt"}});
    Prefs::SetInt("AttemptCount", 0);
  }
  Prefs::SetInt("AttemptCount", Prefs::GetInt("AttemptCount") + 1);
  FrameTeaching::LevelStarted(level.level);  // special frames met for the first time get their line
  PrefetchNext();
  return root;
}

GameObject* LevelManager::LoadOnBordingLevel(int index) {
  if (index < 0 || index >= static_cast<int>(OnBordingLevel.size())) {
    Debug::LogError("No onboarding level " + std::to_string(index));
    return nullptr;
  }
  FrameStats::Note("onboarding level started: " + std::to_string(index + 1));
  return Place(LevelAsset{OnBordingLevel[static_cast<size_t>(index)], {}}, currentOnBoerdingLevel);
}

// ---------------------------------------------------------------- the end of a level

void LevelManager::FunnelStepLog(const std::string& step) {
  int priority = Prefs::GetInt("action_funnel_priority");
  GameAnalyzer::LogTheEvent("Level_Funnel", {{"action", step}, {"priority", priority}});
  if (QuorvelManager* q = QuorvelManager::instance.get())
    q->QuorvelFunnelLog("Level_Funnel", step, priority, 0);
  Prefs::SetInt("action_funnel_priority", priority + 1);
}

void LevelManager::CurrentLevelComplete(int seconds) {
  ++completedCalls;
  if (isonBordingLevel) {
    // One step per onboarding level won, however often its end is reported.
    if (!currentOnBoerdingLevel || onBordingWon_ == currentOnBoerdingLevel) return;
    onBordingWon_ = currentOnBoerdingLevel;
    Prefs::SetInt("isOnBordingLevel", Prefs::GetInt("isOnBordingLevel") + 1);
    return;
  }
  int n = GetCurrentLevel();
  GameAnalyzer::LogTheEvent("Level_Complete", {{"Level_No", n}, {"timeplayed", seconds}});
  std::string number = std::to_string(n);
  if (auto* p = ProductAnalyticsManager::instance.get()) {
    p->CustomEvent("Level_Complete", number);
    p->LevelCompletd(LevelEnvironment::MainLevel, number);
    p->LevelCustomEvent("Level_No_" + number, {{"Unique_Complete", "Complete"}});
    p->LevelCustomEvent("Level_No_" + number,
                        {{"Complete_By_Try", std::to_string(Prefs::GetInt("AttemptCount"))}});
  }
  if (QuorvelManager* q = QuorvelManager::instance.get())
    q->QuorvelLevelLog(n, "normal", LevelStatus::Pass, std::chrono::seconds(seconds), 0);
  if (std::string step = FunnelStep(n); !step.empty()) FunnelStepLog(step);
  if (n % 20 == 0) {
    int checkpoints = Prefs::GetInt("CHECK_POINT_NUMBER") + 1;
    Prefs::SetInt("CHECK_POINT_NUMBER", checkpoints);
    GameAnalyzer::LogTheEvent("checkpoint_" + std::to_string(checkpoints));
  }
  Prefs::SetInt("CurrentLevel", n + 1);
  if (nextLevelObject && nextLevelNumber == n + 1) {
    // The look-ahead has it already: the next level is ready before the panel closes.
    MakePrepared(*nextLevelObject, n + 1);
    nextLevelObject.reset();
    nextLevelNumber = 0;
    return;
  }
  Ref<LevelManager> self = this;
  Wait(this, 1, [self, n] {
    if (!self) return;
    self->DownloadLevel(n + 1, [self, n](const LevelAsset& asset) {
      if (self) self->MakePrepared(asset, n + 1);
    });
  });
}

void LevelManager::OnBordingNextLevel() {
  ++onBordingNextCalls;
  if (!isonBordingLevel) return;
  int done = Prefs::GetInt("isOnBordingLevel");
  if (done < onBordingLevelIndex) {
    LoadOnBordingLevel(done);
    return;
  }
  isonBordingLevel = false;
  Prefs::SetInt("isOnBordingLevel", done + 1);
  AttributionManager::Event("af_tutorial_completion", {{"af_success", "true"}, {"af_tutorial_id", "1"}});
  if (GameManager* gm = GameManager::Current()) {
    gm->isSessionStart = false;
    if (QuorvelManager* q = QuorvelManager::instance.get())
      q->QuorvelSessionLog("CORE_GAMEPLAY", std::chrono::duration<double>(gm->GamePlaySession),
                           GetCurrentLevel() - 1);
  }
  FunnelStepLog("Tutorial_Completion");
  int level = GetCurrentLevel();
  Ref<LevelManager> self = this;
  DownloadLevel(level, [self, level](const LevelAsset& asset) {
    if (self) self->MakePrepared(asset, level);
  });
  if (SceneTransition* fade = SceneTransition::Instance.get())
    fade->LoadSceneWithFade(SceneName::kHomeScreen);
}

}  // namespace sw
