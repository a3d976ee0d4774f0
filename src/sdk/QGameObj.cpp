/*
 * Turns the host component's callbacks into one stop or continue step at a time, with stopped_
 * remembering which came last. A stop raises OnGameStop and then runs the terminal services, so
 * values that handlers put in the data pool are there when its service saves. A continue goes the
 * other way round: pioneer services first, then OnGameContinue. Events and service lists are
 * function-local statics, shared by the whole process and usable before a host exists.
 */
#include "sdk/QGameObj.h"

#include <mutex>

#include "platform/Scene.h"
#include "sdk/QDataPool.h"
#include "sdk/QLogger.h"
#include "sdk/QThreadService.h"
#include "sdk/QuorvelSdk.h"

namespace sw {
namespace {
// Guards both service lists. It is not recursive, so services are run from a copy after it is
// released; one that calls AddPioneer or AddTerminal would otherwise deadlock.
std::mutex gServicesMutex;
std::vector<std::shared_ptr<IPioneerService>>& Pioneers() {
  static std::vector<std::shared_ptr<IPioneerService>> list;
  return list;
}
std::vector<std::shared_ptr<ITerminalService>>& Terminals() {
  static std::vector<std::shared_ptr<ITerminalService>> list;
  return list;
}
void LogHandlerError(std::exception_ptr e) { QLogger::Core().LogException(e); }

struct MainThreadPioneer : IPioneerService {
  void OnPioneer() override { QThreadService::RefreshMainThread(); }
};
struct DataPoolTerminal : ITerminalService {
  void OnTerminal() override { QDataPool::Instance().Save(); }
};
}  // namespace

QEvent<>& QGameObj::OnGameStop() {
  static QEvent<> e;
  return e;
}
QEvent<>& QGameObj::OnGameContinue() {
  static QEvent<> e;
  return e;
}
QEvent<>& QGameObj::OnUpdate() {
  static QEvent<> e;
  return e;
}

void QGameObj::AddPioneer(std::shared_ptr<IPioneerService> service) {
  std::lock_guard lock(gServicesMutex);
  Pioneers().push_back(std::move(service));
}

void QGameObj::AddTerminal(std::shared_ptr<ITerminalService> service) {
  std::lock_guard lock(gServicesMutex);
  Terminals().push_back(std::move(service));
}

void QGameObj::RegisterDefaultServices() {
  std::lock_guard lock(gServicesMutex);
  // A default goes in only when its list is empty, so repeated calls add no second copy.
  if (Pioneers().empty()) Pioneers().push_back(std::make_shared<MainThreadPioneer>());
  if (Terminals().empty()) Terminals().push_back(std::make_shared<DataPoolTerminal>());
}

QGameObj* QGameObj::Create() {
  if (instance) return instance.get();
  auto* go = GameObject::Create("QGameObj");
  return go->AddComponent<QGameObj>();
}

void QGameObj::Awake() {
  // A component that fails to claim the instance leaves here, before it can start the thread
  // service again.
  if (!ClaimSingleInstance(this, instance)) return;
  ApplicationRunning = true;
  RegisterDefaultServices();
  QThreadService::Start();
}

void QGameObj::Update() {
  OnUpdate().Raise(LogHandlerError);
  QThreadService::RunQueued();
}

void QGameObj::OnApplicationPause(bool paused) { paused ? CheckGameStop() : CheckGameContinue(); }
void QGameObj::OnApplicationFocus(bool focused) { focused ? CheckGameContinue() : CheckGameStop(); }

void QGameObj::OnApplicationQuit() {
  // Cleared before the stop, so a focus or pause callback arriving during quit cannot set off a
  // continue.
  ApplicationRunning = false;
  CheckGameStop();
  // Nothing may still be sending once the program goes on to end.
  QuorvelSdk::Shutdown();
}

void QGameObj::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the real host.
  if (instance.get() == this) instance = nullptr;
}

void QGameObj::CheckGameStop() {
  if (stopped_) return;
  stopped_ = true;
  QLogger::Core().Log("On Game Stop");
  OnGameStop().Raise(LogHandlerError);
  std::vector<std::shared_ptr<ITerminalService>> terminals;
  {
    std::lock_guard lock(gServicesMutex);
    terminals = Terminals();
  }
  for (auto& t : terminals) {
    try {
      t->OnTerminal();
    } catch (...) {
      LogHandlerError(std::current_exception());
    }
  }
}

void QGameObj::CheckGameContinue() {
  // Needs an earlier stop, so the first focus after launch reports nothing.
  if (!stopped_ || !ApplicationRunning) return;
  stopped_ = false;
  QLogger::Core().Log("On Game Continue");
  std::vector<std::shared_ptr<IPioneerService>> pioneers;
  {
    std::lock_guard lock(gServicesMutex);
    pioneers = Pioneers();
  }
  for (auto& p : pioneers) {
    // Caught per service, so one that throws does not keep the later ones or OnGameContinue from
    // running.
    try {
      p->OnPioneer();
    } catch (...) {
      LogHandlerError(std::current_exception());
    }
  }
  OnGameContinue().Raise(LogHandlerError);
}

void QGameObj::Reset() {
  OnGameStop().Clear();
  OnGameContinue().Clear();
  OnUpdate().Clear();
  std::lock_guard lock(gServicesMutex);
  Pioneers().clear();
  Terminals().clear();
  ApplicationRunning = true;
}

}  // namespace sw
