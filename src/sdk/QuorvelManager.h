#pragma once
// The game's way into the publisher SDK. A scene object of the loading scene that survives scene
// changes: it makes the SDK's host, starts the SDK and turns each call into one analytics log
// (queued, batched and posted by LogSendService). It sends only while `isOn`. Each call returns at
// once: the record is made on the SDK's builder thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "sdk/QLogs.h"

namespace sw {

// One call as the game made it (kind and arguments as texts), kept for the headless driver and tests.
struct QuorvelLog {
  std::string kind;  // "level", "session", "resource", "funnel", "property", "ad"
  std::vector<std::pair<std::string, std::string>> fields;
};

class QuorvelManager : public Component {
 public:
  static inline Ref<QuorvelManager> instance;
  bool isOn = true;      // scene template: the publisher SDK is used in this build
  bool startSdk = true;  // start the SDK's host and delivery in Start (tests may keep it off)
  std::vector<QuorvelLog> logs;

  // Runs once when the program loads: logs when the SDK's start-up has completed.
  static void Init();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void QuorvelLevelLog(int currentLevel, const std::string& difficulty, LevelStatus status,
                       std::chrono::duration<double> duration, int wave);
  void QuorvelAdLog(AdType type, const std::string& adWhere, const std::string& adPrecision,
                    const std::string& adCountry, double adRev, const std::string& adNetwork,
                    const std::string& adMediation, int currentLevel, std::optional<double> adLtv);
  void QuorvelAdLog(AdType type, const std::string& adWhere, int currentLevel, std::optional<double> adLtv);
  // The level is accepted and not passed on.
  void QuorvelResourceLog(FlowType flowType, const std::string& itemType, const std::string& currency,
                          const std::string& itemId, int64_t amount, int currentLevel);
  void QuorvelSessionLog(const std::string& gameMode, std::chrono::duration<double> sessionTime,
                         int currentLevel);
  void QuorvelPropertyLog(const std::string& pName, const std::string& pValue, int priority,
                          int currentLevel);
  void QuorvelFunnelLog(const std::string& funnelName, const std::string& action, int priority,
                        int currentLevel);
  // The experiment's complete-panel variant; 1 while the SDK is off.
  int GetLevelCompleteVariant() const;

  // The SDK's device id (the players' id for the ad and attribution services).
  static std::string DeviceId();

 private:
  int stopSubscription_ = 0, continueSubscription_ = 0;
  void Record(std::string kind, std::vector<std::pair<std::string, std::string>> fields);
};

}  // namespace sw
