#include "RequestLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace sw::server {

struct RequestLog::State {
  int fd;
  size_t capacity;
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<std::string> lines;
  uint64_t dropped = 0;         // since the start
  uint64_t droppedWritten = 0;  // of those, already reported in the log
  bool stop = false, writing = false;
  std::atomic<uint64_t> droppedTotal{0};

  // Whole text or nothing more: false when the descriptor is gone.
  bool WriteAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !lines.empty() || dropped != droppedWritten; });
      if (lines.empty() && dropped == droppedWritten) {
        if (stop) break;
        continue;
      }
      std::string text;
      while (!lines.empty()) {
        text += lines.front();
        lines.pop_front();
      }
      if (dropped != droppedWritten) {
        text += std::to_string(dropped - droppedWritten) +
                " request log lines dropped: the log was not read fast enough\n";
        droppedWritten = dropped;
      }
      writing = true;
      lock.unlock();
      bool ok = WriteAll(text);
      lock.lock();
      writing = false;
      idle.notify_all();
      if (!ok) break;  // nowhere to write: later lines are dropped as the queue fills
    }
    writing = false;
    idle.notify_all();
  }
};

RequestLog::RequestLog(int fd, size_t capacity) : state_(std::make_shared<State>()) {
  state_->fd = fd;
  state_->capacity = capacity;
  // The thread holds the state, so it may outlive this object while it waits on the descriptor.
  std::thread([state = state_] { state->Run(); }).detach();
}

RequestLog::~RequestLog() {
  std::unique_lock lock(state_->mutex);
  state_->stop = true;
  state_->wake.notify_all();
  state_->idle.wait_for(lock, std::chrono::seconds(1),
                        [&] { return state_->lines.empty() && !state_->writing; });
}

void RequestLog::Write(std::string line) {
  line += '\n';
  {
    std::lock_guard lock(state_->mutex);
    if (state_->lines.size() >= state_->capacity) {
      ++state_->dropped;
      state_->droppedTotal.fetch_add(1);
      return;
    }
    state_->lines.push_back(std::move(line));
  }
  state_->wake.notify_one();
}

uint64_t RequestLog::Dropped() const { return state_->droppedTotal.load(); }

}  // namespace sw::server
