#pragma once
// Camera framing: the gameplay camera always shows the same world width, so the board fits any
// screen; narrow phones and wider tablets get their own width.
#include "platform/GameObject.h"

namespace sw {

class ScreenZoom : public Component {
 public:
  float keepWidth = 6;       // scene template: world width shown on a narrow screen
  float keepWidth_iPad = 8;  // scene template: world width shown on a wider screen

  void Start() override;  // sets the main camera's half-height

  // True for a tall, narrow screen: width / height below 0.6.
  static bool IsNarrowScreen(int width, int height);
  // Sets Global.isIPhone from the current screen (at program start).
  static void DetectScreenShape();
  // Half-height that shows worldWidth on a width x height screen.
  static float HalfHeightFor(float worldWidth, int width, int height);
};

}  // namespace sw
