#pragma once
// The screen size in pixels. The engine (or the headless driver) tells it the size it runs at; until
// then the desktop form asks SDL for the main display's mode and the recording form answers a phone
// portrait size (1080 x 1920).
namespace sw {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class DeviceScreen {
 public:
  static ScreenSize Size();
  static void SetSize(int width, int height);  // 0 x 0 forgets it
};

}  // namespace sw
