#include "platform/Animator.h"

#include <algorithm>
#include <exception>

#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Time.h"

namespace sw {

namespace {
// A looping state far shorter than an update would otherwise fire its events without end.
constexpr int kMaxPassesPerUpdate = 1000;

void SortEvents(std::vector<AnimationEvent>& events) {
  for (auto& e : events) e.normalizedTime = std::clamp(e.normalizedTime, 0.f, 1.f);
  std::stable_sort(events.begin(), events.end(), [](const AnimationEvent& a, const AnimationEvent& b) {
    return a.normalizedTime < b.normalizedTime;
  });
}
}  // namespace

AnimationState& AnimationState::AddEvent(float normalizedTime, std::string eventName,
                                         std::function<void()> callback) {
  // Events outside the pass are brought to its nearest end so they still fire once.
  AnimationEvent e{std::clamp(normalizedTime, 0.f, 1.f), std::move(eventName), std::move(callback)};
  auto at = std::upper_bound(events.begin(), events.end(), e.normalizedTime,
                             [](float t, const AnimationEvent& x) { return t < x.normalizedTime; });
  events.insert(at, std::move(e));
  return *this;
}

AnimationState& AnimationState::AddEventAtSeconds(float seconds, std::string eventName,
                                                  std::function<void()> callback) {
  return AddEvent(length > 0 ? seconds / length : 0.f, std::move(eventName), std::move(callback));
}

int AnimatorEvent::AddListener(std::function<void(const std::string&)> listener) {
  int id = nextId_++;
  listeners_[id] = std::move(listener);
  return id;
}
void AnimatorEvent::RemoveListener(int id) { listeners_.erase(id); }
void AnimatorEvent::RemoveAllListeners() { listeners_.clear(); }

AnimationState& Animator::AddState(std::string name, float length, bool loop, AnimationSampler sampler) {
  AnimationState s;
  s.name = std::move(name);
  s.length = length;
  s.loop = loop;
  s.sampler = std::move(sampler);
  return AddState(std::move(s));
}

AnimationState& Animator::AddState(AnimationState state) {
  SortEvents(state.events);
  if (AnimationState* existing = GetState(state.name)) {
    *existing = std::move(state);  // in place, so a current state stays current
    return *existing;
  }
  states_.push_back(std::make_unique<AnimationState>(std::move(state)));
  return *states_.back();
}

bool Animator::HasState(const std::string& name) const {
  return std::any_of(states_.begin(), states_.end(), [&](auto& s) { return s->name == name; });
}

AnimationState* Animator::GetState(const std::string& name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

void Animator::Play(const std::string& name) {
  AnimationState* s = GetState(name);
  if (!s) {
    Debug::LogError("Animator on '" + gameObject().name + "': no state named '" + name + "'");
    return;
  }
  current_ = s;
  currentName_ = s->name;
  normalized_ = 0;
  isFinished_ = false;
  isFreshPass_ = true;
  wasPlayed_ = true;
  loops_ = 0;
  ++playCount_;
  Pose();  // the first frame shows at once, not one update late
}

void Animator::Stop() {
  current_ = nullptr;
  currentName_.clear();
  normalized_ = 0;
  isFinished_ = false;
  loops_ = 0;
  ++playCount_;
}

const std::string& Animator::GetCurrentStateName() const { return currentName_; }
float Animator::normalizedTime() const { return normalized_; }
bool Animator::isPlaying() const { return current_ && !isFinished_; }

void Animator::Start() {
  if (!wasPlayed_ && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
  float dt = updateMode == AnimatorUpdateMode::Normal ? Time::deltaTime : Time::unscaledDeltaTime;
  Advance(dt * speed);
}

bool Animator::Pose() {
  if (!current_ || !current_->sampler) return true;
  auto life = Life();
  AnimationSampler sampler = current_->sampler;  // a sampler may replace its own state
  SafeCall([&] { return "Animator on '" + gameObject().name + "': state '" + currentName_ + "' sampler"; },
           sampler, gameObject(), normalized_);
  return life->alive;
}

bool Animator::Fire(const std::string& eventName, const std::function<void()>& callback) {
  auto life = Life();
  std::string objectName = gameObject().name;
  auto guarded = [&](const char* what, const std::function<void()>& f) {
    SafeCall([&] { return "Animator on '" + objectName + "': event '" + eventName + "' " + what; }, f);
  };
  if (callback) guarded("callback", callback);
  if (!life->alive) return false;
  auto listeners = onEvent.listeners_;  // listeners may add or remove listeners
  for (auto& [id, listener] : listeners) {
    if (!life->alive) return false;
    if (!onEvent.listeners_.count(id)) continue;  // removed by an earlier listener
    guarded("listener", [&, &listener = listener] { listener(eventName); });
  }
  return life->alive;
}

void Animator::Advance(float dt) {
  if (!current_ || isFinished_ || !(dt > 0)) return;
  const AnimationState& state = *current_;
  double to = normalized_ + (state.length > 0 ? double(dt) / state.length : 1.0);
  double from = normalized_;
  bool isFresh = isFreshPass_;

  // Collect the events this step passes, pass by pass, before anything can change the state.
  struct Due {
    std::string name;
    std::function<void()> callback;
  };
  std::vector<Due> due;
  auto collect = [&](double lo, double hi, bool inclusiveLo) {
    for (auto& e : state.events) {
      double t = e.normalizedTime;
      if ((inclusiveLo ? t >= lo : t > lo) && t <= hi) due.push_back({e.name, e.callback});
    }
  };
  if (!state.loop) {
    double end = std::min(to, 1.0);
    collect(from, end, isFresh);
    normalized_ = static_cast<float>(end);
    isFinished_ = end >= 1.0;
    isFreshPass_ = false;
  } else {
    int passes = 0;
    bool isCut = false;
    for (;;) {
      collect(from, std::min(to, 1.0), isFresh);
      if (to < 1.0) break;
      to -= 1.0;
      from = 0;
      isFresh = true;  // events at 0 belong to the new pass
      ++loops_;
      if (++passes >= kMaxPassesPerUpdate) {
        to = 0;
        isCut = true;  // the new pass has not been looked at: its events at 0 are still due
        break;
      }
    }
    normalized_ = static_cast<float>(to);
    isFreshPass_ = isCut;
  }

  uint64_t playCount = playCount_;
  if (!Pose()) return;
  for (auto& d : due) {
    if (playCount_ != playCount) return;  // a callback played another state: the old pass is over
    if (!Fire(d.name, d.callback)) return;
  }
}

}  // namespace sw
