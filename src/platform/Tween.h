#pragma once
// Tweens: animated changes of positions, scales, rotations, colours, fills and plain values.
//
//   Tween::Scale(&go->transform(), {1.2f, 1.2f, 1}, 0.3f).SetEase(Ease::OutBack).OnComplete(done);
//   auto seq = Tween::Sequence();
//   seq.Append(Tween::Scale(t, {1.2f, 0.75f, 1}, 0.16f)).Append(Tween::Scale(t, {1, 1, 1}, 0.08f));
//
// A tween starts on the next tween phase after its delay, reading its start value then. It is killed
// silently when its target is destroyed. Game-time tweens stop while Time::timeScale is 0; SetUpdate(true)
// makes a tween run on real time. The default ease is OutQuad.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace sw {

class Transform;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  Flash,  // flashes between start and end (SetFlashes sets how often), ending at the end value
};
enum class LoopType { Restart, Yoyo };

// Value of the ease at t in 0..1 (Back overshoots with 1.70158).
float Evaluate(Ease ease, float t, int flashes = 3);

namespace detail {
struct TweenCore;
}

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<detail::TweenCore> c) : core_(std::move(c)) {}

  TweenHandle& SetEase(Ease e);
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: for ever
  TweenHandle& SetUpdate(bool unscaledTime);
  TweenHandle& SetId(std::string id);
  TweenHandle& SetFlashes(int count);
  TweenHandle& SetRelative(bool relative = true);  // the end value is added to the start value
  TweenHandle& From();                             // play from the given value to the current one
  TweenHandle& OnStart(std::function<void()> f);
  TweenHandle& OnUpdate(std::function<void()> f);
  TweenHandle& OnComplete(std::function<void()> f);
  TweenHandle& OnKill(std::function<void()> f);

  // Sequences.
  TweenHandle& Append(TweenHandle t);
  TweenHandle& Join(TweenHandle t);  // starts with the last appended tween
  TweenHandle& Insert(float at, TweenHandle t);
  TweenHandle& AppendInterval(float seconds);
  TweenHandle& AppendCallback(std::function<void()> f);
  TweenHandle& InsertCallback(float at, std::function<void()> f);

  void Kill(bool complete = false);
  void Complete();
  void Pause();
  void Play();
  void Rewind();  // back to the start value, paused
  bool IsActive() const;
  bool IsPlaying() const;
  bool IsComplete() const;
  float Duration() const;  // one loop, with the delay
  float Elapsed() const;
  explicit operator bool() const { return IsActive(); }

 private:
  std::shared_ptr<detail::TweenCore> core_;
};

class RectTransform;

class Tween {
 public:
  // Transform tweens; the target is the transform's object.
  static TweenHandle Move(Transform* t, Vector3 to, float duration);  // world position
  static TweenHandle MoveX(Transform* t, float to, float duration);
  static TweenHandle MoveY(Transform* t, float to, float duration);
  static TweenHandle LocalMove(Transform* t, Vector3 to, float duration);
  static TweenHandle LocalMoveY(Transform* t, float to, float duration);
  static TweenHandle Scale(Transform* t, Vector3 to, float duration);
  static TweenHandle Scale(Transform* t, float to, float duration);
  static TweenHandle Rotate(Transform* t, float degrees, float duration);  // world z angle
  static TweenHandle LocalRotate(Transform* t, float degrees, float duration);
  static TweenHandle PunchScale(Transform* t, Vector3 punch, float duration);
  // Screen UI is laid out by its rectangle, not its transform: moves `rt` by its anchored position
  // until its pivot lies on `target`'s pivot on screen (the distance as it is when the tween is
  // made). The target is rt's object.
  static TweenHandle MoveOnScreen(RectTransform* rt, const RectTransform* target, float duration);

  // Generic tweens on any object (it is the target: the tween dies with it).
  static TweenHandle Float(Object* target, std::function<float()> get, std::function<void(float)> set,
                           float to, float duration);
  static TweenHandle Vec3(Object* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                          Vector3 to, float duration);
  static TweenHandle Col(Object* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                         float duration);
  // A value from..to handed to onValue; target may be null (lives until done or killed).
  static TweenHandle Value(Object* target, float from, float to, float duration,
                           std::function<void(float)> onValue);
  static TweenHandle Sequence();
  static TweenHandle DelayedCall(Object* target, float seconds, std::function<void()> f);

  static int Kill(const Object* target, bool complete = false);  // every tween of that target
  static int KillById(const std::string& id, bool complete = false);
  static int Complete(const Object* target);
  static int RunningCount();
  static bool IsTweening(const Object* target);
};

// The tween phase of the engine loop.
class Tweens {
 public:
  static void Update();
  static void Clear();
};

}  // namespace sw
