/*
 * Forwards named events to AppAnalytics once the registered testing mode lets them pass, with
 * whitespace taken out of the name. The gate is asked anew on every call, so a change of mode
 * takes effect from the next event.
 */
#include "services/analytics/GameAnalyzer.h"

#include <algorithm>
#include <cctype>

namespace sw {

std::string GameAnalyzer::WithoutBlanks(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  // The cast below matters for bytes above 127: where char is signed they are negative, and
  // std::isspace has undefined behaviour for negative values other than EOF.
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

bool TestingMode::IsOn() {
  const TestingMode* m = Service<TestingMode>::Get();
  if (!m) return false;
  try {
    return m->IsTestingMode();
  } catch (...) {
    return false;  // a failing mode query must not lose the game's events in a live run
  }
}

bool GameAnalyzer::IsGateOpen() { return !TestingMode::IsOn(); }

void GameAnalyzer::LogTheEvent(const std::string& eventName) {
  if (!IsGateOpen()) return;
  try {
    AppAnalytics::LogEvent(WithoutBlanks(eventName));
  } catch (...) {
  }
}

void GameAnalyzer::LogTheEvent(const std::string& eventName, const std::vector<Parameter>& parameters) {
  if (!IsGateOpen()) return;
  AppAnalytics::LogEvent(WithoutBlanks(eventName), parameters);
}

void GameAnalyzer::LogTheEvent(const std::string& eventName, const std::string& key,
                               const std::string& value) {
  if (!IsGateOpen()) return;
  AppAnalytics::LogEvent(WithoutBlanks(eventName), {Parameter(key, value)});
}

}  // namespace sw
