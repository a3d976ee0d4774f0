#pragma once
// Is the internet (the configured backend) reachable? The answer comes from a TCP connect to the
// backend's host and port with a short timeout, run on a background thread so that asking once per
// update never blocks; IsReachable returns the latest answer and starts a new probe when it is stale.
// The recording form answers what the test set (reachable by default). A backend answered inside the
// process (platform/net/InProcess.h) is always reachable.
#include <string>

namespace sw {

class Connectivity {
 public:
  // The address whose host and port are probed, e.g. "http://127.0.0.1:8080/api".
  static void SetBackendAddress(const std::string& url);
  static std::string BackendAddress();
  // Latest known answer (false until the first probe has answered); never blocks.
  static bool IsReachable();
  // Probes now on the calling thread, at most `timeoutSeconds`; also updates IsReachable's answer.
  static bool Probe(double timeoutSeconds = 1.5);
  // "No Connection" when unreachable, else "Unknown" (a desktop has no mobile network subtype).
  static std::string GetNetworkType();
  // Recording form: the answer IsReachable and Probe give.
  static void SetRecordedReachable(bool isReachable);
  // Seconds after which an answer is stale (default 2).
  static void SetProbeInterval(double seconds);
};

// Host and port of an http(s) address; false when it has none.
bool SplitHostPort(const std::string& url, std::string& host, int& port);

}  // namespace sw
