/*
 * Tells whether the backend accepts TCP connections, out of one state shared by the whole process.
 * IsReachable hands back the stored answer and, when that is stale, starts a worker thread that
 * runs Probe; Probe looks up and connects on the thread that calls it, then stores the outcome.
 * Both let an in-process backend, then the recording form, answer first without touching the
 * network. The mutex guards the address, the timing fields and the worker handle, while the
 * answers are atomics.
 */
#include "platform/device/Connectivity.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Log.h"
#include "platform/device/Device.h"
#include "platform/net/InProcess.h"

namespace sw {
namespace {

struct ProbeState {
  std::mutex mutex;
  std::string url;
  std::thread worker;
  std::atomic<bool> isRunning{false};
  std::atomic<bool> isReachable{false};
  std::atomic<bool> isRecordedReachable{true};
  std::chrono::steady_clock::time_point lastProbe{};
  bool hasProbed = false;
  bool isMissingLogged = false;
  double interval = 2.0;
  ~ProbeState() {
    if (worker.joinable()) worker.join();  // bounded by the probe timeout
  }
};

ProbeState& State() {
  static ProbeState state;
  return state;
}

// The deadline is set after the name lookup and shared by the resolved addresses: with 1.5 s, a
// first address that takes 1.0 s to fail leaves 0.5 s for the next.
bool ConnectOnce(const std::string& host, int port, double timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
  bool ok = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (addrinfo* a = list; a && !ok; a = a->ai_next) {
    // Non-blocking, so connect returns at once with EINPROGRESS and the waiting happens in poll,
    // which can be given a limit.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLOUT, 0};
      if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        // A socket turns writable when the connect fails too; only SO_ERROR tells success (0)
        // from, say, a refused connection.
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    ::close(fd);
  }
  freeaddrinfo(list);
  return ok;
}

}  // namespace

void Connectivity::SetBackendAddress(const std::string& url) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.url = url;
  // Makes the next IsReachable treat the answer as stale whatever its age, and lets an unusable
  // new address be logged once more.
  s.hasProbed = false;
  s.isMissingLogged = false;
}

std::string Connectivity::BackendAddress() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.url;
}

bool Connectivity::Probe(double timeoutSeconds) {
  auto& s = State();
  // A backend inside the process needs no network.
  if (InProcessTransport::Handles(BackendAddress())) return true;
  if (Device::IsRecording()) return s.isRecordedReachable.load();
  std::string host;
  int port = 0;
  std::string url = BackendAddress();
  bool ok = false;
  if (SplitHostPort(url, host, port)) {
    ok = ConnectOnce(host, port, timeoutSeconds);
  } else {
    std::lock_guard lock(s.mutex);
    if (!s.isMissingLogged) Debug::LogError("Connectivity: no usable backend address (\"" + url + "\")");
    s.isMissingLogged = true;
  }
  s.isReachable.store(ok);
  return ok;
}

bool Connectivity::IsReachable() {
  auto& s = State();
  if (InProcessTransport::Handles(BackendAddress())) return true;
  if (Device::IsRecording()) return s.isRecordedReachable.load();
  std::lock_guard lock(s.mutex);
  auto now = std::chrono::steady_clock::now();
  bool isStale = !s.hasProbed || now - s.lastProbe > std::chrono::duration<double>(s.interval);
  if (isStale && !s.isRunning.load()) {
    // Assigning to a std::thread that is still joinable ends the program, so the old worker is
    // joined first. It takes no lock after clearing isRunning, so joining with the mutex held
    // cannot deadlock.
    if (s.worker.joinable()) s.worker.join();  // finished: isRunning is false
    s.hasProbed = true;
    s.lastProbe = now;
    // Set before the thread starts, so a second call cannot start another worker meanwhile.
    s.isRunning.store(true);
    s.worker = std::thread([&s] {
      Probe(1.5);
      s.isRunning.store(false);
    });
  }
  // Still the previous answer when a probe has just been started; a later call sees the new one.
  return s.isReachable.load();
}

std::string Connectivity::GetNetworkType() { return IsReachable() ? "Unknown" : "No Connection"; }

void Connectivity::SetRecordedReachable(bool isReachable) { State().isRecordedReachable.store(isReachable); }

void Connectivity::SetProbeInterval(double seconds) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.interval = seconds;
}

}  // namespace sw
