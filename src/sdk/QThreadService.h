#pragma once
// The SDK's way back to the main thread: actions posted from any thread run at the next frame on the
// main thread (QGameObj's update takes them all); an action invoked on the main thread runs at once.
#include <functional>
#include <optional>
#include <thread>

#include "sdk/QContainers.h"

namespace sw {

class QThreadService {
 public:
  using Action = std::function<void()>;
  // Records the calling thread as the main thread (once; later calls only refresh the id).
  static void Start();
  static bool IsStarted();
  // Runs now on the main thread, else queues for it. Before Start every call queues.
  static void Invoke(Action action);
  // Queues even on the main thread.
  static void Post(Action action);
  // Runs every queued action (the host does this each frame). Errors are logged; the rest still run.
  static void RunQueued();
  static bool IsMainThread();
  static void RefreshMainThread();  // a pioneer step when the game continues
  static size_t Waiting();
  static void Reset();  // drops the queue and forgets the main thread (tests)

 private:
  static inline std::atomic<bool> started_{false};
  static std::optional<std::thread::id>& MainThreadId();
  static QQueue<Action>& MainThreadActions();
};

}  // namespace sw
