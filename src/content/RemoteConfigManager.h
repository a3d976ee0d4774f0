#pragma once
// The game's settings from the remote-configuration service, fetched once per run, and the
// operating mode (live or testing) that the backend client, analytics and boot flow consult.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/remote/RemoteConfigClient.h"
#include "services/RemoteValues.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

enum class DevMode { Live = 0, Testing = 1 };
enum class TargetedPlatform { Android = 0, iOS = 1 };

struct ConfigData {
  std::string key;
  std::string value;
};

// The primary ad wrapper as remote configuration sees it: once the values are in, it is prepared
// with the eight ad switches (ads/AdsManager derives from this).
class AdSwitchTarget : public Component {
 public:
  static inline Ref<AdSwitchTarget> instance;
  virtual void PrepareAdManager(const std::array<bool, 8>& switches) = 0;
};

class RemoteConfigManager : public RemoteValues, public TestingMode {
 public:
  static inline Ref<RemoteConfigManager> instance;
  static inline int MenuCount = 0;

  DevMode mode = DevMode::Live;
  TargetedPlatform targetedPlatform = TargetedPlatform::Android;
  std::vector<std::string> FetchDataList_Android;
  std::vector<std::string> FetchDataList_iOS;
  std::vector<ConfigData> FetchedDataList;
  bool configFetched = false;
  bool isDataRetrived = false;
  std::string current_version;
  std::string available_version;
  // The version of this build, compared with the announced one.
  std::string installedVersion = SHELFWISE_VERSION;
  // The eight ad switches handed to the ad wrapper, in its order (true: that kind of ad is off).
  std::array<bool, 8> adSwitches{true, true, true, true, true, true, true, true};

  // Every key the game reads, for the key list of a scene template.
  static std::vector<std::string> DefaultKeys(TargetedPlatform platform);
  // The names of the eight ad switches for a platform, in PrepareAdManager order.
  static std::array<std::string, 8> AdSwitchKeys(TargetedPlatform platform);

  void Awake() override;
  void OnDestroy() override;

  // Starts a fetch (called by the crash-reporter start-up).
  void GetAllRemoteData();
  // The fetch request itself, accepting no cached values.
  void FetchDataAsync();
  // Continues when the fetch has ended.
  void FetchComplete(const RemoteFetchTask& task);
  // Copies the values of the platform's key list and prepares the ad service.
  void RetriveData();
  // The value of the last entry with that key; empty when none.
  std::string GetValue(const std::string& key) const override;
  bool isTesting() const { return mode == DevMode::Testing; }
  bool IsTestingMode() const override { return isTesting(); }
  // Once the values are in: calls back with true on every fifth check that finds a newer version.
  void CheckForGameUpdate(std::function<void(bool)> callback);

 private:
  Routine UpdateCheck(std::function<void(bool)> callback);
};

}  // namespace sw
