#pragma once
// Device services come in two forms: the desktop form acts (opens the browser, shows notifications,
// copies to the clipboard); the recording form only records what the game asked for, for tests and
// headless runs. The form is chosen once for the process: recording when SHELFWISE_HEADLESS is set or
// SDL runs with the dummy video driver, desktop otherwise; SetMode overrides it.
namespace sw {

enum class DeviceMode { Desktop, Recording };

class Device {
 public:
  static DeviceMode Mode();
  static void SetMode(DeviceMode mode);
  static bool IsRecording() { return Mode() == DeviceMode::Recording; }
};

}  // namespace sw
