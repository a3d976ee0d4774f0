/*
 * Takes each named event and either hands it to a registered replacement delivery or records it in
 * memory and appends it to the log file. The record, file path and user id are file-wide state
 * shared by the static methods until Reset.
 */
#include "services/analytics/AppAnalytics.h"

#include <fstream>

#include "platform/Log.h"
#include "platform/formats/JsonRecord.h"

namespace sw {
namespace {
std::vector<AnalyticsEvent> gRecorded;
std::filesystem::path gLogFile;
std::string gUserId;

void Append(const AnalyticsEvent& e) {
  if (gLogFile.empty()) return;
  Json params = Json::object();
  // Keeps each value's own type, so a number stays a JSON number; a repeated parameter name keeps
  // the last value.
  for (auto& p : e.parameters) std::visit([&](auto& v) { params[p.name] = v; }, p.value);
  std::ofstream out(gLogFile, std::ios::app);
  // Parameters may quote outside text (file names, errors); a bad byte must not end the game.
  Json line{{"event", e.name}, {"parameters", params}};
  if (!gUserId.empty()) line["userId"] = gUserId;
  out << DumpJson(line) << '\n';
  if (!out) Debug::LogError("app analytics: cannot write " + gLogFile.string());
}
}  // namespace

void AppAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  AnalyticsEvent e{name, parameters};
  // A replacement takes over entirely: events given to it are neither recorded nor written to the
  // file.
  if (AnalyticsDelivery* d = Service<AnalyticsDelivery>::Get()) {
    d->Deliver(e);
    return;
  }
  gRecorded.push_back(e);
  Append(e);
}

std::vector<AnalyticsEvent> AppAnalytics::Recorded() { return gRecorded; }
std::vector<AnalyticsEvent> AppAnalytics::TakeRecorded() { return std::exchange(gRecorded, {}); }
void AppAnalytics::SetLogFile(const std::filesystem::path& file) { gLogFile = file; }
void AppAnalytics::SetUserId(const std::string& id) { gUserId = id; }
std::string AppAnalytics::UserId() { return gUserId; }
void AppAnalytics::Reset() {
  gUserId.clear();
  gRecorded.clear();
  gLogFile.clear();
  Service<AnalyticsDelivery>::Clear();
}

}  // namespace sw
