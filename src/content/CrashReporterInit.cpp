#include "content/CrashReporterInit.h"

#include "content/RemoteConfigManager.h"
#include "platform/Log.h"
#include "platform/device/Connectivity.h"
#include "platform/remote/RemoteConfigClient.h"

namespace sw {

void CrashReporterInit::Start() { StartCoroutine(WaitForNetwork()); }

Routine CrashReporterInit::WaitForNetwork() {
  while (!Connectivity::IsReachable()) co_await NextFrame{};
  if (!isOn) co_return;
  auto* remote = RemoteConfigManager::instance.get();
  if (!remote) {
    Debug::LogError("CrashReporterInit: no remote configuration manager to start");
    co_return;
  }
  if (remote->isTesting()) {
    isStarted = true;
    remote->GetAllRemoteData();
    co_return;
  }
  // The dependency check of the service family: the remote-configuration service needs its address.
  if (RemoteConfigClient::Address().empty()) {
    // A deployment without remote configuration: the boot goes on and its time-out starts the game.
    Debug::LogWarning("Could not resolve all platform service dependencies: MissingConfiguration");
    co_return;
  }
  Debug::LogVerbose("Platform services initialized successfully.");
  isStarted = true;
  remote->GetAllRemoteData();
}

}  // namespace sw
