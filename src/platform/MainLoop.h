#pragma once
// Internal to the platform layer: what differs between the desktop and the browser around
// Application's loop (ApplicationDesktop.cpp, ApplicationWeb.cpp).
#include <functional>

namespace sw::platform_detail {

// Calls frame(dt) until it returns false, then `end`; returns the run's status. A window's frames get
// the real time since the previous one (paced to Application::targetFrameRate()), headless runs the
// fixed step of their --fps. In the browser the page drives the frames: this returns to it at once
// and never comes back here, so nothing may live on the caller's stack across the call.
int RunMainLoop(std::function<bool(float dt)> frame, std::function<void()> end);

// Whether the window should ask for an accelerated renderer.
bool HasGpu();

// Whether the files of on-demand sound clips are made ahead on worker threads as soon as the clips
// are declared, rather than when they first sound: in the browser the main thread must not stall
// for a render (a clip played before its file is made starts once it is, if it is music).
bool MakeSoundsAhead();
// The desktop's answer from now on (tests of the browser's way; off by default).
void MakeSoundsAheadForTests(bool on);

}  // namespace sw::platform_detail
