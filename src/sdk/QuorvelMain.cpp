/*
 * Drives the start-up as a coroutine on the host object. Init claims the Processing state, builds
 * one step from each registered factory and hands them to Run, which awaits them in order, stops
 * at the first error and raises the completion event after the last. The factory list is guarded
 * by a mutex and the state is atomic, so two competing Init calls cannot both start a run.
 */
#include "sdk/QuorvelMain.h"

#include <mutex>

#include "platform/device/AdvertisingId.h"
#include "sdk/QActions.h"
#include "sdk/QConfig.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogger.h"
#include "sdk/QRepos.h"

namespace sw {
namespace {
std::mutex gStepsMutex;
std::vector<std::pair<std::string, QuorvelMain::StepFactory>>& Factories() {
  static std::vector<std::pair<std::string, QuorvelMain::StepFactory>> factories;
  return factories;
}
}  // namespace

QEvent<>& QuorvelMain::OnInitComplete() {
  static QEvent<> event;
  return event;
}

void QuorvelMain::RegisterStep(std::string typeName, StepFactory factory) {
  std::lock_guard lock(gStepsMutex);
  // The first factory under a name wins, so registering the default steps again adds nothing.
  for (auto& [name, f] : Factories())
    if (name == typeName) return;
  Factories().emplace_back(std::move(typeName), std::move(factory));
}

void QuorvelMain::ClearSteps() {
  std::lock_guard lock(gStepsMutex);
  Factories().clear();
}

bool QuorvelMain::Init(QGameObj* host) {
  ExecState s = state_;
  if (!ExecStates::CanStart(s)) return false;
  if (!host || !host->IsAlive()) {
    QLogger::Core().LogError("Sdk Initialize failed: no host object");
    state_ = ExecState::Failed;
    return false;
  }
  // Fails when another caller changed the state since it was read above, so only one of them goes
  // on.
  if (!state_.compare_exchange_strong(s, ExecState::Processing)) return false;
  std::vector<std::unique_ptr<IFInit>> steps;
  {
    // Factories run under this non-recursive mutex, so a factory must not call RegisterStep,
    // ClearSteps or Init.
    std::lock_guard lock(gStepsMutex);
    for (auto& [name, factory] : Factories()) {
      try {
        auto step = factory();
        if (!step) throw std::runtime_error("the factory made nothing");
        steps.push_back(std::move(step));
      } catch (...) {
        // A step that cannot be made is logged and left out; the start goes on with the others,
        // unlike an error inside a running step.
        QLogger::Core().LogError("Cannot create start-up step " + name + ": " +
                                 QLogger::MessageOf(std::current_exception()));
      }
    }
  }
  host->StartCoroutine(Run(std::move(steps)));
  return true;
}

// The steps are taken by value so that the coroutine owns them across frames.
Routine QuorvelMain::Run(std::vector<std::unique_ptr<IFInit>> steps) {
  state_ = ExecState::Processing;
  QLogger::Core().Log("Sdk Initialize Started");
  for (auto& step : steps) {
    std::string name = step->TypeName();
    QLogger::Core().Log(name + " initializing");
    std::shared_ptr<std::exception_ptr> error;
    try {
      Routine r = step->Init();
      // Taken before the routine is moved into the await; the shared slot can still be read once
      // the routine has ended.
      error = r.ErrorSlot();
      co_await std::move(r);
    } catch (...) {
      // Init itself may throw before it returns a routine; storing that error here sends both
      // cases through the same check.
      error = std::make_shared<std::exception_ptr>(std::current_exception());
    }
    if (error && *error) {
      QLogger::Core().LogError("Sdk Initialize failed in " + name + ": " + QLogger::MessageOf(*error));
      state_ = ExecState::Failed;
      co_return;
    }
    QLogger::Core().Log(name + " init complete");
  }
  QLogger::Core().Log("Initialize complete");
  // Set before the event is raised, so handlers already see InitComplete as true.
  state_ = ExecState::Succeed;
  OnInitComplete().Raise([](std::exception_ptr e) { QLogger::Core().LogException(e); });
}

void QuorvelMain::Reset() {
  state_ = ExecState::NotStarted;
  ClearSteps();
  OnInitComplete().Clear();
}

Routine QuorvelSDKInit::Init() { co_await NextFrame{}; }

Routine QAdvertisingIdInit::Init() {
  // Shared by the background runner and this coroutine, which looks at it once a frame instead of
  // blocking the main thread.
  auto action = std::make_shared<UnitAction<std::string>>([] { return AdvertisingId::Get(); });
  QBackground::Run(action);
  while (!action->Done()) co_await NextFrame{};
  // Rethrown here so that Run sees the error and marks the start as Failed.
  if (auto e = action->Exception()) std::rethrow_exception(e);
  QDeviceInfoRepo::SetAdvertisingId(action->Result().value_or(""));
}

}  // namespace sw

namespace sw {
void QuorvelMain::RegisterDefaultSteps() {
  // Registration order is run order: the advertising id is stored before the experiment step
  // begins.
  RegisterStep("QAdvertisingIdInit", [] { return std::make_unique<QAdvertisingIdInit>(); });
  RegisterStep("QuorvelSDKInit", [] { return std::make_unique<QuorvelSDKInit>(); });
  RegisterStep("QConfigInit", [] { return std::make_unique<QConfigInit>(); });
}
}  // namespace sw
