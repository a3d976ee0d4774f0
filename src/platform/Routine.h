#pragma once
// Routines: C++20 coroutines run by the engine on behalf of a component.
//
//   Routine Blink(SpriteRenderer* r) {
//     co_await Seconds{0.3f};     // game time: stops while Time::timeScale is 0
//     co_await RealSeconds{1};    // real time
//     co_await NextFrame{};       // the next update
//     co_await Until{[&] { return done; }};
//     co_await OtherRoutine();    // runs it as a child and waits for it to end
//   }
//   component->StartCoroutine(Blink(r));
//
// A routine runs at once up to its first co_await. It resumes in the routine phase of the update,
// after every Update and before tweens and LateUpdate; EndOfFrame resumes after drawing. A suspended
// routine always waits at least until the next update. It is dropped without resuming when its owner
// is destroyed or its owner's object is deactivated. An exception that leaves a routine is logged
// and ends it. Lambdas with captures must not be routines (their captures die first): pass values as
// parameters, or use Wait().
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/GameObject.h"

namespace sw {

struct Seconds {
  float value;
};
struct RealSeconds {
  float value;
};
struct NextFrame {};
struct EndOfFrame {};
struct Until {
  std::function<bool()> predicate;
};

namespace detail {
enum class WaitKind { None, GameTime, RealTime, NextFrame, EndOfFrame, Until, Child };
struct WaitState {
  WaitKind kind = WaitKind::None;
  double target = 0;
  int64_t frame = 0;  // the update in which the routine suspended
  std::function<bool()> predicate;
  std::shared_ptr<bool> childDone;
};
}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct ChildAwaiter {
    Routine* child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::WaitState wait;
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    // The exception that ended the routine, if one did (it is also logged).
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
    Component* owner = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      *done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();

    struct Suspend {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Suspend await_transform(Seconds s);
    Suspend await_transform(RealSeconds s);
    Suspend await_transform(NextFrame);
    Suspend await_transform(EndOfFrame);
    Suspend await_transform(Until u);
    ChildAwaiter await_transform(Routine&& child) { return ChildAwaiter{&child}; }
  };

  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }
  // Where the routine's ending exception will be kept; read it once the routine has finished (a
  // parent that awaited it uses this to tell a failed child from one that ran to its end).
  std::shared_ptr<std::exception_ptr> ErrorSlot() const {
    return handle_ ? handle_.promise().error : std::make_shared<std::exception_ptr>();
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Runs action once after `seconds` of real time (also while time is stopped); a delay of 0 runs it
// on the next update. The action is dropped if owner is destroyed first.
RoutineId Wait(Component* owner, float seconds, std::function<void()> action);

// Scheduling, used by Component and the engine loop.
class Routines {
 public:
  static RoutineId Start(Component* owner, Routine routine);
  static void Stop(RoutineId id);
  static void StopAll(Component* owner);
  static void StopAllOf(GameObject* object);
  static void RunDue(bool endOfFrame);  // the routine phase of an update (or the end-of-frame phase)
  static size_t Count();
  static void Clear();
};

}  // namespace sw
