// Reachability in the browser: a page cannot open sockets of its own, so the answer is the browser's
// (navigator.onLine); the backend address is kept for whoever asks. A page served by the game's own
// origin or answered in process needs no more.
#include <atomic>
#include <mutex>

#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/net/InProcess.h"

namespace sw {
namespace {
std::mutex gMutex;
std::string gUrl;
std::atomic<bool> gRecordedReachable{true};

extern "C" int shelfwise_online();  // src/platform/web/library.js
int BrowserOnline() { return shelfwise_online(); }
}  // namespace

void Connectivity::SetBackendAddress(const std::string& url) {
  std::lock_guard lock(gMutex);
  gUrl = url;
}

std::string Connectivity::BackendAddress() {
  std::lock_guard lock(gMutex);
  return gUrl;
}

bool Connectivity::IsReachable() {
  // A backend inside the page needs no network.
  if (InProcessTransport::Handles(BackendAddress())) return true;
  if (Device::IsRecording()) return gRecordedReachable.load();
  return BrowserOnline() != 0;
}

bool Connectivity::Probe(double) { return IsReachable(); }

std::string Connectivity::GetNetworkType() { return IsReachable() ? "Unknown" : "No Connection"; }

void Connectivity::SetRecordedReachable(bool isReachable) { gRecordedReachable.store(isReachable); }

void Connectivity::SetProbeInterval(double) {}

}  // namespace sw
