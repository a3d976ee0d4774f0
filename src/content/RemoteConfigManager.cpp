/*
 * Brings the remote settings into the game and works out which ads are off. A fetch leads through
 * FetchComplete and an activation to RetriveData, which in live mode copies the listed keys into
 * FetchedDataList, derives the ad switches from that list and hands them to the ad wrapper. In
 * testing mode the list is left as it stands. The update check waits for isDataRetrived, which is
 * set near the end of this chain, so its callback is not called before a fetch has succeeded.
 */
#include "content/RemoteConfigManager.h"

#include <chrono>
#include <ctime>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"

#if __has_include("services/analytics/GameAnalyzer.h")
#include "sdk/QuorvelManager.h"
#include "services/analytics/AppAnalytics.h"
#include "services/analytics/GameAnalyzer.h"
#define SHELFWISE_HAS_GAME_ANALYZER 1
#endif

namespace sw {
namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  auto begin = s.find_first_not_of(blanks);
  // Guards the substr below, which would throw for empty or blank text. For 1.2.0 with one space
  // before it and a line break after, begin is 1 and end is 5, so five characters remain.
  if (begin == std::string::npos) return {};
  auto end = s.find_last_not_of(blanks);
  return s.substr(begin, end - begin + 1);
}

std::string FormatTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

}  // namespace

// A name's position is the position of its switch in adSwitches, so the order matters. The names
// are looked up exactly as spelled here; one that is not found reads as empty and turns that kind
// of ad off.
std::array<std::string, 8> RemoteConfigManager::AdSwitchKeys(TargetedPlatform platform) {
  std::string p = platform == TargetedPlatform::iOS ? "iOS_" : "android_";
  return {p + "isAllAdsOff",
          p + "isBannerAdsOff",
          p + "isIntersititialAdsOff",
          p + "isAppOpenAdsOff",
          p + "isRewardedAdsOff",
          p + "rewardedIntersititialAdsOff",
          p + "isRactangleBannerAdsOff",
          p + "NativeAdsOff"};
}

std::vector<std::string> RemoteConfigManager::DefaultKeys(TargetedPlatform platform) {
  std::vector<std::string> keys = {"API_URL",
                                   "API_GameID",
                                   "android_rateUsLink",
                                   "android_shareContent",
                                   "Android_Revive_Coin_Price_InGamePlay",
                                   "Android_Life_Refill_Coin_Price",
                                   "Android_Magnet_Coin_Price_InGamePlay",
                                   "Android_Magic_Coin_Price_InGamePlay",
                                   "Android_Shuffle_Coin_Price_InGamePlay",
                                   "Android_TimeFreeze_Coin_Price_InGamePlay",
                                   "Android_AddTime_Coin_Price_InGamePlay",
                                   "android_rewarded_ad_option"};
  // RetriveData looks the switches up in the fetched list, so a live key list without these names
  // would leave all eight kinds of ad off.
  for (auto& k : AdSwitchKeys(platform)) keys.push_back(k);
  return keys;
}

void RemoteConfigManager::Awake() {
  if (!ClaimSingleInstance(this, instance)) return;
  RemoteValues::instance = this;
  // The facade and the ads service send nothing live while this run is in testing mode.
  Service<TestingMode>::Register(this);
}

void RemoteConfigManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
  if (RemoteValues::instance.get() == this) RemoteValues::instance.reset();
  Service<TestingMode>::Unregister(this);
}

void RemoteConfigManager::GetAllRemoteData() {
  Debug::LogVerbose("Get All Remote Data Called");
  if (!isTesting()) AppAnalytics::SetUserId(QuorvelManager::DeviceId());
  FetchDataAsync();
}

void RemoteConfigManager::FetchDataAsync() {
  Ref<RemoteConfigManager> self = this;
  RemoteConfigClient::FetchAsync(0, [self](const RemoteFetchTask& task) {
    if (self) self->FetchComplete(task);
  });
}

void RemoteConfigManager::FetchComplete(const RemoteFetchTask& task) {
  switch (task.outcome) {
    case RemoteTaskOutcome::Canceled:
      Debug::LogVerbose("Fetch canceled.");
      break;
    case RemoteTaskOutcome::Faulted:
      Debug::LogVerbose("Fetch encountered an error. " + task.error);
      break;
    case RemoteTaskOutcome::Completed:
      Debug::LogVerbose("Fetch completed successfully!");
      break;
  }
  // The task's outcome above is only logged; the client's last fetch status decides what happens
  // next.
  auto info = RemoteConfigClient::Info();
  switch (info.lastFetchStatus) {
    // Nothing is decided yet, so configFetched keeps its value.
    case RemoteFetchStatus::Pending:
      Debug::LogVerbose("Latest Fetch call still pending.");
      return;
    case RemoteFetchStatus::Throttled:
      Debug::LogVerbose("Fetch throttled until " + FormatTime(info.throttledEndTime));
      configFetched = false;
      return;
    case RemoteFetchStatus::Failure:
    case RemoteFetchStatus::NoFetchYet:
      Debug::LogVerbose("Fetch failed for unknown reason");
      configFetched = false;
      return;
    case RemoteFetchStatus::Success:
      break;
  }
  configFetched = true;
  Ref<RemoteConfigManager> self = this;
  // fetchTime is copied into the callback because info may be gone when it runs. The bool is
  // ignored: the values are read whatever the activation reports.
  RemoteConfigClient::ActivateAsync([self, fetchTime = info.fetchTime](bool) {
    if (!self) return;
    Debug::LogVerbose("Remote data loaded and ready (last fetch time " + FormatTime(fetchTime) + ").");
    self->RetriveData();
  });
}

void RemoteConfigManager::RetriveData() {
  bool ios = targetedPlatform == TargetedPlatform::iOS;
  Debug::LogVerbose(ios ? "IPhone Detected" : "Android Detected");
  if (mode == DevMode::Live) {
    // Emptied first, so that a second fetch does not add every key again.
    FetchedDataList.clear();
    for (const auto& key : ios ? FetchDataList_iOS : FetchDataList_Android) {
      std::string value = RemoteConfigClient::GetValue(key);
      FetchedDataList.push_back({key, value});
      if (!ios) Debug::LogVerbose("REMOTE CONFIG DATA === KEY : " + key + " VALUE : " + value);
    }
  }
  auto keys = AdSwitchKeys(targetedPlatform);
  // Only the exact text false lets a kind of ad run; true, False and a missing key all switch it
  // off.
  for (size_t i = 0; i < keys.size(); ++i) adSwitches[i] = GetValue(keys[i]) != "false";
  isDataRetrived = true;
  if (AdSwitchTarget* ads = AdSwitchTarget::instance.get()) ads->PrepareAdManager(adSwitches);
}

std::string RemoteConfigManager::GetValue(const std::string& key) const {
  for (auto it = FetchedDataList.rbegin(); it != FetchedDataList.rend(); ++it)
    if (it->key == key) return it->value;
  return {};
}

void RemoteConfigManager::CheckForGameUpdate(std::function<void(bool)> callback) {
  Debug::LogVerbose("OpenUpdatePanel function Called 2");
  StartCoroutine(UpdateCheck(std::move(callback)));
}

Routine RemoteConfigManager::UpdateCheck(std::function<void(bool)> callback) {
  while (!isDataRetrived) co_await NextFrame{};
  try {
    current_version = Trim(installedVersion);
    // Read from the client directly, so this key need not be in the platform's key list.
    available_version = Trim(RemoteConfigClient::GetValue("game_current_version"));
    if (current_version == available_version) {
      Debug::LogVerbose("Game is up-to-date");
      if (callback) callback(false);
      co_return;
    }
    // Counted in Prefs, so the sequence goes on across runs: a stored 4 becomes 5 and gives true,
    // 6 to 9 give false, and 10 gives true again. A check that finds equal versions leaves the
    // count alone.
    MenuCount = Prefs::GetInt("MenuCount", 0) + 1;
    Prefs::SetInt("MenuCount", MenuCount);
    if (callback) callback(MenuCount % 5 == 0);
  } catch (const std::exception& e) {
    Debug::LogVerbose(std::string("OpenUpdatePanel error = ") + e.what());
  }
}

}  // namespace sw
