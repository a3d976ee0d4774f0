#pragma once
// Delivery of the analytics logs. The game hands a record's recipe to Submit (a few hundred
// nanoseconds on the caller's thread); one builder thread makes the records in order (their counters
// live in the data pool) and queues their wrappers; a repeating action sends the waiting wrappers as
// one batch every flush interval and removes them only once the endpoint has answered. The queue is
// bounded (101 entries, the oldest dropped first), kept in the data pool at every game stop and put
// back at the next start, so logs not yet sent survive a restart.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/QActions.h"
#include "sdk/QContainers.h"
#include "sdk/QLogs.h"

namespace sw {

class LogSendService {
 public:
  static constexpr size_t kQueueLimit = 100;  // 101 wrappers wait at most
  static constexpr const char* kStoreKey = "Request_Queue";

  static LogSendService& Instance();

  // Queues a record made later on the builder thread (never blocks on the network).
  void Submit(std::function<QRecord()> make);
  // Makes a record now and queues its wrapper (any thread; used by the builder).
  void Enqueue(const DataWrapper& wrapper);
  // Starts the builder and the repeating flush (idempotent); reloads the stored queue first.
  void Start();
  // Stops both threads; a batch under way is abandoned within about a second (it stays queued).
  void Stop();
  // Waits until every submitted record has been made and queued.
  void Drain();

  // One flush now on the calling thread (the repeating action runs this). Returns the number sent.
  size_t Flush();
  // Sends one wrapper at once, skipping the queue (the "GameStop" action log).
  bool SendSingle(const DataWrapper& wrapper);

  // The game stops: make what is pending, store the waiting wrappers in the data pool.
  void OnGameStop();
  // The game continues: the "GameContinue" action log.
  void OnGameContinue();

  std::vector<DataWrapper> Waiting() const { return queue_.Snapshot(); }
  size_t WaitingCount() const { return queue_.Count(); }
  void Poke();  // flush now on the flush thread

  static void Reset();  // stops and empties everything (tests)

 private:
  LogSendService() = default;
  ~LogSendService() { Stop(); }
  void BuilderLoop();
  void LoadStored();
  void PersistWithout(const std::vector<std::string>& sentUuids);

  QLimitQueue<DataWrapper> queue_{kQueueLimit};
  std::unique_ptr<RepeatAction> flusher_;
  std::mutex flushMutex_;  // one flush at a time

  std::mutex buildMutex_;
  std::condition_variable buildCv_, idleCv_;
  std::deque<std::pair<int64_t, std::function<QRecord()>>> pending_;
  bool building_ = false, stopBuilder_ = false;
  std::thread builder_;
  std::mutex lifeMutex_;
  bool started_ = false;
  std::atomic<bool> stopping_{false};  // a flush under way gives up its batch
};

}  // namespace sw
