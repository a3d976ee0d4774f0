#pragma once
// Background work items of the SDK. Each action runs on whatever thread calls Invoke (QBackground
// gives it a thread of its own), records its result or its error, and reports Done. Invoke runs the
// work once; a second call does nothing.
#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/net/Http.h"

namespace sw {

class QAction {
 public:
  virtual ~QAction() = default;
  void Invoke();
  bool Done() const { return done_; }
  std::exception_ptr Exception() const;
  // Blocks until Done (never call on the main thread for network work).
  void WaitDone() const;

 protected:
  virtual void Run() = 0;  // throws to record an error

 private:
  std::atomic<bool> started_{false};
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable doneCv_;
  std::exception_ptr error_;
};

// Runs one function; its result (if any) is kept.
template <class T = std::monostate>
class UnitAction : public QAction {
 public:
  explicit UnitAction(std::function<T()> f) : f_(std::move(f)) {}
  std::optional<T> Result() const {
    std::lock_guard lock(resultMutex_);
    return result_;
  }

 protected:
  void Run() override {
    T value = f_();
    std::lock_guard lock(resultMutex_);
    result_ = std::move(value);
  }

 private:
  std::function<T()> f_;
  mutable std::mutex resultMutex_;
  std::optional<T> result_;
};

// Runs `next` after `first` (whatever the first's outcome; the first's error stays on it).
class ChainAction : public QAction {
 public:
  ChainAction(std::shared_ptr<QAction> first, std::shared_ptr<QAction> next)
      : first_(std::move(first)), next_(std::move(next)) {}

 protected:
  void Run() override;

 private:
  std::shared_ptr<QAction> first_, next_;
};

// Runs `action` no sooner than `delayMs` after this action was made. Cancel (or the quit) ends the
// wait early without running it.
class DelayAction : public QAction {
 public:
  DelayAction(int64_t delayMs, std::shared_ptr<QAction> action);
  void Cancel();

 protected:
  void Run() override;

 private:
  std::chrono::steady_clock::time_point due_;
  std::shared_ptr<QAction> action_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool cancelled_ = false;
};

// Runs `once` on its own thread every `intervalMs` until Cancel (which waits for a run under way).
// Each run is a fresh call; an error is passed to `onError` and the repeats go on.
class RepeatAction {
 public:
  RepeatAction(int64_t intervalMs, std::function<void()> once,
               std::function<void(std::exception_ptr)> onError = {});
  ~RepeatAction();
  void Start();
  void Cancel();
  // Runs once now (on the repeating thread) instead of waiting for the interval.
  void Poke();
  bool IsRunning() const { return running_; }

 private:
  void Loop();
  int64_t intervalMs_;
  std::function<void()> once_;
  std::function<void(std::exception_ptr)> onError_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false, poke_ = false;
  std::atomic<bool> running_{false};
};

// Runs `action` once at the wall-clock time `atMs` (QClock): waits on the calling thread.
class ScheduleAction : public QAction {
 public:
  ScheduleAction(int64_t atMs, std::shared_ptr<QAction> action) : atMs_(atMs), action_(std::move(action)) {}

 protected:
  void Run() override;

 private:
  int64_t atMs_;
  std::shared_ptr<QAction> action_;
};

// Waits until the SDK start-up has succeeded, then runs `action`; gives up after `timeoutMs`
// (an error) so a start-up that never ends cannot hold a thread for ever.
class WaitInit : public QAction {
 public:
  WaitInit(std::shared_ptr<QAction> action, int64_t timeoutMs = 120000)
      : action_(std::move(action)), timeoutMs_(timeoutMs) {}

 protected:
  void Run() override;

 private:
  std::shared_ptr<QAction> action_;
  int64_t timeoutMs_;
};

// One HTTP request; Invoke blocks until the answer. A non-2xx answer or a transport error is the
// error (with the status and the transport's text) and leaves the result empty.
class QHttpRequest : public QAction {
 public:
  QHttpRequest(HttpMethod method, std::string url, std::string body = {}, HttpHeaders headers = {},
               double timeoutSeconds = 60);
  std::optional<std::string> Result() const;
  long Status() const { return status_; }

 protected:
  void Run() override;

 private:
  HttpRequest request_;
  std::atomic<long> status_{0};
  mutable std::mutex resultMutex_;
  std::optional<std::string> result_;
};

// Connectivity probe: a GET without keep-alive to `url` within 10 s; true when any answer arrived.
class NetCheckRequest : public QAction {
 public:
  explicit NetCheckRequest(std::string url) : url_(std::move(url)) {}
  bool Result() const { return reachable_; }
  // The probe address for a UI language (Persian, Chinese, the rest), from `sites`.
  struct Sites {
    std::string persian, chinese, other;
  };
  static std::string SiteFor(const std::string& uiLanguage, const Sites& sites);

 protected:
  void Run() override;

 private:
  std::string url_;
  std::atomic<bool> reachable_{false};
};

// Downloads `url` to `destination` (complete or not at all), reporting progress in percent.
class FileGetRequest : public QAction {
 public:
  FileGetRequest(std::string url, std::string destination, std::function<void(float)> progress = {})
      : url_(std::move(url)), destination_(std::move(destination)), progress_(std::move(progress)) {}

 protected:
  void Run() override;

 private:
  std::string url_, destination_;
  std::function<void(float)> progress_;
};

// Threads for background actions; every one is joined by JoinAll (at shutdown and in tests), so no
// thread outlives what it uses.
class QBackground {
 public:
  static void Run(std::shared_ptr<QAction> action);
  static void Run(std::function<void()> work);
  static void JoinAll();
  // The quit: every request and wait of the SDK's actions (QHttpRequest, NetCheckRequest,
  // FileGetRequest, DelayAction, ScheduleAction, WaitInit) gives up within about a second, as
  // failed ("Request stopped", "stopped"), and every thread is joined. Later actions run normally.
  static void StopAndJoinAll();
  // True while StopAndJoinAll runs: what a long action asks as it goes.
  static bool StopRequested();
};

}  // namespace sw
