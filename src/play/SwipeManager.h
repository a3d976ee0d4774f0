#pragma once
// Swipes of the first finger: a touch that moves at least SwipeLength pixels raises the event of
// its main direction (a diagonal raises none). With a start point set, only touches that begin
// within Radius world units of it count.
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "play/GameEvent.h"

namespace sw {

class SwipeManager : public Component {
 public:
  bool Interactable = true;
  float SwipeLength = 50;      // screen pixels
  float Radius = 0.5f;         // world units around the start point
  Ref<GameObject> startPoint;  // optional
  GameEvent SwipeBegan, LeftSwipe, RightSwipe, UpSwipe, DownSwipe;

  void Update() override;

 private:
  void End(Vector2 screen);
  Vector2 began_;
  bool isTracking_ = false;  // a touch began and was not ignored
};

}  // namespace sw
