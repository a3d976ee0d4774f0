/*
 * Carries analytics records to the data warehouse in two stages. Submit leaves a record's maker on
 * a pending list, a builder thread turns it into a wrapper on the send queue, and a repeating
 * flush posts the queue as one batch and removes what was delivered. A batch that fails stays
 * queued for the next flush; OnGameStop stores the queue in the data pool and Start loads it back.
 * buildMutex_ guards the pending list and the builder's flags, lifeMutex_ keeps Start and Stop
 * apart, and flushMutex_ lets one flush run at a time.
 */
#include "sdk/LogSendService.h"

#include "platform/formats/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "sdk/QConfig.h"
#include "sdk/QDataPool.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogger.h"
#include "sdk/QuorvelSettings.h"

namespace sw {
namespace {
// SendSingle compares the whole answer with this text, so it must match the server's wording to
// the letter.
constexpr const char* kSuccess = "Request processed successfully.";

// Drops control bytes, so "ok\r\n" becomes "ok" and an answer of line breaks alone counts as
// empty. The loop variable is unsigned so that UTF-8 bytes from 0x80 up are kept; as negative
// signed values they would fall below 0x20 and vanish.
std::string WithoutControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
  return out;
}

// Throws when no address is set, which Flush treats like any failed delivery. A timeout of 0 means
// the one in the settings. The settings are read on each call, so a changed address applies from
// the next request.
HttpResponse Post(const std::string& path, std::string body, double timeoutSeconds = 0,
                  const std::function<bool()>& stop = {}) {
  QuorvelSettings s = QuorvelSettings::Current();
  if (s.warehouseURL.empty()) throw std::runtime_error("no data-warehouse address is set");
  return HttpClient::Post(s.warehouseURL + path, std::move(body),
                          {{"Content-Type", "application/json; charset=utf-8"}},
                          timeoutSeconds > 0 ? timeoutSeconds : s.requestTimeoutSeconds, stop);
}

// The stop's own log goes out while the program may be ending: it must not hold the exit long.
constexpr double kStopLogTimeoutSeconds = 5;

const QLogger& Log() { return QLogger::Analytics(); }
}  // namespace

LogSendService& LogSendService::Instance() {
  static LogSendService service;
  return service;
}

// Takes a function rather than a finished record, so the work of making it falls to the builder
// thread. Whatever the function captures must still be valid when it runs there.
void LogSendService::Submit(std::function<QRecord()> make) {
  {
    std::lock_guard lock(buildMutex_);
    pending_.emplace_back(0, std::move(make));
  }
  buildCv_.notify_one();
}

void LogSendService::Enqueue(const DataWrapper& wrapper) {
  Log().Log("Sending message: " + wrapper.event + " " + wrapper.ToText());
  queue_.Enqueue(wrapper);
}

// A second call while running does nothing. Stored wrappers are loaded before either thread
// starts, so they stand in the queue ahead of the records the builder has yet to make.
void LogSendService::Start() {
  std::lock_guard life(lifeMutex_);
  if (started_) return;
  started_ = true;
  LoadStored();
  {
    std::lock_guard lock(buildMutex_);
    // An earlier Stop leaves this flag true, and a new builder would then quit as soon as its list
    // was empty.
    stopBuilder_ = false;
  }
  builder_ = std::thread([this] { BuilderLoop(); });
  double interval = QuorvelSettings::Current().flushIntervalSeconds;
  // The interval is given in seconds and passed in milliseconds, so 1.5 becomes 1500.
  flusher_ = std::make_unique<RepeatAction>(
      static_cast<int64_t>(interval * 1000), [this] { Flush(); },
      [](std::exception_ptr e) { Log().LogException(e); });
  flusher_->Start();
}

// The flusher ends first, then the builder, which still works off its pending list before it is
// joined. Records submitted before the stop thus reach the queue, though no flush follows to send
// them.
void LogSendService::Stop() {
  std::lock_guard life(lifeMutex_);
  if (!started_) return;
  started_ = false;
  stopping_ = true;
  if (flusher_) flusher_->Cancel();
  flusher_.reset();
  stopping_ = false;  // only the flush the stop met is given up
  {
    std::lock_guard lock(buildMutex_);
    stopBuilder_ = true;
  }
  buildCv_.notify_all();
  if (builder_.joinable()) builder_.join();
}

// Runs on the builder thread until Stop asks it to end and nothing is pending. With three makers
// waiting at the stop, it goes round three more times before it returns.
void LogSendService::BuilderLoop() {
  for (;;) {
    std::function<QRecord()> make;
    {
      std::unique_lock lock(buildMutex_);
      // The condition is tested before sleeping and after each wake-up, so a Submit that came
      // before the wait, or a wake-up without cause, does no harm.
      buildCv_.wait(lock, [this] { return stopBuilder_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopping with nothing left
      make = std::move(pending_.front().second);
      pending_.pop_front();
      // Set under the same lock as the pop. Otherwise Drain could find the list empty and nothing
      // being built while this record was still on its way to the queue.
      building_ = true;
    }
    // The maker runs without the lock, so Submit is not held up by it. If it throws, only its own
    // record is lost and the thread goes on.
    try {
      Enqueue(DataWrapper::Of(make()));
    } catch (...) {
      Log().LogException(std::current_exception());
    }
    {
      std::lock_guard lock(buildMutex_);
      building_ = false;
    }
    idleCv_.notify_all();
  }
}

// Returns once the submitted records have been made and queued, or logged as failed. A maker must
// not call this on the builder thread: it would wait for its own record to finish.
void LogSendService::Drain() {
  std::unique_lock lock(buildMutex_);
  if (!builder_.joinable()) {
    // No builder running: make the pending records here.
    while (!pending_.empty()) {
      auto make = std::move(pending_.front().second);
      pending_.pop_front();
      // Unlocked while the record is made, so Submit can get the lock meanwhile, even from within
      // the maker; the loop then picks up what was added.
      lock.unlock();
      try {
        Enqueue(DataWrapper::Of(make()));
      } catch (...) {
        Log().LogException(std::current_exception());
      }
      lock.lock();
    }
    return;
  }
  idleCv_.wait(lock, [this] { return pending_.empty() && !building_; });
}

// Returns how many wrappers left with the batch, or 0 when the queue was empty or the delivery
// failed. Only an exception keeps the batch for another try; errors the server lists in its answer
// are logged, and those wrappers leave the queue with the rest.
size_t LogSendService::Flush() {
  std::lock_guard one(flushMutex_);
  size_t waiting = queue_.Count();
  if (waiting) Log().Log(std::to_string(waiting) + " requests is waiting in the main execute queue");
  std::vector<DataWrapper> snapshot = queue_.Snapshot();
  if (snapshot.empty()) return 0;
  std::string body = BatchText(snapshot);
  try {
    // A stop abandons a batch under way (a warehouse that never answers must not hold the quit for
    // the request's timeout): its wrappers stay queued, and stored, for the next start.
    HttpResponse r = Post("/batch/event-log-v2", std::move(body), 0, [this] { return stopping_.load(); });
    if (!r.isSuccess)
      throw std::runtime_error("batch of " + std::to_string(snapshot.size()) + " logs not delivered: " +
                               (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
    std::string answer = WithoutControls(r.body);
    if (answer.empty()) throw std::runtime_error("empty answer to a batch");
    std::string why;
    auto j = ParseJsonChecked(answer, &why);
    if (!j || !j->is_object()) {
      Log().LogError("batch has been sent failed with the response of: " + answer);
    } else if (j->value("failCount", 0) > 0 && j->contains("errors") && (*j)["errors"].is_array()) {
      for (const auto& e : (*j)["errors"]) {
        if (!e.is_object()) continue;
        Log().LogError(e.value("exception", std::string()) +
                       " has been sent failed with the response of: " + e.value("data", std::string()));
      }
    }
  } catch (...) {
    Log().LogException(std::current_exception());
    return 0;  // the same wrappers go out again next time
  }
  // Remove exactly what was sent (by uuid): a stop in between may have taken wrappers out and new
  // ones may have come in; counting from the head would drop or resend the wrong ones.
  std::vector<std::string> sent;
  sent.reserve(snapshot.size());
  for (const auto& w : snapshot) sent.push_back(w.uuid);
  // Sorted because the removal below and PersistWithout both look uuids up by binary search.
  std::sort(sent.begin(), sent.end());
  queue_.RemoveIf([&](const DataWrapper& w) { return std::binary_search(sent.begin(), sent.end(), w.uuid); });
  PersistWithout(sent);
  return snapshot.size();
}

// Expects the uuids in sorted order. With a, b and c stored and a and c sent, only b is written
// back. When none of the stored logs were sent, the pool is neither changed nor saved.
void LogSendService::PersistWithout(const std::vector<std::string>& sentUuids) {
  auto& pool = QDataPool::Instance();
  auto stored = pool.Get(kStoreKey);
  if (!stored || !stored->is_array() || stored->empty()) return;
  Json kept = Json::array();
  bool changed = false;
  for (const auto& item : *stored) {
    auto w = DataWrapper::FromJson(item);
    // An item that cannot be read has no uuid to compare, so it is kept as it is.
    if (w && std::binary_search(sentUuids.begin(), sentUuids.end(), w->uuid)) {
      changed = true;
      continue;
    }
    kept.push_back(item);
  }
  if (!changed) return;
  // The stored copy must not send these again after a restart.
  pool.Set(kStoreKey, kept);
  pool.Save();
}

// Sends one wrapper past the queue and judges the result by the answer's text. It gives true for
// the exact success message and false for another answer or when the configuration turns logging
// off. A failed transport or an empty answer throws, so callers need a handler.
bool LogSendService::SendSingle(const DataWrapper& wrapper) {
  if (QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticShouldNotSendLogToServer) {
    Log().LogWarning("Server disable log of this game");
    return false;
  }
  // The event name picks the timeout: action logs get the short limit, and for others 0 selects
  // the one in the settings.
  HttpResponse r = Post("/event-log-v2", wrapper.ToText(),
                        wrapper.event == "q_sdk_action_data" ? kStopLogTimeoutSeconds : 0);
  if (!r.isTransportOk) throw std::runtime_error(wrapper.event + " not delivered: " + r.error);
  std::string answer = WithoutControls(r.body);
  if (answer.empty()) throw std::runtime_error(wrapper.event + " not delivered: empty answer");
  if (answer == kSuccess) {
    Log().Log(wrapper.event + " has been sent successfully");
    return true;
  }
  Log().LogError(wrapper.event + " has been sent failed with the response of: " + answer);
  return false;
}

// Drain comes first so that records still being made are part of the snapshot. The stored list is
// replaced as a whole, so an empty queue also clears what an earlier stop had left there.
void LogSendService::OnGameStop() {
  Drain();
  std::vector<DataWrapper> waiting = queue_.Snapshot();
  Json list = Json::array();
  for (const auto& w : waiting) list.push_back(w.ToJson());
  QDataPool::Instance().Set(kStoreKey, list);
  Log().Log("Unsent requests Save success : " + std::to_string(waiting.size()) + " requests");
  // The stop's own action log goes out at once on a thread of its own.
  if (QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticActionLogEnable) {
    // The wrapper is made here and copied into the task, so the background thread needs nothing
    // from this call. It never enters the queue, so a failed send is logged and not tried again.
    DataWrapper stop = DataWrapper::Of(QLogFactory::Action("GameStop"));
    QBackground::Run(std::function<void()>([stop] {
      try {
        Instance().SendSingle(stop);
      } catch (...) {
        Log().LogException(std::current_exception(), true);
      }
    }));
  }
}

void LogSendService::OnGameContinue() {
  if (QuorvelConfig::Instance<AnalyticConfig>().qCoreAnalyticActionLogEnable)
    Submit([] { return QLogFactory::Action("GameContinue"); });
}

// Leaves the stored copy in place; PersistWithout takes entries out after delivery, so a crash
// before the next flush does not lose them.
void LogSendService::LoadStored() {
  auto stored = QDataPool::Instance().Get(kStoreKey);
  if (!stored) return;
  if (!stored->is_array()) {
    QDataPool::Instance().WarnWrongType(kStoreKey, *stored, "a list of logs", "no stored logs");
    return;
  }
  // After a Stop and Start in the same run the queue may still hold the wrappers that were stored,
  // so those already present by uuid are skipped and not sent twice.
  std::vector<DataWrapper> known = queue_.Snapshot();
  size_t count = 0, unreadable = 0;
  for (const auto& item : *stored) {
    auto w = DataWrapper::FromJson(item);
    if (!w) {
      ++unreadable;
      continue;
    }
    bool already =
        std::any_of(known.begin(), known.end(), [&](const DataWrapper& k) { return k.uuid == w->uuid; });
    if (already) continue;
    queue_.Enqueue(*w);
    ++count;
  }
  Log().Log("Unsent requests Load success : " + std::to_string(count) + " requests");
  if (unreadable > 0)
    Log().LogWarning(std::to_string(unreadable) + " stored unsent logs could not be read and were dropped");
}

// Has no effect before Start or after Stop, when there is no flusher to wake.
void LogSendService::Poke() {
  if (flusher_) flusher_->Poke();
}

// Stop comes first because the builder still moves its pending records into the queue while
// ending; clearing the queue before that would leave them behind. The pending list is cleared too,
// for records submitted while no builder was running.
void LogSendService::Reset() {
  auto& s = Instance();
  s.Stop();
  s.queue_.Clear();
  std::lock_guard lock(s.buildMutex_);
  s.pending_.clear();
}

}  // namespace sw
