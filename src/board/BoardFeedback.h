#pragma once
// The board's single call site for sounds, vibration, analytics and rewarded videos. WireServices
// points the hooks at the real services (AudioManager, VibrationManager, GameAnalyzer); the headless
// harness wraps them to also record what was asked. An unwired hook drops the call, as a muted
// device would. The rewarded video has no service at this layer: the scene that owns the ads wires it.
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
  // Sounds, vibration and analytics go to the real services (the video hook is left as it is).
  static void WireServices();
  // The real services' forms of the first three hooks, for wrappers that also record.
  static void ServicePlay(const std::string& sound);
  static void ServiceVibrate(int milliseconds);
  static void ServiceLogEvent(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& params);
};

}  // namespace sw
