/*
 * Queues pointer and key events and turns them into per-update input state and calls on scene
 * objects. The feed methods append to gQueue; ProcessEvents first retires what belonged to the
 * previous update, then replays the queue in order, changing the state that the getters read. The
 * first finger down drives PrimaryDown and PrimaryUp, which share the pressed object through
 * gPressed. Handlers run in the middle of the replay, so they see the state as of the event being
 * handled.
 */
#include "platform/Input.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <set>

#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

namespace sw {

// The UI layer answers which UI object a press hits; see RenderSystem.
GameObject* UiHitTest(Vector2 screen);

namespace {
enum class EventKind { Down, Move, Up, KeyDown, KeyUp };
struct Event {
  EventKind kind;
  int id;
  Vector2 pos;
};
std::deque<Event> gQueue;
std::map<int, Touch> gFingers;  // fingers down, by id
// Finger ids in the order they went down, which is the order GetTouch indexes; the map alone would
// sort them by id.
std::vector<int> gFingerOrder;
std::set<int> gKeys, gKeysDown;
bool gMouseDown = false, gMouseWentDown = false, gMouseWentUp = false;
Vector2 gMouse;
// Finger that drives the mouse, negative for none, so finger ids must be zero or more.
int gPrimary = -1;
Ref<GameObject> gPressed;
bool gPressedIsUi = false;

template <class F>
void Each(GameObject* go, F&& f) {
  if (!go) return;
  auto comps = go->GetComponents<Component>();
  for (auto* c : comps) {
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    try {
      f(c);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("input handler of '") + go->name + "' threw: " + e.what());
    }
  }
}

// Compares layer, then order, then creation index: layer 1 order 0 beats layer 0 order 5. A
// collider without a Renderer gets -1000000 for both, which puts it behind normally sorted ones.
GameObject* WorldHit(Vector2 screen) {
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  Vector3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  BoxCollider2D* best = nullptr;
  int bestLayer = 0, bestOrder = 0;
  uint64_t bestIndex = 0;
  for (auto* c : BoxCollider2D::All()) {
    if (!c->isActiveAndEnabled()) continue;
    if (!c->OverlapPoint(w.xy())) continue;
    auto* r = c->gameObject().GetComponent<Renderer>();
    int layer = r ? r->sortingLayer : -1000000;
    int order = r ? r->sortingOrder : -1000000;
    uint64_t index = r ? r->creationIndex() : c->InstanceId();
    if (!best || std::tie(layer, order, index) > std::tie(bestLayer, bestOrder, bestIndex)) {
      best = c;
      bestLayer = layer;
      bestOrder = order;
      bestIndex = index;
    }
  }
  return best ? &best->gameObject() : nullptr;
}

// Climbs the parents, so a press on a child of a button counts for the button.
Button* ButtonOf(GameObject* go) {
  for (GameObject* g = go; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
    if (auto* b = g->GetComponent<Button>()) return b;
  return nullptr;
}

// A UI hit ends the search even when it has no button, so UI covers the world behind it. gPressed
// is set before the handlers run, so pressedObject() already answers inside them.
void PrimaryDown(Vector2 pos) {
  GameObject* ui = UiHitTest(pos);
  if (ui) {
    gPressed = ui;
    gPressedIsUi = true;
    if (Button* b = ButtonOf(ui)) {
      // Holds the button's own object instead of the child hit, because PrimaryUp looks for the
      // Button on the target itself.
      gPressed = &b->gameObject();
      b->PointerDown();
    }
    return;
  }
  GameObject* world = WorldHit(pos);
  gPressed = world;
  gPressedIsUi = false;
  Each(world, [](Component* c) { c->OnMouseDown(); });
}

void PrimaryUp(Vector2 pos) {
  GameObject* target = gPressed.get();
  gPressed.reset();
  if (!target) return;
  if (gPressedIsUi) {
    if (Button* b = target->GetComponent<Button>()) {
      GameObject* over = UiHitTest(pos);
      b->PointerUp(over && ButtonOf(over) == b);
    }
    return;
  }
  // Worked out before OnMouseUp, whose handlers may move or destroy the target; hence also the
  // IsAlive check before the click call.
  bool over = WorldHit(pos) == target;
  Each(target, [](Component* c) { c->OnMouseUp(); });
  if (over && target->IsAlive()) Each(target, [](Component* c) { c->OnMouseUpAsButton(); });
}
}  // namespace

int Input::touchCount() { return static_cast<int>(gFingers.size()); }
Touch Input::GetTouch(int index) {
  if (index < 0 || index >= static_cast<int>(gFingerOrder.size())) return {};
  return gFingers[gFingerOrder[index]];
}
Vector2 Input::mousePosition() { return gMouse; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && gMouseWentDown; }
bool Input::GetMouseButton(int b) { return b == 0 && gMouseDown; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && gMouseWentUp; }
bool Input::GetKeyDown(int key) { return gKeysDown.count(key) > 0; }
bool Input::GetKey(int key) { return gKeys.count(key) > 0; }

void Input::PointerDown(int id, Vector2 p) { gQueue.push_back({EventKind::Down, id, p}); }
void Input::PointerMove(int id, Vector2 p) { gQueue.push_back({EventKind::Move, id, p}); }
void Input::PointerUp(int id, Vector2 p) { gQueue.push_back({EventKind::Up, id, p}); }
void Input::KeyDown(int key) { gQueue.push_back({EventKind::KeyDown, key, {}}); }
void Input::KeyUp(int key) { gQueue.push_back({EventKind::KeyUp, key, {}}); }

GameObject* Input::HitTest(Vector2 screen) {
  if (GameObject* ui = UiHitTest(screen)) return ui;
  return WorldHit(screen);
}
GameObject* Input::pressedObject() { return gPressed.get(); }

void Input::ProcessEvents() {
  // Down and up edges last one update; gMouseDown and gKeys carry over.
  gMouseWentDown = gMouseWentUp = false;
  gKeysDown.clear();
  // Fingers that ended last update are gone now; the others are stationary until they move.
  for (auto it = gFingers.begin(); it != gFingers.end();) {
    if (it->second.phase == TouchPhase::Ended) {
      std::erase(gFingerOrder, it->first);
      it = gFingers.erase(it);
    } else {
      it->second.phase = TouchPhase::Stationary;
      ++it;
    }
  }
  while (!gQueue.empty()) {
    // Copied and removed before dispatch, so a handler may feed more input, which this same loop
    // then handles.
    Event e = gQueue.front();
    gQueue.pop_front();
    switch (e.kind) {
      case EventKind::Down:
        if (gFingers.count(e.id) && gFingers[e.id].phase != TouchPhase::Ended) break;
        gFingers[e.id] = Touch{e.id, e.pos, TouchPhase::Began};
        gFingerOrder.push_back(e.id);
        if (gPrimary < 0) {
          gPrimary = e.id;
          gMouse = e.pos;
          gMouseDown = gMouseWentDown = true;
          PrimaryDown(e.pos);
        }
        break;
      case EventKind::Move:
        if (gFingers.count(e.id)) {
          gFingers[e.id].position = e.pos;
          gFingers[e.id].phase = TouchPhase::Moved;
        }
        // With no primary finger, a move from any id steers the mouse, as when hovering.
        if (e.id == gPrimary || gPrimary < 0) gMouse = e.pos;
        break;
      case EventKind::Up:
        if (gFingers.count(e.id)) {
          gFingers[e.id].position = e.pos;
          gFingers[e.id].phase = TouchPhase::Ended;
        }
        if (e.id == gPrimary) {
          gMouse = e.pos;
          gMouseDown = false;
          gMouseWentUp = true;
          // Fingers still down are not promoted; the next new finger becomes primary.
          gPrimary = -1;
          PrimaryUp(e.pos);
        }
        break;
      case EventKind::KeyDown:
        gKeys.insert(e.id);
        gKeysDown.insert(e.id);
        break;
      case EventKind::KeyUp:
        // gKeysDown keeps the key, so a tap within one batch still shows in GetKeyDown.
        gKeys.erase(e.id);
        break;
    }
  }
  // Runs after the queue is drained: one drag call per update however many moves came in, the
  // update of the press included.
  if (gPressed && !gPressedIsUi && gMouseDown) Each(gPressed.get(), [](Component* c) { c->OnMouseDrag(); });
}

// Calls no handlers, so a press in progress ends without OnMouseUp.
void Input::Reset() {
  gQueue.clear();
  gFingers.clear();
  gFingerOrder.clear();
  gKeys.clear();
  gKeysDown.clear();
  gMouseDown = gMouseWentDown = gMouseWentUp = false;
  gPrimary = -1;
  gPressed.reset();
}

}  // namespace sw
