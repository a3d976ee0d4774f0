#include "board/BoardFeedback.h"

#include <exception>

#include "platform/Log.h"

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
void BoardFeedback::Reset() {
  showRewardedVideo = nullptr;
  playSound = nullptr;
  vibrate = nullptr;
  logEvent = nullptr;
}

}  // namespace sw
