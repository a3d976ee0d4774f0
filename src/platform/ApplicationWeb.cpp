// The browser side of Application: the page calls a frame at every animation frame
// (emscripten_set_main_loop), and WebGL is always there to draw with.
#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "platform/Application.h"
#include "platform/MainLoop.h"

namespace sw::platform_detail {
namespace {
std::function<bool(float)> gFrame;
std::function<void()> gEnd;
std::chrono::steady_clock::time_point gLast;

void OneFrame() {
  auto now = std::chrono::steady_clock::now();
  float dt = std::chrono::duration<float>(now - gLast).count();
  gLast = now;
  if (Application::isHeadless()) dt = 1.f / std::max(1, Application::options().fps);
  if (gFrame(dt)) return;
  emscripten_cancel_main_loop();
  auto end = std::move(gEnd);
  gFrame = nullptr;
  if (end) end();
}
}  // namespace

int RunMainLoop(std::function<bool(float dt)> frame, std::function<void()> end) {
  gFrame = std::move(frame);
  gEnd = std::move(end);
  gLast = std::chrono::steady_clock::now();
  // The browser's own frame rate (requestAnimationFrame); the stack is unwound back to the page here.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return 0;  // not reached
}

bool HasGpu() { return true; }

}  // namespace sw::platform_detail
