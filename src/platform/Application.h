#pragma once
// The program's loop around the engine: a window with a renderer, or headless (SDL's dummy video
// driver, a software renderer drawing into an offscreen surface, a virtual clock stepping fixed
// updates as fast as it can). Both feed input, step the engine, draw and present.
#include <functional>
#include <string>
#include <vector>

namespace sw {

// The smallest window the game's layout is made for (points).
constexpr int kMinWindowWidth = 360, kMinWindowHeight = 640;

struct AppOptions {
  bool headless = false;
  int fps = 60;  // headless: updates per virtual second; window: frame cap
  int width = 540, height = 960;
  std::string title = "Shelfwise";
  // Shape of the play area inside the window (width / height; 0 fills the window). The game is laid
  // out for a tall phone screen and keeps that shape in any window, with bars around it.
  float playAspect = 9.f / 16;
  std::string screenshotPath;  // written after screenshotAfter seconds (virtual headless, real in a window)
  float screenshotAfter = 0;
  float quitAfter = -1;   // seconds; headless default: right after the screenshot
  std::string statsPath;  // --stats: the frame statistics are written there at the end (FrameStats.h)
  // Headless runs draw a frame only when its picture is read (a screenshot); this draws every one,
  // for measuring what drawing costs. A window always draws every frame.
  bool drawEveryFrame = false;
  // Reads the engine options from the command line (also --data DIR, --assets DIR and --verbose, which
  // take effect at once); the rest go to `rest` in order.
  // A malformed value is an error text (empty when fine).
  static std::string Parse(int argc, char** argv, AppOptions& out, std::vector<std::string>& rest);
};

class Application {
 public:
  // Opens SDL, the window or offscreen surface, the renderer and audio; false with a logged error.
  static bool Init(const AppOptions& options);
  // Runs until Quit() or the window closes; perUpdate runs before each engine update.
  static int Run(std::function<void()> perUpdate = {});
  static void Quit();
  static void Shutdown();
  static bool isHeadless();
  // The window's frame cap (frames per second); headless runs keep their virtual step.
  static void SetTargetFrameRate(int fps);
  static int targetFrameRate();
  static const AppOptions& options();
  // One update of dt seconds, drawn when a window or a picture read needs it (headless driver and
  // tests).
  static void Frame(float dt);
  // A PNG of the screen as it stands; a headless run that skipped drawing the last update draws it now.
  static bool Screenshot(const std::string& path);
  // A message box with an OK button, for a player who started the game without a terminal (shown only
  // for windowed runs; nothing appears where no display can be opened). Works before Init.
  static void ShowNotice(const std::string& title, const std::string& text);
};

}  // namespace sw
