/*
 * Carries the board's requests for sound, vibration, analytics and rewarded videos to whichever
 * service is registered. Each request looks its service up when it is made and runs it inside
 * SafeCall. For videos, two file-level numbers track the newest request and the answer still
 * awaited, and IsRewardedVideoPlaying reads the latter. The Service functions lead on to the
 * managers, both for RealServices and for recorders that call them directly.
 */
#include "board/BoardFeedback.h"

#include <exception>

#include "board/ItemReferance.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "services/AudioManager.h"
#include "services/VibrationManager.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {
namespace {
struct RealServices final : BoardServices {
  void PlaySound(const std::string& sound) override { BoardFeedback::ServicePlay(sound); }
  void Vibrate(int milliseconds) override { BoardFeedback::ServiceVibrate(milliseconds); }
  void LogEvent(const std::string& name, const EventParams& params) override {
    BoardFeedback::ServiceLogEvent(name, params);
  }
};
}  // namespace

void BoardFeedback::Play(const std::string& sound) {
  if (BoardServices* s = Service<BoardServices>::Get())
    SafeCall("board feedback sound", [&] { s->PlaySound(sound); });
}
void BoardFeedback::Vibrate(int milliseconds) {
  if (BoardServices* s = Service<BoardServices>::Get())
    SafeCall("board feedback vibration", [&] { s->Vibrate(milliseconds); });
}
void BoardFeedback::LogEvent(const std::string& name, const EventParams& params) {
  if (BoardServices* s = Service<BoardServices>::Get())
    SafeCall("board feedback analytics", [&] { s->LogEvent(name, params); });
}
namespace {
// The request whose answer is awaited (0: none). A newer request replaces an unanswered one, as the
// video service itself does.
uint64_t gVideoRequest = 0, gVideoWaiting = 0;
}  // namespace

bool BoardFeedback::IsRewardedVideoPlaying() {
  if (gVideoWaiting != 0) return true;
  RewardedVideo* v = Service<RewardedVideo>::Get();
  return v && v->IsShowing();
}

void BoardFeedback::ShowRewardedVideo(const std::string& placement, std::function<void(bool)> done) {
  if (RewardedVideo* v = Service<RewardedVideo>::Get()) {
    uint64_t request = ++gVideoRequest;
    // Set before the call, because the service may answer from inside it; set afterwards, the wait
    // would not end.
    gVideoWaiting = request;
    auto answered = [request, done = std::move(done)](bool granted) {
      // Only the newest request ends the wait: if request 2 replaced request 1, a late answer to 1
      // leaves gVideoWaiting at 2, though its done still runs.
      if (gVideoWaiting == request) gVideoWaiting = 0;
      if (done) done(granted);
    };
    bool ok = false;
    SafeCall("board feedback rewarded video", [&] {
      v->ShowRewardedVideo(placement, answered);
      ok = true;
    });
    // A call that threw may never answer, so its wait is dropped here; otherwise the video would
    // go on counting as playing.
    if (!ok && gVideoWaiting == request) gVideoWaiting = 0;
    return;
  }
  Debug::LogVerbose("rewarded video unavailable: " + placement);
  SafeCall("board feedback rewarded video", done, false);
}
void BoardFeedback::ServicePlay(const std::string& sound) {
  if (AudioManager* a = AudioManager::Instance.get()) a->Play(sound, AudioPlayType::Instance);
}
void BoardFeedback::ServiceVibrate(int milliseconds) { VibrationManager::Vibrate(milliseconds); }
void BoardFeedback::ServiceLogEvent(const std::string& name, const EventParams& params) {
  std::vector<Parameter> p;
  p.reserve(params.size());
  for (auto& [k, v] : params) p.emplace_back(k, v);
  GameAnalyzer::LogTheEvent(name, p);
}
void BoardFeedback::WireServices() {
  // Static, so the registered pointer stays valid after this function returns.
  static RealServices real;
  Service<BoardServices>::Register(&real);
}
void BoardFeedback::Reset() {
  Service<BoardServices>::Clear();
  Service<RewardedVideo>::Clear();
  // gVideoRequest keeps counting: with request 3 pending at a reset the next one is 4, so a late
  // answer to 3 cannot end its wait.
  gVideoWaiting = 0;
  Service<ItemPackPictures>::Clear();
}

}  // namespace sw
