#pragma once
// The server's request log: handlers hand their line over and go on; one thread of its own writes the
// lines to a file descriptor (stderr). When nobody reads that descriptor (a pipe left unread), only
// this thread waits: the queue keeps at most `capacity` lines, later ones are dropped and counted, and
// the count is written as a line of its own once the log moves again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sw::server {

class RequestLog {
 public:
  explicit RequestLog(int fd = 2, size_t capacity = 1024);
  // Gives the writer a moment to finish what is queued; a writer stuck on an unread descriptor is
  // left to end with the program.
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Queues one line (a line break is added). Never waits for the descriptor.
  void Write(std::string line);
  // Lines dropped so far because the queue was full.
  uint64_t Dropped() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace sw::server
