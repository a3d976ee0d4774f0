#pragma once
// The player's place in the level sequence. One long-lived controller of the loading scene (kept
// across scenes; a later copy destroys its own object). It decides whether the next level is an
// onboarding level or a numbered one from the backend, prepares the numbered level's template ahead
// of time (record from the backend client, archive through FileManager, bundle read in memory), puts
// a fresh copy on the board when a level starts, counts attempts, and on a win advances the stored
// level, counts checkpoints and logs the progression.
//
// Stored settings: "CurrentLevel" (the level played next), "isOnBordingLevel" (onboarding levels won
// in this pass; one more than their number once done), "CurrentPlayLevel" and "AttemptCount" (starts
// of the same level), "CHECK_POINT_NUMBER" (one per 20 levels won), "action_funnel_priority".
//
// Two prepared slots: the level to play (`assetLevelObject`, level `assetLevelNumber`) and the
// look-ahead of the level after it, fetched while the current one is played, so the next level
// starts without waiting for the network. When the backend cannot be asked, or has no archive for a
// level, the built-in list (`DefaultLevelList`) stands in.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/ApiRecords.h"
#include "content/FileManager.h"
#include "content/LevelAsset.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "play/LevelFlow.h"

namespace sw {

enum class LevelType { Easy = 0, Hard = 1, Super_Hard = 2 };

class LevelManager : public LevelSequence {
 public:
  using LevelFn = std::function<void(const LevelAsset&)>;

  static inline Ref<LevelManager> instance;

  // Template values.
  std::vector<LevelTemplate> OnBordingLevel;            // onboarding levels in play order
  mutable std::vector<LevelTemplate> DefaultLevelList;  // element k holds level k + 1
  // Where that list comes from while it is empty: asked when a level first needs it, so that making
  // it (on a worker, from boot) is not waited for by the loading scene's first frame.
  mutable std::function<std::vector<LevelTemplate>()> DefaultLevelSource;

  Ref<GameObject> currentLevel;                // the numbered level copy on the board
  Ref<GameObject> currentOnBoerdingLevel;      // the onboarding level copy on the board
  std::optional<LevelAsset> assetLevelObject;  // the prepared level
  int assetLevelNumber = 0;                    // the level number it was prepared for
  std::optional<LevelAsset> nextLevelObject;   // the look-ahead
  int nextLevelNumber = 0;
  bool isLevelLoadCompleteInFirstTime = false;
  int onBordingLevelIndex = 0;
  bool isonBordingLevel = false;
  FileManager fileManager;
  int variant_id = 8;
  LevelResponseData levelResponseData;
  float waitTime = 5;
  float elapsedTime = 0;
  bool isLookAhead = true;  // prepare level N + 1 while N is played
  bool hasStarted = false;  // the start-up (stored keys, onboarding) has run

  // Calls received from the level controller (read by tests and the driver).
  int completedCalls = 0;
  int onBordingNextCalls = 0;
  int downloadsStarted = 0;  // DownloadLevel calls, the look-ahead's included

  // Adds the gameplay scene's copy of the level manager and provides the run's level sequence in the
  // scene's context as the board's view of it: the one kept for the run, or this copy, which becomes
  // it when none is kept yet (a later copy stands down in Awake). Returns the one provided.
  static LevelManager* AddTo(SceneContext* context);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The stored current level.
  int GetCurrentLevel() const;
  int CurrentLevelNumber() const override { return GetCurrentLevel(); }
  LevelType GetLevelType() const;
  static LevelType TypeOf(int levelTypeLabel);
  // The difficulty label of level `levelNo` as far as it is known: the prepared level's, the
  // look-ahead's, one a backend record told (LearnLevelTypes), or, with no backend to ask, the built-in
  // level's that would be played. None while unknown.
  std::optional<LevelType> KnownLevelType(int levelNo) const;
  // Asks the backend for the records of levels from..to whose label is not known yet (each level
  // once per run); `learned` runs after each answer that told one.
  void LearnLevelTypes(int from, int to, std::function<void()> learned);
  // The prepared level's time allowance as "mm:ss".
  std::string GetCurrentLevelTime() const;
  static std::string FormatLevelTime(float seconds);
  // True while stored "isOnBordingLevel" is below onBordingLevelIndex.
  bool IsInOnBording() const override;

  // Level start: the onboarding level, the prepared level, or a download of the stored level that is
  // placed when it arrives. Returns the copy placed now (none while a download is under way).
  GameObject* LoadLevel() override;
  GameObject* LoadLevel(int isRestart);
  // Puts a copy of `level` on the board as level number `index` and counts the attempt.
  GameObject* LoadLevel(const LevelAsset& level, int index);
  GameObject* LoadOnBordingLevel(int index);
  void OnBordingNextLevel() override;
  void CurrentLevelComplete(int seconds) override;

  // Asks the backend for level `levelNo` and prepares it; `downloadCallback` gets the template.
  void DownloadLevel(int levelNo, LevelFn downloadCallback);
  // The backend has no archive for `levelNo`: a nearby earlier level stands in.
  void LevelDataNullToReloadLevel(int levelNo, LevelFn downloadCallback);
  void DestroyLevelData();
  // First load during start-up: waits up to waitTime for the registration, then prepares the stored
  // current level and sets isLevelLoadCompleteInFirstTime. `afterTimeOut`: the boot's time-out has
  // already waited for the backend, so there is no further wait for the registration.
  Routine LoadingLevelIterval(bool afterTimeOut = false);
  void LoadLevelInSplashScreen();
  void RestartLevel() {}

  // The built-in level standing in for `levelNo` (the list wraps past its end); none when empty.
  const LevelTemplate* DefaultLevel(int levelNo) const;
  // DefaultLevelList, taken from DefaultLevelSource first when it is still empty.
  const std::vector<LevelTemplate>& DefaultLevels() const;
  // The substitute number for a level the backend has no file for (random within the allowed range).
  static int SubstituteLevelNumber(int levelNo);
  // The funnel step a won level logs, or "" for none.
  static std::string FunnelStep(int levelNo);

 private:
  std::map<int, LevelType> knownTypes_;          // labels told by the backend's records
  std::set<int> askedTypes_;                     // records asked for (answered or not) in this run
  Ref<GameObject> onBordingWon_;                 // the onboarding copy whose win was counted
  int loadingRuns_ = 0;                          // LoadingLevelIterval runs
  std::optional<LevelAsset> placedFromOutside_;  // a bare board's last level, for a retry
  Routine StartRoutine();
  void MakePrepared(const LevelAsset& level, int number);
  void PrefetchNext();
  void LoadItemPacks(const LevelTemplate& level);
  void FunnelStepLog(const std::string& step);
  GameObject* Place(const LevelAsset& level, Ref<GameObject>& slot);
};

}  // namespace sw
