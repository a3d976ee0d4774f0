/*
 * Answers with the size set through SetSize while both sides are positive, otherwise with a fixed
 * recording size or SDL's current mode for display 0, which is not cached.
 */
#include "platform/device/Screen.h"

#include <SDL.h>

#include <mutex>
#include <string>

#include "platform/Log.h"
#include "platform/device/Device.h"

namespace sw {
namespace {
std::mutex gMutex;
ScreenSize gSize;
}  // namespace

ScreenSize DeviceScreen::Size() {
  {
    std::lock_guard lock(gMutex);
    if (gSize.width > 0 && gSize.height > 0) return gSize;
  }
  if (Device::IsRecording()) return {1080, 1920};
  // Video is shut down again below only if it was not already running, so an engine using it keeps
  // its subsystem.
  bool isOurs = SDL_WasInit(SDL_INIT_VIDEO) == 0;
  if (isOurs && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Debug::LogError(std::string("Screen size unknown: ") + SDL_GetError());
    return {};
  }
  SDL_DisplayMode mode{};
  ScreenSize size;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0)
    size = {mode.w, mode.h};
  else
    Debug::LogError(std::string("Screen size unknown: ") + SDL_GetError());
  if (isOurs) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return size;
}

void DeviceScreen::SetSize(int width, int height) {
  std::lock_guard lock(gMutex);
  gSize = {width, height};
}

}  // namespace sw
