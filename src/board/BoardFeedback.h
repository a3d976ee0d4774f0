#pragma once
// The board's single call site for sounds, vibration and analytics. The audio and vibration services
// and the analytics facade live elsewhere; whoever builds the gameplay scene wires these hooks to
// them (the level controller in the game, the headless driver and tests to their recorders). An
// unwired hook drops the call, as a muted device would.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sw {

struct BoardFeedback {
  // Sound by name, played as a one-shot ("Instance" play type).
  static inline std::function<void(const std::string&)> playSound;
  // Vibration in milliseconds.
  static inline std::function<void(int)> vibrate;
  // Analytics event with its parameters, in order.
  static inline std::function<void(const std::string&,
                                   const std::vector<std::pair<std::string, std::string>>&)>
      logEvent;

  // Rewarded video by placement; the callback reports once whether the reward was earned.
  static inline std::function<void(const std::string&, std::function<void(bool)>)> showRewardedVideo;

  static void Play(const std::string& sound);  // plays through playSound when wired
  static void Vibrate(int milliseconds);       // vibrates through vibrate when wired
  static void LogEvent(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& params);
  // Shows a rewarded video; unwired, it reports "not earned" at once (logged), as a failed video would.
  static void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done);
  static void Reset();  // unwires every hook
};

}  // namespace sw
