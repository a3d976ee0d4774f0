#pragma once
// The board's single call site for sounds, vibration, analytics and rewarded videos. The board
// declares what it asks (BoardServices, RewardedVideo); the layer above registers who answers
// (Service<...>::Register): the gameplay runtime registers a recorder that passes every request on to
// the real services (AudioManager, VibrationManager, GameAnalyzer), the ads layer registers the
// rewarded-video service. Nothing registered drops the call, as a muted device would.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Service.h"

namespace sw {

using EventParams = std::vector<std::pair<std::string, std::string>>;

// Sounds, vibration and analytics as the board asks for them.
class BoardServices {
 public:
  virtual ~BoardServices() = default;
  virtual void PlaySound(const std::string& sound) = 0;  // one-shot ("Instance" play type)
  virtual void Vibrate(int milliseconds) = 0;
  virtual void LogEvent(const std::string& name, const EventParams& params) = 0;  // params in order
};

// A rewarded video by placement; done reports once whether the reward was earned.
class RewardedVideo {
 public:
  virtual ~RewardedVideo() = default;
  virtual void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) = 0;
  // A video is on the screen (it may stay up after its answer, until the viewer closes it).
  virtual bool IsShowing() const { return false; }
};

struct BoardFeedback {
  static void Play(const std::string& sound);  // through the registered BoardServices
  static void Vibrate(int milliseconds);
  static void LogEvent(const std::string& name, const EventParams& params);
  // Shows a rewarded video; with none registered it reports "not earned" at once (logged), as a failed
  // video would.
  static void ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done);
  // True from a rewarded video's request until its answer and while one is on the screen (the level
  // clock holds meanwhile).
  static bool IsRewardedVideoPlaying();
  // The board layer's registrations (services, video, item-pack pictures) are cleared.
  static void Reset();
  // Registers the real services (for a program without the gameplay runtime's recorder).
  static void WireServices();
  // The real services, for recorders that also pass requests on.
  static void ServicePlay(const std::string& sound);
  static void ServiceVibrate(int milliseconds);
  static void ServiceLogEvent(const std::string& name, const EventParams& params);
};

}  // namespace sw
