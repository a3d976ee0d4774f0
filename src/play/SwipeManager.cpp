/*
 * Follows the first touch from its beginning to its end and turns the movement into one direction
 * event. Update records the start and decides whether the touch counts; End measures the distance
 * and picks the direction.
 */
#include "play/SwipeManager.h"

#include "platform/Input.h"
#include "platform/Render.h"

namespace sw {

void SwipeManager::Update() {
  if (!Interactable || Input::touchCount() == 0) return;
  Touch touch = Input::GetTouch(0);
  if (touch.phase == TouchPhase::Began) {
    began_ = touch.position;
    isTracking_ = true;
    // Raised before the start point is checked, so also for touches that are then ignored.
    SwipeBegan.Invoke();
    if (startPoint) {
      if (Camera* camera = Camera::main()) {
        Vector3 world = camera->ScreenToWorldPoint({touch.position.x, touch.position.y, 0});
        Vector3 point = startPoint->transform().position();
        if (Vector2::Distance({world.x, world.y}, {point.x, point.y}) > Radius) isTracking_ = false;
      }
    }
  } else if (touch.phase == TouchPhase::Ended) {
    End(touch.position);
  }
}

void SwipeManager::End(Vector2 screen) {
  bool tracking = isTracking_;
  isTracking_ = false;  // the next touch is considered afresh
  Vector2 moved = screen - began_;
  float length = moved.Magnitude();
  if (!tracking || length < SwipeLength || length <= 0) return;
  Vector2 d = moved / length;
  // Within 30 degrees of the vertical. A move of (80, 20) gives d of about (0.97, 0.24), a right
  // swipe; at 45 degrees both tests fail.
  bool alongY = d.x > -0.5f && d.x < 0.5f;
  bool alongX = d.y > -0.5f && d.y < 0.5f;
  if (alongY && d.y > 0)
    UpSwipe.Invoke();
  else if (alongY && d.y < 0)
    DownSwipe.Invoke();
  else if (alongX && d.x < 0)
    LeftSwipe.Invoke();
  else if (alongX && d.x > 0)
    RightSwipe.Invoke();
}

}  // namespace sw
