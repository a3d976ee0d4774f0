#pragma once
// Animator: named animation states played by name, with timed events.
//
//   auto* anim = go->AddComponent<Animator>();
//   anim->AddState("IN", 1.2f)
//       .AddEvent(0.5f, "vibrateOnAnimation")       // normalized time
//       .AddEvent(1.0f, "OnAnimationComplete");
//   anim->onEvent.AddListener([](const std::string& name) { ... });
//   anim->Play("IN");
//
// A state has a length in seconds, a loop flag, an optional sampler that poses the object each update
// from the normalized time (code-made animations such as a "hit" squash), and events. The animator
// advances in its Update. Each event fires exactly once per pass of its state, in time order, however
// big the step; a looping state fires them again on every loop. Play restarts a state; events of the
// old pass that are still due are dropped. Exceptions from samplers and listeners are logged.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

using AnimationSampler = std::function<void(GameObject&, float normalizedTime)>;

struct AnimationEvent {
  float normalizedTime = 0;  // where in the pass it fires, 0..1
  std::string name;
  std::function<void()> callback;  // optional, called before the animator's listeners
};

struct AnimationState {
  std::string name;
  float length = 1;  // seconds; 0 or less plays the whole pass in one update
  bool loop = false;
  AnimationSampler sampler;
  std::vector<AnimationEvent> events;  // kept in time order (ties in the order added)

  // Adds an event at a normalized time (0..1) of the pass.
  AnimationState& AddEvent(float normalizedTime, std::string eventName, std::function<void()> callback = {});
  // Adds an event at a time in seconds from the start of the pass.
  AnimationState& AddEventAtSeconds(float seconds, std::string eventName,
                                    std::function<void()> callback = {});
};

// Listeners of an animator's events by name.
class AnimatorEvent {
 public:
  // Adds a listener; returns an id for RemoveListener.
  int AddListener(std::function<void(const std::string&)> listener);
  // Removes a listener (also safe from inside a listener).
  void RemoveListener(int id);
  void RemoveAllListeners();

 private:
  friend class Animator;
  std::map<int, std::function<void(const std::string&)>> listeners_;
  int nextId_ = 1;
};

enum class AnimatorUpdateMode {
  Normal,        // game time: stops while Time::timeScale is 0
  UnscaledTime,  // real time: runs on while the game is paused
};

class Animator : public Component {
 public:
  float speed = 1;  // multiplies the time step; 0 or less holds the state where it is
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  std::string defaultState;  // played at Start when nothing was played before
  AnimatorEvent onEvent;

  // Adds a state (replacing one of the same name) and returns it for adding events.
  AnimationState& AddState(std::string name, float length, bool loop = false, AnimationSampler sampler = {});
  // Adds a fully described state (replacing one of the same name).
  AnimationState& AddState(AnimationState state);
  bool HasState(const std::string& name) const;
  // The state's definition, or null.
  AnimationState* GetState(const std::string& name);

  // Plays the state from its start; an unknown name is logged and the current state goes on.
  void Play(const std::string& name);
  // Holds the animator with no state (the object keeps its last pose).
  void Stop();
  // Name of the current state, or empty.
  const std::string& GetCurrentStateName() const;
  // Position in the current pass, 0..1 (a looping state starts again at 0 each loop).
  float normalizedTime() const;
  // Full passes completed by the current looping state since Play.
  int64_t loopCount() const { return loops_; }
  // A state is current and has not reached its end (a looping state never does).
  bool isPlaying() const;

  void Start() override;
  void Update() override;

 private:
  // Advances the current state by dt seconds: poses it and fires the events it passed.
  void Advance(float dt);
  bool Pose();  // false if the animator died in the sampler
  bool Fire(const std::string& eventName, const std::function<void()>& callback);

  std::vector<std::unique_ptr<AnimationState>> states_;
  AnimationState* current_ = nullptr;
  std::string currentName_;
  float normalized_ = 0;
  bool isFinished_ = false;
  bool isFreshPass_ = false;  // no time has passed since Play: events at 0 are still due
  bool wasPlayed_ = false;
  int64_t loops_ = 0;
  uint64_t playCount_ = 0;  // bumped by Play/Stop so a callback's Play ends the old pass
};

}  // namespace sw
