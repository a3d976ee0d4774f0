/*
 * Sends content events to two analytics services and keeps a copy of what was sent. The public log
 * calls build one event record, append it to a single process-wide list and hand it to the
 * delivery step, which converts the typed parameters for the facade and adds the product call when
 * the event asks for it. The reading calls work on that same list, so its order is the order of
 * logging.
 */
#include "content/ContentAnalytics.h"

#include <exception>
#include <utility>

#include "platform/Log.h"

#include "services/analytics/GameAnalyzer.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {
namespace {

std::vector<ContentEvent>& Record() {
  static std::vector<ContentEvent> events;
  return events;
}

// The one place where content events leave for the analytics services.
void Deliver(const ContentEvent& event) {
  // An exception derived from std::exception ends here as an error log, so code that logs an event
  // need not handle it. Both sinks share the try: when the facade throws, the product call is
  // skipped.
  try {
    std::vector<Parameter> params;
    for (const auto& p : event.facadeParams) {
      if (auto* s = std::get_if<std::string>(&p.value))
        params.emplace_back(p.key, *s);
      else
        params.emplace_back(p.key, std::get<int64_t>(p.value));
    }
    if (params.empty())
      GameAnalyzer::LogTheEvent(event.name);
    else
      GameAnalyzer::LogTheEvent(event.name, params);
    if (event.toProduct) ProductAnalyticsManager::Custom(event.name, event.productParams);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Analytics event ") + event.name + " failed: " + e.what());
  }
}

}  // namespace

void ContentAnalytics::LogBoth(const std::string& name, std::vector<ContentEventParam> facadeParams,
                               std::vector<std::pair<std::string, std::string>> productParams) {
  ContentEvent e{name, std::move(facadeParams), std::move(productParams), true};
  // Recorded before delivery, so the event is listed even when a sink fails.
  Record().push_back(e);
  Deliver(e);
}

void ContentAnalytics::LogBothSame(const std::string& name, std::vector<ContentEventParam> params) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& p : params) {
    if (auto* s = std::get_if<std::string>(&p.value))
      texts.emplace_back(p.key, *s);
    else
      texts.emplace_back(p.key, std::to_string(std::get<int64_t>(p.value)));
  }
  // The texts had to be built first, because params is moved away here.
  LogBoth(name, std::move(params), std::move(texts));
}

void ContentAnalytics::LogFacade(const std::string& name, std::vector<ContentEventParam> params) {
  ContentEvent e{name, std::move(params), {}, false};
  Record().push_back(e);
  Deliver(e);
}

std::vector<ContentEvent> ContentAnalytics::Sent() { return Record(); }
std::vector<ContentEvent> ContentAnalytics::TakeSent() { return std::exchange(Record(), {}); }
std::vector<std::string> ContentAnalytics::SentNames() {
  std::vector<std::string> names;
  for (const auto& e : Record()) names.push_back(e.name);
  return names;
}
void ContentAnalytics::Reset() { Record().clear(); }

}  // namespace sw
