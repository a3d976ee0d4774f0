#pragma once
// The content services' way to the analytics sinks. Every event goes to the game analytics facade
// (GameAnalyzer) and, unless it is facade-only, to the product-analytics wrapper's custom event with
// its parameters as texts. Events are also kept in order here so tests can read what was sent.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sw {

struct ContentEventParam {
  std::string key;
  std::variant<std::string, int64_t> value;
};

struct ContentEvent {
  std::string name;
  std::vector<ContentEventParam> facadeParams;
  std::vector<std::pair<std::string, std::string>> productParams;
  bool toProduct = true;
};

class ContentAnalytics {
 public:
  // To both sinks; the product-analytics wrapper gets `productParams` (texts).
  static void LogBoth(const std::string& name, std::vector<ContentEventParam> facadeParams = {},
                      std::vector<std::pair<std::string, std::string>> productParams = {});
  // To both sinks, with the same parameters (integers as decimal text for the product wrapper).
  static void LogBothSame(const std::string& name, std::vector<ContentEventParam> params);
  // To the facade only.
  static void LogFacade(const std::string& name, std::vector<ContentEventParam> params = {});

  static std::vector<ContentEvent> Sent();
  static std::vector<ContentEvent> TakeSent();
  static std::vector<std::string> SentNames();
  static void Reset();
};

}  // namespace sw
