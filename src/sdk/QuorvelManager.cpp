/*
 * Connects the game to the publisher SDK. Start, on the claimed instance only, opens the session,
 * hooks the sender to the game's stop and continue events and launches the start-up steps. Each
 * log method does nothing while isOn is false; otherwise it adds a text copy of the main fields to
 * logs and submits a lambda that builds the real record through QLogFactory. The two can differ,
 * since some arguments go to only one of them.
 */
#include "sdk/QuorvelManager.h"

#include "platform/Scene.h"
#include "sdk/LogSendService.h"
#include "sdk/QConfig.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogger.h"
#include "sdk/QRepos.h"
#include "sdk/QuorvelMain.h"

namespace sw {
namespace {
// std::to_string writes six decimals, so 0.0123 becomes "0.012300" and 0.0000004 becomes
// "0.000000". Only the local copy is rounded this way; the submitted record gets the double
// itself.
std::string Text(double v) {
  std::string s = std::to_string(v);
  return s;
}
}  // namespace

void QuorvelManager::Init() {
  // Registered once; a second call replaces the first registration.
  static int id = 0;
  QuorvelMain::OnInitComplete().Unsubscribe(id);
  id = QuorvelMain::OnInitComplete().Subscribe([] { QLogger::Core().Log("QuorvelSDK initialization..."); });
}

// Start and OnDestroy compare against the instance claimed here, so a manager that did not get the
// claim starts nothing and does not clear it.
void QuorvelManager::Awake() { ClaimSingleInstance(this, instance); }

void QuorvelManager::Start() {
  if (instance.get() != this || !isOn || !startSdk) return;
  Init();
  QGameObj* host = QGameObj::Create();
  // Comes before the sender and the steps start, so the session count and first-login values are
  // in the pool by the time they work.
  QPlayerInfoRepo::BeginSession();
  QLogFactory::ResetRun();
  // Both subscription ids are kept so that OnDestroy can remove exactly these handlers.
  stopSubscription_ = QGameObj::OnGameStop().Subscribe([] { LogSendService::Instance().OnGameStop(); });
  continueSubscription_ =
      QGameObj::OnGameContinue().Subscribe([] { LogSendService::Instance().OnGameContinue(); });
  LogSendService::Instance().Start();
  QuorvelMain::RegisterDefaultSteps();
  // Returns false without running any step when the SDK is already processing or has succeeded, so
  // starting another manager in the same run does not repeat the start-up.
  QuorvelMain::Init(host);
}

void QuorvelManager::OnDestroy() {
  // Cleared only by the manager that holds it; destroying a duplicate leaves the active one in
  // place.
  if (instance.get() == this) instance = nullptr;
  QGameObj::OnGameStop().Unsubscribe(stopSubscription_);
  QGameObj::OnGameContinue().Unsubscribe(continueSubscription_);
}

void QuorvelManager::Record(std::string kind, std::vector<std::pair<std::string, std::string>> fields) {
  logs.push_back({std::move(kind), std::move(fields)});
}

void QuorvelManager::QuorvelLevelLog(int currentLevel, const std::string& difficulty, LevelStatus status,
                                     std::chrono::duration<double> duration, int wave) {
  if (!isOn) return;
  // The local copy cuts the duration to whole seconds: 12.9 s is kept as "12", while the submitted
  // record gets 12.9.
  Record("level", {{"currentLevel", std::to_string(currentLevel)},
                   {"difficulty", difficulty},
                   {"status", std::to_string(static_cast<int>(status))},
                   {"duration", std::to_string(static_cast<int64_t>(duration.count()))},
                   {"wave", std::to_string(wave)}});
  double seconds = duration.count();
  // Capturing by value copies the strings, so the lambda does not depend on the caller's arguments
  // staying alive. The wave goes only into the local copy; the record is made without one.
  LogSendService::Instance().Submit(
      [=] { return QLogFactory::Level(currentLevel, difficulty, status, seconds, std::nullopt); });
}

void QuorvelManager::QuorvelAdLog(AdType type, const std::string& adWhere, const std::string& adPrecision,
                                  const std::string& adCountry, double adRev, const std::string& adNetwork,
                                  const std::string& adMediation, int currentLevel,
                                  std::optional<double> adLtv) {
  if (!isOn) return;
  // Precision, country, mediation and the lifetime value are not copied here; they go only into
  // the submitted record.
  Record("ad", {{"type", std::to_string(static_cast<int>(type))},
                {"adWhere", adWhere},
                {"adRev", Text(adRev)},
                {"adNetwork", adNetwork},
                {"currentLevel", std::to_string(currentLevel)}});
  LogSendService::Instance().Submit([=] {
    return QLogFactory::Ad(type, adWhere, currentLevel, adPrecision, adCountry, adNetwork, adMediation, adRev,
                           adLtv);
  });
}

void QuorvelManager::QuorvelAdLog(AdType type, const std::string& adWhere, int currentLevel,
                                  std::optional<double> adLtv) {
  if (!isOn) return;
  Record("ad", {{"type", std::to_string(static_cast<int>(type))},
                {"adWhere", adWhere},
                {"currentLevel", std::to_string(currentLevel)}});
  LogSendService::Instance().Submit(
      [=] { return QLogFactory::Ad(type, adWhere, currentLevel, "", "", "", "", 0, adLtv); });
}

void QuorvelManager::QuorvelResourceLog(FlowType flowType, const std::string& itemType,
                                        const std::string& currency, const std::string& itemId,
                                        int64_t amount, int /*currentLevel*/) {
  if (!isOn) return;
  // The flow type is kept as a word here, unlike the status and ad type, which are kept as their
  // enum numbers.
  Record("resource", {{"flowType", flowType == FlowType::Source ? "Source" : "Sink"},
                      {"itemType", itemType},
                      {"currency", currency},
                      {"itemId", itemId},
                      {"amount", std::to_string(amount)}});
  // The level parameter is unnamed and unused: the record is made with no level, whatever the
  // caller passes.
  LogSendService::Instance().Submit(
      [=] { return QLogFactory::Resource(flowType, itemType, currency, itemId, amount, std::nullopt); });
}

void QuorvelManager::QuorvelSessionLog(const std::string& gameMode, std::chrono::duration<double> sessionTime,
                                       int currentLevel) {
  if (!isOn) return;
  // Cut to whole seconds as for levels: 90.7 s is kept as "90", and the record receives 90.7.
  Record("session", {{"gameMode", gameMode},
                     {"sessionTime", std::to_string(static_cast<int64_t>(sessionTime.count()))},
                     {"currentLevel", std::to_string(currentLevel)}});
  double seconds = sessionTime.count();
  LogSendService::Instance().Submit([=] { return QLogFactory::Session(gameMode, seconds, currentLevel); });
}

void QuorvelManager::QuorvelPropertyLog(const std::string& pName, const std::string& pValue, int priority,
                                        int currentLevel) {
  if (!isOn) return;
  Record("property", {{"pName", pName},
                      {"pValue", pValue},
                      {"priority", std::to_string(priority)},
                      {"currentLevel", std::to_string(currentLevel)}});
  // Both texts and both numbers reach the record unchanged; the local copy holds the numbers as
  // text.
  LogSendService::Instance().Submit(
      [=] { return QLogFactory::Property(pName, pValue, priority, currentLevel); });
}

void QuorvelManager::QuorvelFunnelLog(const std::string& funnelName, const std::string& action, int priority,
                                      int currentLevel) {
  if (!isOn) return;
  Record("funnel", {{"funnelName", funnelName},
                    {"action", action},
                    {"priority", std::to_string(priority)},
                    {"currentLevel", std::to_string(currentLevel)}});
  // The level comes from the caller and is not checked against the stored highest level.
  LogSendService::Instance().Submit(
      [=] { return QLogFactory::Funnel(funnelName, action, priority, currentLevel); });
}

int QuorvelManager::GetLevelCompleteVariant() const {
  // With the SDK off the variant is 1 and the experiment configuration is not consulted.
  if (!isOn) return 1;
  return QuorvelConfig::Instance<AbTestingConfig>().LevelCompleteVariant;
}

// Works even when the SDK is off or not yet started, since the id is made and stored on first use.
std::string QuorvelManager::DeviceId() { return QPlayerInfoRepo::DeviceId(); }

}  // namespace sw
