#include "platform/Application.h"
#include "platform/device/Device.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "platform/AppIcon.h"
#include "platform/AssetRoot.h"
#include "platform/Audio.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/MemoryUse.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Time.h"
#include "platform/device/Screen.h"

namespace sw {
namespace {
AppOptions gOptions;
SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Surface* gOffscreen = nullptr;
bool gSoftwareWindow = false;  // a window drawn by SDL's software renderer (into the window's surface)
bool gQuit = false;
bool gInit = false;
int gTargetFps = 0;        // 0: the options' fps
bool gShot = false;        // the --screenshot was written
int64_t gDrawnFrame = -1;  // Time::frameCount of the last update drawn

// Nobody sees a headless frame unless its picture is read: drawn are the frames of the last two
// seconds (at least 120 frames) before the --screenshot (Run's test below, on the same clock) and,
// with --draw-every-frame, every frame. The screenshot shows what it shows when every frame is drawn:
// a picture's first frame at a size goes through a passing copy made as its kept copy is, and what
// the renderer remembers of earlier frames (a text's size still changing) reaches back less far.
bool DrawThisFrame() {
  if (!gOptions.headless || gOptions.drawEveryFrame) return true;
  if (gOptions.screenshotPath.empty() || gShot) return false;
  const double lead = std::max(2.0, 120.0 / std::max(1, gOptions.fps));
  return Time::unscaledTime + 1e-6 >= gOptions.screenshotAfter - lead;
}

void DrawFrame() {
  RenderSystem::DrawFrame();
  gDrawnFrame = Time::frameCount;
}

bool ParseNumber(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

void SetScreenSize(int w, int h) {
  Screen::SetSize(w, h);
  DeviceScreen::SetSize(w, h);
}

void UpdateScreenSize() {
  int w = 0, h = 0;
  if (gRenderer && SDL_GetRendererOutputSize(gRenderer, &w, &h) == 0 && w > 0 && h > 0) SetScreenSize(w, h);
}

// Window coordinates (origin top-left, window units, which may differ from renderer pixels on high
// density screens) to window pixels from the bottom-left.
Vector2 ToWindow(float x, float y) {
  int ww = Screen::windowWidth(), wh = Screen::windowHeight();  // headless: already in pixels
  if (gWindow) SDL_GetWindowSize(gWindow, &ww, &wh);
  float kx = Screen::windowWidth() / float(std::max(1, ww)),
        ky = Screen::windowHeight() / float(std::max(1, wh));
  return {x * kx, Screen::windowHeight() - y * ky};
}

// A press outside the play area (on the bars) starts nothing; moves and releases are still passed on,
// outside points mapped the same way, so that a drag that leaves the play area ends normally.
void Pointer(int id, Uint32 type, Vector2 window) {
  Rect area = Screen::playArea();
  Vector2 play{window.x - area.x, window.y - area.y};
  if (type == SDL_MOUSEBUTTONDOWN || type == SDL_FINGERDOWN) {
    if (Screen::WindowToPlay(window)) Input::PointerDown(id, play);
  } else if (type == SDL_MOUSEBUTTONUP || type == SDL_FINGERUP) {
    Input::PointerUp(id, play);
  } else {
    Input::PointerMove(id, play);
  }
}

void PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        gQuit = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        Engine::SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        Engine::SendApplicationPause(false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreenSize();
            break;
          // A minimised window is a game sent to the background; focus follows the window's own.
          case SDL_WINDOWEVENT_MINIMIZED:
            Engine::SendApplicationPause(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            Engine::SendApplicationPause(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Engine::SendApplicationFocus(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Engine::SendApplicationFocus(true);
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          Pointer(0, e.type, ToWindow(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) Pointer(0, e.type, ToWindow(e.motion.x, e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Fingers come in 0..1 of the window; ids are kept apart from the mouse's 0.
        Vector2 p{e.tfinger.x * Screen::windowWidth(), (1 - e.tfinger.y) * Screen::windowHeight()};
        Pointer(static_cast<int>(e.tfinger.fingerId % 100000) + 1, e.type, p);
        break;
      }
      case SDL_KEYDOWN:
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) FrameStats::ToggleOverlay();
        if (!e.key.repeat) Input::KeyDown(e.key.keysym.sym);
        break;
      case SDL_KEYUP:
        Input::KeyUp(e.key.keysym.sym);
        break;
    }
  }
}
}  // namespace

std::string AppOptions::Parse(int argc, char** argv, AppOptions& o, std::vector<std::string>& rest) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) return {};
      return argv[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--draw-every-frame") {
      o.drawEveryFrame = true;
    } else if (a == "--verbose") {
      Debug::SetVerbose(true);
    } else if (a == "--assets") {
      std::string v = value("--assets");
      if (v.empty()) return "--assets needs a folder";
      AssetRoot::SetOverride(v);
    } else if (a == "--fps" || a == "--after" || a == "--quit-after") {
      std::string v = value(a.c_str());
      float f = 0;
      if (!ParseNumber(v, f) || f < 0 || (a == "--fps" && (f < 1 || f > 1000)))
        return a + " needs a number" + (a == "--fps" ? " from 1 to 1000" : " of seconds");
      if (a == "--fps")
        o.fps = static_cast<int>(f);
      else if (a == "--after")
        o.screenshotAfter = f;
      else
        o.quitAfter = f;
    } else if (a == "--stats") {
      o.statsPath = value("--stats");
      if (o.statsPath.empty()) return "--stats needs a file name";
    } else if (a == "--screenshot") {
      o.screenshotPath = value("--screenshot");
      if (o.screenshotPath.empty()) return "--screenshot needs a file name";
    } else if (a == "--data") {
      std::string v = value("--data");
      if (v.empty()) return "--data needs a folder";
      DataFolder::Set(v);
    } else if (a == "--size") {
      std::string v = value("--size");
      int w = 0, h = 0;
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return "--size needs WIDTHxHEIGHT, e.g. 540x960";
      o.width = w, o.height = h;
    } else {
      rest.push_back(a);
    }
  }
  return {};
}

bool Application::Init(const AppOptions& options) {
  MemoryUse::KeepLargeBlocksApart();
  gOptions = options;
  gQuit = false;
  gShot = false;
  gDrawnFrame = -1;
  if (options.headless) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A run without a window records what it would open or share instead of handing it to the desktop.
    Device::SetMode(DeviceMode::Recording);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Debug::LogError(std::string("video could not start: ") + SDL_GetError());
    return false;
  }
  IMG_Init(IMG_INIT_PNG);
  if (options.headless) {
    gOffscreen = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    gRenderer = gOffscreen ? SDL_CreateSoftwareRenderer(gOffscreen) : nullptr;
  } else {
    gWindow =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!gWindow) {
      Debug::LogError(std::string("window could not open: ") + SDL_GetError());
      return false;
    }
    // Below this the board's columns and the booster bar no longer fit.
    SDL_SetWindowMinimumSize(gWindow, kMinWindowWidth, kMinWindowHeight);
    if (SDL_Surface* icon = AppIcon::Create(256)) {
      SDL_SetWindowIcon(gWindow, icon);
      SDL_FreeSurface(icon);
    }
    if (platform_detail::HasGpu()) {
      gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    } else {
      // Nor may SDL put the software renderer's picture on screen through OpenGL.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!gRenderer) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!gRenderer) {
    Debug::LogError(std::string("renderer could not start: ") + SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  gSoftwareWindow =
      gWindow && SDL_GetRendererInfo(gRenderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  RenderSystem::Attach(gRenderer, gSoftwareWindow ? SDL_GetWindowSurface(gWindow) : gOffscreen);
  if (!options.statsPath.empty()) FrameStats::WriteOnFinish(options.statsPath);
  // Headless runs are silent but still record what played; a machine without sound goes silent too.
  if (options.headless)
    AudioDevice::SetSilent(true);
  else
    AudioDevice::Open();
  Screen::SetPlayAspect(options.playAspect);
  SetScreenSize(options.width, options.height);
  UpdateScreenSize();
  Engine::SetDrawPhase([] {
    if (DrawThisFrame())
      DrawFrame();
    else
      RenderSystem::SkipFrame();
  });
  gInit = true;
  return true;
}

bool Application::isHeadless() { return gOptions.headless; }
void Application::SetTargetFrameRate(int fps) { gTargetFps = std::clamp(fps, 0, 1000); }
int Application::targetFrameRate() { return gTargetFps > 0 ? gTargetFps : gOptions.fps; }
const AppOptions& Application::options() { return gOptions; }
void Application::Quit() { gQuit = true; }

void Application::Frame(float dt) {
  FrameStats::BeginFrame();
  PumpEvents();
  UpdateScreenSize();  // the window's size is the renderer's, whoever set Screen's size meanwhile
  // A software renderer in a window draws into the window's surface, which a new size replaces.
  if (gWindow && gSoftwareWindow) RenderSystem::SetSoftwareTarget(SDL_GetWindowSurface(gWindow));
  Engine::Step(dt);
  if (gWindow && gRenderer) SDL_RenderPresent(gRenderer);
  FrameStats::EndFrame();
}

bool Application::Screenshot(const std::string& path) {
  if (gInit && gDrawnFrame != Time::frameCount) DrawFrame();
  return RenderSystem::SaveScreenshot(path);
}

namespace {
// The run's state lives here, not on Run's stack: a platform loop may return to the browser between
// frames, unwinding Run.
struct RunState {
  std::function<void()> perUpdate;
  std::chrono::steady_clock::time_point started;
};
RunState gRun;

// One frame of Run; false when the run is over.
bool RunFrame(float dt) {
  if (gQuit) return false;
  if (gRun.perUpdate) gRun.perUpdate();
  Application::Frame(dt);
  // Headless on the virtual clock; in a window on the real one (a window never quits by itself
  // unless asked to).
  double t = gOptions.headless
                 ? Time::unscaledTime
                 : std::chrono::duration<double>(std::chrono::steady_clock::now() - gRun.started).count();
  if (!gOptions.screenshotPath.empty() && !gShot && t + 1e-6 >= gOptions.screenshotAfter) {
    gShot = true;
    Application::Screenshot(gOptions.screenshotPath);
    if (gOptions.headless && gOptions.quitAfter < 0) gQuit = true;
  }
  if (gOptions.quitAfter >= 0 && t + 1e-6 >= gOptions.quitAfter) gQuit = true;
  if (gOptions.headless && gOptions.screenshotPath.empty() && gOptions.quitAfter < 0 && t >= 10)
    gQuit = true;  // never run for ever
  return !gQuit;
}
}  // namespace

int Application::Run(std::function<void()> perUpdate) {
  if (!gInit) return 1;
  gRun = {std::move(perUpdate), std::chrono::steady_clock::now()};
  // Components hear of the end while the objects still exist (stored progress, SDK flushes).
  return platform_detail::RunMainLoop(RunFrame, [] { Engine::SendApplicationQuit(); });
}

void Application::ShowNotice(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

void Application::Shutdown() {
  if (gInit) Engine::SendApplicationQuit();  // when Run was not used (headless driver, demos)
  FrameStats::Finish();
  Engine::Reset();
  Engine::SetDrawPhase({});
  RenderSystem::ClearCaches();
  RenderSystem::Attach(nullptr);
  AudioDevice::Close();
  if (gRenderer) SDL_DestroyRenderer(gRenderer);
  if (gOffscreen) SDL_FreeSurface(gOffscreen);
  if (gWindow) SDL_DestroyWindow(gWindow);
  gRenderer = nullptr, gOffscreen = nullptr, gWindow = nullptr;
  gSoftwareWindow = false;
  gInit = false;
  gTargetFps = 0;
  IMG_Quit();
  SDL_Quit();
}

}  // namespace sw
