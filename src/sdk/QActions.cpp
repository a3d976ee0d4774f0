/*
 * Runs each unit of work once on the thread that calls Invoke and keeps whatever it throws as its
 * outcome. The wrapping actions wait or chain, Invoke the inner action, then rethrow its stored
 * error so that the failure shows on the outer one too. QBackground supplies the threads and a
 * shared stop flag, which the waits poll and the HTTP requests hand to HttpClient::Send.
 * RepeatAction stands apart: it owns one thread and calls its function again and again until
 * cancelled.
 */
#include "sdk/QActions.h"

#include <list>
#include <stdexcept>

#include "platform/net/HttpClient.h"
#include "sdk/QLogger.h"
#include "sdk/QuorvelMain.h"
#include "sdk/QuorvelSettings.h"

namespace sw {

void QAction::Invoke() {
  // The exchange lets one caller win. A second caller returns at once, perhaps while the work is
  // still running, so it needs WaitDone before reading the outcome.
  if (started_.exchange(true)) return;
  std::exception_ptr error;
  try {
    Run();
  } catch (...) {
    error = std::current_exception();
  }
  {
    // The error is stored before done_ turns true, so a caller that has seen Done reads the final
    // outcome.
    std::lock_guard lock(mutex_);
    error_ = error;
    done_ = true;
  }
  doneCv_.notify_all();
}

// Null means either success or not finished yet; only Done tells the two apart.
std::exception_ptr QAction::Exception() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void QAction::WaitDone() const {
  std::unique_lock lock(mutex_);
  doneCv_.wait(lock, [this] { return done_.load(); });
}

void ChainAction::Run() {
  // Invoke stores an exception instead of letting it out, which is why a failing first_ cannot
  // keep next_ from running.
  if (first_) first_->Invoke();
  if (next_) {
    next_->Invoke();
    if (auto e = next_->Exception()) std::rethrow_exception(e);
  }
}

// The due time is fixed here, not in Run: with a delay of 500 ms and an Invoke 200 ms later, the
// wait is about 300 ms.
DelayAction::DelayAction(int64_t delayMs, std::shared_ptr<QAction> action)
    : due_(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs)),
      action_(std::move(action)) {}

void DelayAction::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  cv_.notify_all();
}

void DelayAction::Run() {
  {
    std::unique_lock lock(mutex_);
    // In slices, so the quit is seen within a tenth of a second.
    while (!cancelled_ && !QBackground::StopRequested() && std::chrono::steady_clock::now() < due_)
      cv_.wait_until(lock, std::min(due_, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)),
                     [this] { return cancelled_; });
    // Ending early counts as an error, so Done becomes true with an exception set and action_ is
    // not started. The lock is released before action_ runs, so a late Cancel returns at once and
    // has no effect on it.
    if (cancelled_) throw std::runtime_error("cancelled");
    if (QBackground::StopRequested()) throw std::runtime_error("stopped");
  }
  if (action_) {
    action_->Invoke();
    if (auto e = action_->Exception()) std::rethrow_exception(e);
  }
}

RepeatAction::RepeatAction(int64_t intervalMs, std::function<void()> once,
                           std::function<void(std::exception_ptr)> onError)
    : intervalMs_(intervalMs), once_(std::move(once)), onError_(std::move(onError)) {}

RepeatAction::~RepeatAction() { Cancel(); }

void RepeatAction::Start() {
  std::lock_guard lock(mutex_);
  // A thread that was not joined yet also blocks a new start, because assigning over a joinable
  // std::thread terminates the process.
  if (running_ || thread_.joinable()) return;
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void RepeatAction::Cancel() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  // once_ may itself call Cancel; a thread cannot join itself, so in that case the loop ends when
  // the callback returns.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  running_ = false;
}

void RepeatAction::Poke() {
  {
    std::lock_guard lock(mutex_);
    // Pokes that arrive before the loop wakes merge into one run. One that arrives during a run
    // stays set and causes another run straight after it.
    poke_ = true;
  }
  cv_.notify_all();
}

void RepeatAction::Loop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // The interval counts from the end of the previous run: with 10 s and a run of 3 s, runs
      // start 13 s apart. The first comes one interval after Start unless poked.
      cv_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [this] { return stop_ || poke_; });
      if (stop_) return;
      poke_ = false;
    }
    try {
      once_();
    } catch (...) {
      if (onError_) onError_(std::current_exception());
    }
  }
}

void ScheduleAction::Run() {
  // The clock is read again after each slice, so a changed wall clock is noticed within about 50
  // ms. With 120 ms left the sleeps are 50, 50 and 20.
  while (QClock::NowMs() < atMs_) {
    if (QBackground::StopRequested()) throw std::runtime_error("stopped");
    int64_t left = atMs_ - QClock::NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
  }
  if (action_) {
    action_->Invoke();
    if (auto e = action_->Exception()) std::rethrow_exception(e);
  }
}

void WaitInit::Run() {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  while (!QuorvelMain::InitComplete()) {
    if (QBackground::StopRequested()) throw std::runtime_error("stopped");
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the SDK did not start in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (action_) {
    action_->Invoke();
    if (auto e = action_->Exception()) std::rethrow_exception(e);
  }
}

QHttpRequest::QHttpRequest(HttpMethod method, std::string url, std::string body, HttpHeaders headers,
                           double timeoutSeconds) {
  request_.method = method;
  request_.url = std::move(url);
  request_.headers = std::move(headers);
  if (!body.empty()) {
    request_.body = std::move(body);
    bool hasType = false;
    for (auto& [k, v] : request_.headers)
      if (k == "Content-Type") hasType = true;
    if (!hasType) request_.headers.emplace_back("Content-Type", "application/json");
  }
  request_.timeoutSeconds = timeoutSeconds;
  // An answer of the SDK's services is a few KB; far more is not an answer of theirs.
  request_.maxBodyBytes = 1u << 20;
}

std::optional<std::string> QHttpRequest::Result() const {
  std::lock_guard lock(resultMutex_);
  return result_;
}

void QHttpRequest::Run() {
  HttpResponse response = HttpClient::Send(request_, {}, QBackground::StopRequested);
  // Stored before the success check, so Status also tells the code of a refused request.
  status_ = response.status;
  if (!response.isSuccess) {
    std::string why = response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
    throw std::runtime_error(std::string(HttpMethodName(request_.method)) + " " + request_.url + ": " + why);
  }
  std::lock_guard lock(resultMutex_);
  result_ = std::move(response.body);
}

std::string NetCheckRequest::SiteFor(const std::string& uiLanguage, const Sites& sites) {
  if (uiLanguage == "Persian") return sites.persian;
  // A prefix match, so "ChineseSimplified" and "ChineseTraditional" both get the Chinese site,
  // while Persian must match exactly.
  if (uiLanguage.rfind("Chinese", 0) == 0) return sites.chinese;
  return sites.other;
}

void NetCheckRequest::Run() {
  HttpRequest request;
  request.url = url_;
  request.timeoutSeconds = 10;
  request.headers = {{"Connection", "close"}};
  request.maxBodyBytes = 1u << 20;
  // An unreachable site is a normal result here, false, and not an exception.
  reachable_ = HttpClient::Send(request, {}, QBackground::StopRequested).isTransportOk;
}

void FileGetRequest::Run() {
  HttpRequest request;
  request.url = url_;
  request.downloadPath = destination_;
  request.maxDownloadBytes = 256ull << 20;
  request.lowSpeedBytesPerSecond = 1024;
  request.lowSpeedSeconds = 30;
  request.timeoutSeconds = 0;
  HttpResponse response = HttpClient::Send(request, progress_, QBackground::StopRequested);
  if (!response.isSuccess)
    throw std::runtime_error(
        "download of " + url_ +
        " failed: " + (response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error));
  // Sent only after success, so a failed download does not get this closing 100.
  if (progress_) progress_(100.f);
}

namespace {
std::atomic<bool> gStopRequested{false};
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};
std::mutex gThreadsMutex;
std::list<Worker>& Workers() {
  static std::list<Worker> workers;
  return workers;
}
}  // namespace

void QBackground::Run(std::shared_ptr<QAction> action) {
  // The lambda holds its own shared_ptr, so the action lives until its thread is done even if the
  // caller drops it.
  Run(std::function<void()>([action] { action->Invoke(); }));
}

void QBackground::Run(std::function<void()> work) {
  std::lock_guard lock(gThreadsMutex);
  // Threads that have ended are joined here, so a long run does not pile them up.
  for (auto it = Workers().begin(); it != Workers().end();) {
    if (it->finished->load()) {
      // The flag is the last thing the thread sets, so this join is brief although the mutex is
      // held.
      it->thread.join();
      it = Workers().erase(it);
    } else {
      ++it;
    }
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread t([work = std::move(work), finished] {
    try {
      work();
    } catch (...) {
      // An exception leaving a thread function would terminate the process. Errors of a QAction do
      // not arrive here, since Invoke keeps them.
      QLogger::Core().LogException(std::current_exception(), true);
    }
    finished->store(true);
  });
  Workers().push_back({std::move(t), finished});
}

bool QBackground::StopRequested() { return gStopRequested.load(); }

// Must not be called from a background worker, which would then wait for itself. The flag drops
// only after the joins, so the workers being joined can still see it.
void QBackground::StopAndJoinAll() {
  gStopRequested = true;
  JoinAll();
  gStopRequested = false;
}

void QBackground::JoinAll() {
  for (;;) {
    std::list<Worker> workers;
    {
      std::lock_guard lock(gThreadsMutex);
      // The list is taken out under the lock but joined without it, because a running worker may
      // call Run, which needs the same mutex. The loop repeats to catch workers added meanwhile.
      workers.swap(Workers());
    }
    if (workers.empty()) return;
    for (auto& w : workers)
      if (w.thread.joinable()) w.thread.join();
  }
}

}  // namespace sw
