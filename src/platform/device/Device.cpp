/*
 * Keeps the mode in one atomic integer that is -1 until first needed. Mode fills it from the
 * environment, while SetMode writes it directly, so an earlier SetMode means the environment is
 * not read.
 */
#include "platform/device/Device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace sw {
namespace {
DeviceMode ModeFromEnvironment() {
  const char* headless = std::getenv("SHELFWISE_HEADLESS");
  // An empty value or "0" counts as not set.
  if (headless && *headless && std::strcmp(headless, "0") != 0) return DeviceMode::Recording;
  const char* video = std::getenv("SDL_VIDEODRIVER");
  if (video && std::strcmp(video, "dummy") == 0) return DeviceMode::Recording;
  return DeviceMode::Desktop;
}
std::atomic<int> gMode{-1};
}  // namespace

DeviceMode Device::Mode() {
  int m = gMode.load();
  if (m < 0) {
    m = static_cast<int>(ModeFromEnvironment());
    gMode.store(m);
  }
  return static_cast<DeviceMode>(m);
}

void Device::SetMode(DeviceMode mode) { gMode.store(static_cast<int>(mode)); }

}  // namespace sw
