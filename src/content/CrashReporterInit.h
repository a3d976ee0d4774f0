#pragma once
// Starts the platform services that remote configuration belongs to once the internet is reachable,
// then the remote-configuration fetch.
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class CrashReporterInit : public Component {
 public:
  bool isOn = true;
  bool isStarted = false;  // the fetch has been started

  void Start() override;

 private:
  Routine WaitForNetwork();
};

}  // namespace sw
