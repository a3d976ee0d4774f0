/*
 * Sets the main camera's size once at start from the screen's proportions. DetectScreenShape has
 * to run earlier, as Start picks the width by the flag it stores.
 */
#include "play/ScreenZoom.h"

#include "board/Global.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace sw {

bool ScreenZoom::IsNarrowScreen(int width, int height) {
  // 1080 x 1920 gives 0.5625, narrow; 1536 x 2048 gives 0.75, wide.
  return height > 0 && static_cast<float>(width) / static_cast<float>(height) < 0.6f;
}

void ScreenZoom::DetectScreenShape() { Global::isIPhone = IsNarrowScreen(Screen::width(), Screen::height()); }

float ScreenZoom::HalfHeightFor(float worldWidth, int width, int height) {
  // Width 6 on 1080 x 1920 gives about 5.33. The width must not be 0.
  return worldWidth * static_cast<float>(height) / static_cast<float>(width) * 0.5f;
}

void ScreenZoom::Start() {
  Camera* camera = Camera::main();
  if (!camera || Screen::width() <= 0 || Screen::height() <= 0) {
    Debug::LogError("ScreenZoom: no main camera or no screen size; the framing is left as it is");
    return;
  }
  camera->orthographicSize =
      HalfHeightFor(Global::isIPhone ? keepWidth : keepWidth_iPad, Screen::width(), Screen::height());
}

}  // namespace sw
