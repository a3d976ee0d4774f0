#pragma once
// The remote-configuration service: named text values fetched over HTTP from the configured address
// (a GET answering {"values": {"key": "text", ...}}), held as "fetched" until activated, then read by
// key. Like the mobile services it stands in for, it keeps its own status of the last fetch and
// throttles: an answer 429 (with Retry-After seconds) refuses further fetches until that time passes.
// Main thread only; completions arrive in the web pump of a later update.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sw {

enum class RemoteFetchStatus { NoFetchYet, Success, Failure, Throttled, Pending };
// How the fetch task ended, as a caller waiting on it sees it.
enum class RemoteTaskOutcome { Completed, Faulted, Canceled };

struct RemoteFetchTask {
  RemoteTaskOutcome outcome = RemoteTaskOutcome::Completed;
  std::string error;  // the description of a faulted task
};

struct RemoteConfigInfo {
  using TimePoint = std::chrono::system_clock::time_point;
  RemoteFetchStatus lastFetchStatus = RemoteFetchStatus::NoFetchYet;
  TimePoint fetchTime{};         // when the last successful fetch arrived
  TimePoint throttledEndTime{};  // fetches are refused until then (after a 429)
};

class RemoteConfigClient {
 public:
  using FetchFn = std::function<void(const RemoteFetchTask&)>;

  // The address answering the values; empty means not configured (fetches fault at once).
  static void SetAddress(std::string url);
  static std::string Address();
  // Fetches unless values younger than cacheAgeSeconds are at hand; `done` runs once (at once when
  // throttled or served from the cache, else from the web pump).
  static void FetchAsync(double cacheAgeSeconds, FetchFn done);
  // Stops a running fetch; its task then ends as canceled.
  static void CancelFetch();
  // Makes the fetched values the active ones; `done(true)` when there was anything new to activate.
  static void ActivateAsync(std::function<void(bool)> done);
  // The active value of `key`; empty when absent.
  static std::string GetValue(std::string_view key);
  static bool HasValue(std::string_view key);
  static std::map<std::string, std::string, std::less<>> ActiveValues();
  static RemoteConfigInfo Info();
  // Forgets every value, status and running fetch (tests, shutdown).
  static void Reset();
};

}  // namespace sw
