// The desktop side of Application: a blocking loop paced by sleeping, and the graphics device check.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Application.h"
#include "platform/MainLoop.h"

namespace sw::platform_detail {

int RunMainLoop(std::function<bool(float dt)> frame, std::function<void()> end) {
  const float fixed = 1.f / std::max(1, Application::options().fps);
  const bool headless = Application::isHeadless();
  auto last = std::chrono::steady_clock::now();
  while (true) {
    float dt = fixed;
    if (!headless) {
      const float cap = 1.f / std::max(1, Application::targetFrameRate());
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
      if (dt < cap) {
        std::this_thread::sleep_for(std::chrono::duration<float>(cap - dt));
        now = std::chrono::steady_clock::now();
        dt += std::chrono::duration<float>(now - last).count();
        last = now;
      }
    }
    if (!frame(dt)) break;
  }
  if (end) end();
  return 0;
}

// Without a graphics device the "accelerated" renderer would be OpenGL drawn on the CPU by Mesa
// (llvmpipe): slower than SDL's software renderer, whose pictures RenderSystem keeps at their
// on-screen size, and some 60 MB larger (its code generator alone). A renderer the player names in
// SDL_RENDER_DRIVER is used as asked (the software one presents without OpenGL too).
bool HasGpu() {
  if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked)
    return std::string_view(asked) != "software";
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/dev/dri", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;
}

// A desktop makes a sound's file when it first sounds (and keeps it for later runs).
std::atomic<bool> gMakeSoundsAhead{false};
bool MakeSoundsAhead() { return gMakeSoundsAhead; }
void MakeSoundsAheadForTests(bool on) { gMakeSoundsAhead = on; }

}  // namespace sw::platform_detail
