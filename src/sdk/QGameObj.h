#pragma once
// The SDK's host object: one scene component that survives scene changes. It turns the app's pause,
// focus and quit into game-stop and game-continue notifications, raises OnUpdate each frame and runs
// the main-thread queue. Pioneer services run before OnGameContinue is raised; terminal services
// after OnGameStop (the data pool saves its file there). One failing handler never stops the others.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "sdk/QContainers.h"

namespace sw {

class IPioneerService {
 public:
  virtual ~IPioneerService() = default;
  virtual void OnPioneer() = 0;
};

class ITerminalService {
 public:
  virtual ~ITerminalService() = default;
  virtual void OnTerminal() = 0;
};

class QGameObj : public Component {
 public:
  static inline Ref<QGameObj> instance;
  static inline std::atomic<bool> ApplicationRunning{true};

  static QEvent<>& OnGameStop();
  static QEvent<>& OnGameContinue();
  static QEvent<>& OnUpdate();

  // Services by registration order; the SDK registers its own (main-thread queue, data pool).
  static void AddPioneer(std::shared_ptr<IPioneerService> service);
  static void AddTerminal(std::shared_ptr<ITerminalService> service);
  static void RegisterDefaultServices();

  // The host, made once (a second call returns the first).
  static QGameObj* Create();

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // A stop is reported once until the next continue (a pause followed by a focus loss is one stop).
  void CheckGameStop();
  void CheckGameContinue();
  bool IsStopped() const { return stopped_; }

  static void Reset();  // handlers and services cleared (tests)

 private:
  bool stopped_ = false;
};

}  // namespace sw
