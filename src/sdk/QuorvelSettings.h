#pragma once
// Deployment values of the publisher SDK, set by the game before the SDK starts (the loading scene
// takes them from the content settings). Nothing here is built into the SDK itself.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace sw {

struct QuorvelSettings {
  std::string warehouseURL;   // data-warehouse host ("http://127.0.0.1:PORT"); empty: logs wait
  std::string experimentURL;  // experiment service host; empty: the stored answer stays
  std::string packageName = "com.shelfwise.game";
  std::string productName = "Shelfwise";
  std::string platform = "android";
  std::string appVersion = "0.0.0";
  double flushIntervalSeconds = 15;  // how often waiting logs are sent
  double requestTimeoutSeconds = 60;

  static QuorvelSettings Current();  // a copy (safe from any thread)
  static void Set(QuorvelSettings settings);
};

// Wall-clock time for the SDK's records. Tests shift it (Advance) to cross day boundaries without
// waiting; nothing else changes it.
class QClock {
 public:
  static int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_.load();
  }
  static void Advance(int64_t ms) { offset_ += ms; }
  static void Reset() { offset_ = 0; }

 private:
  static inline std::atomic<int64_t> offset_{0};
};

}  // namespace sw
