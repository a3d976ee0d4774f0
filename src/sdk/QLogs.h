#pragma once
// The publisher SDK's analytics records and their wire form. Every record carries the common block
// (device, player and experiment data, filled when it is made); each kind adds its own fields. A
// record is written as one JSON object whose warehouse keys carry a suffix ("$" sort key, "$$"
// distribution key), wrapped in a DataWrapper for the endpoint; a batch is a JSON array of wrapper
// texts. Records are made on any thread; the counters they keep live in the data pool.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/formats/JsonParse.h"

namespace sw {

enum class LevelStatus { Fail = 0, Pass = 1, ReplayPass = 2, ReplayFail = 3, Skip = 4 };
enum class FlowType { Source = 0, Sink = 1 };
enum class AdType { Banner = 0, Interstitial = 1, Reward = 2, AppOpen = 3 };

// One made record: its kind ("QLevelLog"), its event name and its JSON object (members in order).
struct QRecord {
  std::string kind;
  std::string event;
  Json data = Json::object();
  int64_t clientCreateDate = 0;
  std::string uuid;
};

// The wrapper the endpoint takes: the record's JSON as one string plus its routing members.
struct DataWrapper {
  std::string data;
  int64_t clientSendTime = 0;
  std::string event;
  std::string packageName;
  std::string platform;
  std::string uuid;  // the record's uuid (not sent on its own; used to remove it once delivered)

  static DataWrapper Of(const QRecord& record);
  Json ToJson() const;
  std::string ToText() const;
  // The wrapper as one element of a batch (its text as a JSON string), written once when the wrapper
  // is made, so a flush only joins them.
  const std::string& BatchElement() const { return element_; }
  // A wrapper read back from the data pool; nullopt when it is not one.
  static std::optional<DataWrapper> FromJson(const Json& j);
  bool operator==(const DataWrapper& o) const { return uuid == o.uuid && data == o.data; }

 private:
  std::string element_;
  void Encode();
};

// The body of "/batch/event-log-v2".
std::string BatchText(const std::vector<DataWrapper>& wrappers);

// Names of the common block's 25 reserved attribution members (always null here).
const std::vector<std::string>& ReservedAttributionFields();

class QLogFactory {
 public:
  static QRecord Level(int currentLevel, const std::string& difficulty, LevelStatus status,
                       double durationSeconds, std::optional<int> wave = std::nullopt);
  static QRecord Resource(FlowType flowType, const std::string& itemType, const std::string& currency,
                          const std::string& itemId, int64_t amount,
                          std::optional<int> currentLevel = std::nullopt);
  static QRecord Session(const std::string& gameMode, double sessionSeconds, int currentLevel);
  static QRecord Property(const std::string& pName, const std::string& pValue, int priority,
                          int currentLevel);
  static QRecord Funnel(const std::string& funnelName, const std::string& action, int priority,
                        int currentLevel);
  static QRecord Ad(AdType type, const std::string& adWhere, int currentLevel, const std::string& adPrecision,
                    const std::string& adCountry, const std::string& adNetwork,
                    const std::string& adMediation, double adRev, std::optional<double> adLtv);
  static QRecord Action(const std::string& to);
  static QRecord Retention(int day, const std::string& localDate);

  // The per-run action chain ("GameStart" first) and session uid; for tests.
  static void ResetRun();
};

}  // namespace sw
