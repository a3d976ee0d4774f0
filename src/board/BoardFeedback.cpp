#include "board/BoardFeedback.h"

#include <exception>

#include "platform/Log.h"
#include "services/AudioManager.h"
#include "services/VibrationManager.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {
namespace {
template <class F>
void Guard(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("board feedback ") + what + " failed: " + e.what());
  } catch (...) {
    Debug::LogError(std::string("board feedback ") + what + " failed");
  }
}
}  // namespace

void BoardFeedback::Play(const std::string& sound) {
  if (playSound) Guard("sound", [&] { playSound(sound); });
}
void BoardFeedback::Vibrate(int milliseconds) {
  if (vibrate) Guard("vibration", [&] { vibrate(milliseconds); });
}
void BoardFeedback::LogEvent(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& params) {
  if (logEvent) Guard("analytics", [&] { logEvent(name, params); });
}
void BoardFeedback::ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) {
  if (showRewardedVideo) {
    Guard("rewarded video", [&] { showRewardedVideo(placement, done); });
    return;
  }
  Debug::Log("rewarded video unavailable: " + placement);
  if (done) Guard("rewarded video", [&] { done(false); });
}
void BoardFeedback::ServicePlay(const std::string& sound) {
  if (AudioManager* a = AudioManager::Instance.get()) a->Play(sound, AudioPlayType::Instance);
}
void BoardFeedback::ServiceVibrate(int milliseconds) { VibrationManager::Vibrate(milliseconds); }
void BoardFeedback::ServiceLogEvent(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& params) {
  std::vector<Parameter> p;
  p.reserve(params.size());
  for (auto& [k, v] : params) p.emplace_back(k, v);
  GameAnalyzer::LogTheEvent(name, p);
}
void BoardFeedback::WireServices() {
  playSound = ServicePlay;
  vibrate = ServiceVibrate;
  logEvent = ServiceLogEvent;
}
void BoardFeedback::Reset() {
  showRewardedVideo = nullptr;
  playSound = nullptr;
  vibrate = nullptr;
  logEvent = nullptr;
}

}  // namespace sw
