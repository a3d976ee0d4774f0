/*
 * Routes work to one recorded thread. Invoke compares the caller's thread id with the recorded one
 * and either runs the action in place or queues it, Post only queues, and RunQueued drains the
 * queue on the thread that calls it. The id is guarded by its own mutex, which is released before
 * an action runs, so actions may call back into this class.
 */
#include "sdk/QThreadService.h"

#include <mutex>

#include "sdk/QLogger.h"

namespace sw {
namespace {
std::mutex gIdMutex;
}

std::optional<std::thread::id>& QThreadService::MainThreadId() {
  static std::optional<std::thread::id> id;
  return id;
}

QQueue<QThreadService::Action>& QThreadService::MainThreadActions() {
  static QQueue<Action> queue;
  return queue;
}

void QThreadService::Start() {
  {
    std::lock_guard lock(gIdMutex);
    MainThreadId() = std::this_thread::get_id();
  }
  if (!started_.exchange(true)) QLogger::Core().Log("QThreadService init complete");
}

bool QThreadService::IsStarted() { return started_; }

void QThreadService::RefreshMainThread() {
  std::lock_guard lock(gIdMutex);
  MainThreadId() = std::this_thread::get_id();
}

bool QThreadService::IsMainThread() {
  std::lock_guard lock(gIdMutex);
  // With no id recorded this is false, which is why Invoke queues before Start.
  return MainThreadId() && *MainThreadId() == std::this_thread::get_id();
}

void QThreadService::Invoke(Action action) {
  if (!action) return;
  if (IsMainThread()) {
    try {
      action();
    } catch (...) {
      QLogger::Core().LogException(std::current_exception());
    }
    return;
  }
  MainThreadActions().Enqueue(std::move(action));
}

void QThreadService::Post(Action action) {
  if (action) MainThreadActions().Enqueue(std::move(action));
}

void QThreadService::RunQueued() {
  // The queue is emptied before the first action runs, so actions posted by these wait for the
  // next call.
  for (auto& action : MainThreadActions().Clear()) {
    try {
      action();
    } catch (...) {
      QLogger::Core().LogException(std::current_exception());
    }
  }
}

size_t QThreadService::Waiting() { return MainThreadActions().Count(); }

void QThreadService::Reset() {
  MainThreadActions().Clear();
  std::lock_guard lock(gIdMutex);
  MainThreadId().reset();
  started_ = false;
}

}  // namespace sw
