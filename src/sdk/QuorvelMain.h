#pragma once
// The publisher SDK's start-up. Steps (IFInit) are registered in declaration order by the code that
// defines them (RegisterStep); Init makes one instance of each and runs their routines, one after the
// other, on the host object (QGameObj). States: NotStarted -> Processing -> Succeed, or Failed on any
// error; a failed start may be started again.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "sdk/QContainers.h"

namespace sw {

enum class ExecState { NotStarted = 0, Processing = 1, Succeed = 2, Failed = 3 };

struct ExecStates {
  static bool CanStart(ExecState s) { return s == ExecState::NotStarted || s == ExecState::Failed; }
};

// One start-up step: a routine resumed each frame until it ends. An exception in it fails the start.
class IFInit {
 public:
  virtual ~IFInit() = default;
  virtual Routine Init() = 0;
  virtual std::string TypeName() const = 0;
};

class QGameObj;

class QuorvelMain {
 public:
  using StepFactory = std::function<std::unique_ptr<IFInit>()>;

  static ExecState InitState() { return state_; }
  static bool InitComplete() { return state_ == ExecState::Succeed; }
  // Raised once, on the main thread, when the start-up succeeds. Subscribing after that still works:
  // the handler is not called for the past start.
  static QEvent<>& OnInitComplete();

  // Starts the SDK on `host` when the state allows it; false when it did not start.
  static bool Init(QGameObj* host);

  // Steps in the order they run. The game registers the advertising-id step, the one-frame step and
  // the experiment step (RegisterDefaultSteps); tests register their own.
  static void RegisterStep(std::string typeName, StepFactory factory);
  static void ClearSteps();
  static void RegisterDefaultSteps();

  static void Reset();  // back to NotStarted, steps and handlers cleared (tests)

 private:
  static Routine Run(std::vector<std::unique_ptr<IFInit>> steps);
  static inline std::atomic<ExecState> state_{ExecState::NotStarted};
};

// Waits one frame: the host's other components get their Start first.
class QuorvelSDKInit : public IFInit {
 public:
  Routine Init() override;
  std::string TypeName() const override { return "QuorvelSDKInit"; }
};

// Fetches the platform advertising id (a file read, off the main thread) for the logs' common block.
class QAdvertisingIdInit : public IFInit {
 public:
  Routine Init() override;
  std::string TypeName() const override { return "QAdvertisingIdInit"; }
};

}  // namespace sw
