#pragma once
// The mediation ad SDK as the game calls it, in its desktop form. On desktop there is no ad
// network: the wrapper answers every rewarded offer at once. With simulation on (`--ads simulate`,
// and in tests) this adapter behaves like the SDK: it starts, loads and shows a full-screen
// rewarded video with a countdown and a close button, and raises the SDK's events on the main
// thread during engine updates. It can be told to have no fill, to fail to show, or to be closed
// early, and a reward can be made to arrive after the close (the race the wrapper must survive).
#include <functional>
#include <optional>
#include <string>

#include "platform/Service.h"

namespace sw {

struct AdInfo {
  std::string adNetwork = "SimNetwork";
  std::string adUnit = "rewarded_video";
  std::string instanceName = "SimRewarded";
  std::string country = "US";
  std::string precision = "estimated";
  double revenue = 0.012;
};

struct AdError {
  int code = 0;
  std::string description;
};

// How the simulated SDK behaves.
struct AdSimulation {
  bool noFill = false;            // every load answers "unavailable"
  bool failToShow = false;        // showing raises "show failed"
  float videoSeconds = 5;         // countdown until the reward
  float closeEarlyAfter = -1;     // >= 0: the viewer closes the video after this many seconds
  float rewardAfterClose = -1;    // >= 0: the reward event comes this long after the close
  bool closeAfterReward = false;  // the viewer closes as soon as the reward is earned
};

// What the SDK tells the game, raised during engine updates. The ads service (ads/MediationAdsManager)
// registers itself (Service<MediationAdListener>); an event with no listener is dropped. A listener
// that throws is logged and the SDK goes on.
class MediationAdListener {
 public:
  virtual ~MediationAdListener() = default;
  virtual void OnInitCompleted() {}
  virtual void OnAvailable(const AdInfo& info) {}
  virtual void OnUnavailable() {}
  virtual void OnOpened(const AdInfo& info) {}
  virtual void OnClosed(const AdInfo& info) {}
  virtual void OnClicked(const AdInfo& info) {}
  virtual void OnImpression(const AdInfo& info) {}
  virtual void OnShowFailed(const AdError& error, const AdInfo& info) {}
  virtual void OnRewarded(const std::string& placement, const AdInfo& info) {}
};

class MediationAdSdk {
 public:
  static inline bool simulated = false;  // the full SDK path instead of the desktop answer
  static inline AdSimulation simulation;

  static void SetConsent(bool consent);
  static std::optional<bool> Consent();
  static void SetUserId(const std::string& id);
  static std::string UserId();
  // Starts the SDK; "init completed" follows on the next update.
  static void Init(const std::string& appKey);
  static bool IsInitialized();
  // Loads a rewarded video; "available" or "unavailable" follows on the next update.
  static void LoadRewardedVideo();
  static bool IsRewardedVideoAvailable();
  // Shows the loaded video full screen (opened, then rewarded after the countdown, closed on close).
  static void ShowRewardedVideo(const std::string& placement);
  static bool IsShowing();
  // The video's close button (the driver and tests press it).
  static void CloseVideo();
  static void SetPause(bool paused);
  static bool IsPaused();
  // Back to a fresh, unsimulated state with no listeners.
  static void Reset();
};

}  // namespace sw
