#pragma once
// The engine loop. One update, in order:
//   time, background scene loading, Start of new components, input events, Update of every active
//   component, routines and delayed actions that are due, tweens, LateUpdate, physics, destruction
//   and scene changes, end-of-update hooks (settings commit), drawing, end-of-frame routines.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

class Engine {
 public:
  // Runs one whole update with realDt seconds of real time passed.
  static void Step(float realDt);
  // Destroys every object, routine and tween and resets time; for tests and shutdown.
  static void Reset();
  // Drawing phase (the application sets it; headless tests may leave it empty).
  static void SetDrawPhase(std::function<void()> draw);
  static size_t ObjectCount();
  static const std::vector<GameObject*>& AllObjects();
  static bool isUpdating();

  // Application lifecycle: the window loop calls these when the window is minimised or restored,
  // loses or gets focus, and once at quit; headless runs call them from the driver or tests. Each is
  // delivered to every active, enabled, awoken component; a repeat of the current state is dropped,
  // so a restore without a minimise sends nothing, and quit is sent at most once per run.
  static void SendApplicationPause(bool paused);
  static void SendApplicationFocus(bool focused);
  static void SendApplicationQuit();
  static bool isApplicationPaused();
  static bool isApplicationFocused();

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  friend void DestroyImmediate(GameObject*);
  static void Register(GameObject* object);
  static void RegisterComponent(Component* c);
  static void QueueStart(Component* c);
  static void DestroyNow(GameObject* object);
  static void RegisterPendingDestroy(GameObject* object);
  static void RegisterPendingDestroy(Component* c);
  static void DestroyComponentNow(Component* c);
  static void RunPendingDestroys();
  static void Compact();
  static void Broadcast(const char* what, const std::function<void(Component*)>& f);
};

}  // namespace sw
