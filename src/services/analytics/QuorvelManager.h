#pragma once
// The publisher SDK's analytics as the game calls it. Until the SDK itself is built, each log is
// kept here in order (tests and the headless driver read `logs`); the SDK work replaces the
// recording with its queue and wire format. A scene object of the loading scene that survives
// scene changes; it sends only while `isOn`.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

enum class FlowType { Source = 0, Sink = 1 };
enum class QuorvelLevelStatus { Complete = 0, Fail = 1 };

// One publisher log: its kind and its fields, in the order given.
struct QuorvelLog {
  std::string kind;  // "resource", ...
  std::vector<std::pair<std::string, std::string>> fields;
};

class QuorvelManager : public Component {
 public:
  static inline Ref<QuorvelManager> instance;
  bool isOn = true;  // scene template: the publisher SDK is used in this build
  std::vector<QuorvelLog> logs;

  void Awake() override;
  // A coin earned (Source) or spent (Sink); the level is accepted and not passed on.
  void QuorvelResourceLog(FlowType flowType, const std::string& itemType, const std::string& currency,
                          const std::string& itemId, int64_t amount, int currentLevel);
  // A level's end: number, difficulty, status, whole seconds played and wave.
  void QuorvelLevelLog(int level, const std::string& difficulty, QuorvelLevelStatus status, int seconds,
                       int wave);
  // A play session's end: game mode, its length in seconds and the level it was counted at.
  void QuorvelSessionLog(const std::string& gameMode, double seconds, int level);
};

}  // namespace sw
