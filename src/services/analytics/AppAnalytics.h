#pragma once
// The app-analytics service as the game sees it: named events with typed parameters. There is no
// outside SDK on the desktop, so every event is kept in order (tests and the headless driver read
// them) and, when a log file is set, appended to it as one JSON line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Service.h"

namespace sw {

// One typed event parameter: text, 64-bit integer or double.
struct Parameter {
  std::string name;
  std::variant<std::string, int64_t, double> value;

  Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
  Parameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
  Parameter(std::string n, int v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
  Parameter(std::string n, double v) : name(std::move(n)), value(v) {}
  bool operator==(const Parameter&) const = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<Parameter> parameters;
  bool operator==(const AnalyticsEvent&) const = default;
};

// A replacement delivery (Service<AnalyticsDelivery>), for tests that need the service to fail; with
// none registered events are recorded and written to the log file.
class AnalyticsDelivery {
 public:
  virtual ~AnalyticsDelivery() = default;
  virtual void Deliver(const AnalyticsEvent& event) = 0;
};

class AppAnalytics {
 public:
  // Sends one event (recorded, and written to the log file when one is set).
  static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters = {});
  // Every event since the last Take, oldest first.
  static std::vector<AnalyticsEvent> Recorded();
  static std::vector<AnalyticsEvent> TakeRecorded();
  // Appends each event to this file as JSON (empty path: memory only).
  static void SetLogFile(const std::filesystem::path& file);
  // The service's user id (the publisher SDK's device id in live runs); written with each event.
  static void SetUserId(const std::string& id);
  static std::string UserId();
  static void Reset();  // clears the record, the log file, the user id and the replacement
};

}  // namespace sw
