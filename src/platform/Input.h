#pragma once
// Pointer and key input. The window (or the headless driver) feeds events; the engine processes
// them at the start of each update.
//
// Screen positions are in pixels with the origin at the bottom-left. The mouse is one finger; touches
// are fingers by id. The first finger down is the primary pointer: its press goes to the front-most
// target under it (screen UI first, then world BoxCollider2D targets by draw order), and its release
// goes to the object that got the press, wherever the pointer then is.
#include <functional>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static int touchCount();  // fingers down in this update
  static Touch GetTouch(int index);
  static Vector2 mousePosition();
  static bool GetMouseButtonDown(int button);  // went down in this update
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static constexpr int kKeyEscape = 27;  // SDL's key code of Esc
  static bool GetKeyDown(int key);       // SDL key codes
  static bool GetKey(int key);

  // Event feed.
  static void PointerDown(int fingerId, Vector2 screen);
  static void PointerMove(int fingerId, Vector2 screen);
  static void PointerUp(int fingerId, Vector2 screen);
  static void KeyDown(int key);
  static void KeyUp(int key);

  // What a press at this screen point would hit: a UI object or a world collider's object, or none.
  static GameObject* HitTest(Vector2 screen);
  static GameObject* pressedObject();  // the object holding the primary press

  // Engine phases.
  static void ProcessEvents();
  static void Reset();
};

}  // namespace sw
