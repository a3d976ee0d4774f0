/*
 * Runs the frame loop and owns the objects from Register until their memory is freed. Destruction
 * has two stages: DestroyNow and DestroyComponentNow run the last handlers, mark things dead and
 * move them to the grave lists, and Compact frees them at the end of Step. Between the two, the
 * raw pointers in gComponents and gStartQueue still point at valid memory, so loops test IsAlive
 * and skip the dead. A component passes from RegisterComponent and QueueStart through Start to
 * Update and LateUpdate.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <exception>

#include "platform/FrameStats.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Routine.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UpdateHooks.h"

namespace sw {
namespace {
std::vector<GameObject*> gObjects;    // every live object, owned here
std::vector<Component*> gComponents;  // every live component in creation order (null = gone)
std::vector<Component*> gStartQueue;
std::vector<GameObject*> gPendingObjects;
std::vector<Component*> gPendingComponents;
std::vector<std::unique_ptr<GameObject>> gGraveObjects;
std::vector<std::unique_ptr<Component>> gGraveComponents;
std::function<void()> gDraw;
bool gUpdating = false;
bool gComponentsDirty = false;
bool gAppPaused = false;
bool gAppFocused = true;
bool gAppQuitSent = false;

template <class F>
void Guarded(Component* c, const char* what, F&& f) {
  SafeCall([&] { return std::string(what) + " of '" + c->name + "'"; }, f);
}

// Tested right before a callback, since an earlier handler may have disabled, deactivated or
// destroyed the target; an object waiting for destruction fails the test too.
bool Runnable(Component* c) {
  return c && c->IsAlive() && c->enabled() && c->gameObject().activeInHierarchy() &&
         !c->gameObject().isPendingDestroy();
}
}  // namespace

// The list is copied as references first, so a handler that creates or destroys objects neither
// invalidates the walk nor reaches a destroyed component; a scene still loading is not awake yet.
void Engine::Broadcast(const char* what, const std::function<void(Component*)>& f) {
  std::vector<Ref<Component>> targets;
  targets.reserve(gComponents.size());
  for (Component* c : gComponents)
    if (c->IsAlive() && c->awoken_) targets.emplace_back(c);
  for (auto& r : targets) {
    Component* c = r.get();
    if (!c || !Runnable(c)) continue;
    Guarded(c, what, [&] { f(c); });
  }
}

void Engine::SendApplicationPause(bool paused) {
  if (paused == gAppPaused) return;
  // Set before the broadcast, so handlers that ask isApplicationPaused see the new state and a
  // nested call with the same value is dropped.
  gAppPaused = paused;
  Broadcast("OnApplicationPause", [&](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
  if (focused == gAppFocused) return;
  gAppFocused = focused;
  Broadcast("OnApplicationFocus", [&](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
  if (gAppQuitSent) return;
  gAppQuitSent = true;
  Broadcast("OnApplicationQuit", [](Component* c) { c->OnApplicationQuit(); });
}

bool Engine::isApplicationPaused() { return gAppPaused; }
bool Engine::isApplicationFocused() { return gAppFocused; }

void Engine::Register(GameObject* object) {
  object->engineIndex_ = gObjects.size();
  gObjects.push_back(object);
}

void Engine::RegisterComponent(Component* c) { gComponents.push_back(c); }

void Engine::QueueStart(Component* c) {
  // Keeps one entry per component, however often it is queued before its Start.
  if (c->queuedForStart_ || c->started_) return;
  c->queuedForStart_ = true;
  gStartQueue.push_back(c);
}

void Engine::RegisterPendingDestroy(GameObject* object) { gPendingObjects.push_back(object); }
void Engine::RegisterPendingDestroy(Component* c) { gPendingComponents.push_back(c); }

void Engine::DestroyNow(GameObject* go) {
  if (!go->IsAlive()) return;
  // Children first, so a parent's OnDestroy still finds its children gone, as scene teardown expects.
  auto children = go->transform_.children_;
  // Walks the copy taken above, because each child erases itself from this object's children_ as
  // it goes.
  for (auto* ch : children) DestroyNow(ch->owner_);
  for (auto& up : go->components_) {
    Component* c = up.get();
    if (!c->IsAlive()) continue;
    if (c->enableCalled_) {
      // Cleared before the call, so a handler that destroys this component does not get OnDisable
      // twice.
      c->enableCalled_ = false;
      Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->awoken_) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDead();
  }
  // Comes after the handlers, so routines they started on this object stop too.
  Routines::StopAllOf(go);
  go->MarkDead();
  // Detach from its parent or scene.
  if (go->transform_.parent_) {
    auto& sib = go->transform_.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &go->transform_), sib.end());
    go->transform_.parent_ = nullptr;
  } else if (go->scene_) {
    auto& roots = go->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  }
  // Out of the live list; memory goes at the end of the update.
  size_t idx = go->engineIndex_;
  // Swaps with the last entry and pops, without shifting the rest: taking A out of A, B, C puts C
  // at index 0 and sets its engineIndex_ to 0. The list is therefore not kept in creation order.
  if (idx < gObjects.size() && gObjects[idx] == go) {
    gObjects[idx] = gObjects.back();
    gObjects[idx]->engineIndex_ = idx;
    gObjects.pop_back();
  }
  gGraveObjects.emplace_back(go);
  gComponentsDirty = true;
}

void Engine::DestroyComponentNow(Component* c) {
  if (!c->IsAlive()) return;
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    Guarded(c, "OnDisable", [&] { c->OnDisable(); });
  }
  if (c->awoken_) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
  Routines::StopAll(c);
  c->MarkDead();
  auto& list = c->gameObject_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      // Moved to the grave rather than freed, as gComponents still points at it and one of its own
      // methods may be running.
      gGraveComponents.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  gComponentsDirty = true;
}

void Engine::RunPendingDestroys() {
  // Destroy calls made by OnDestroy handlers are honoured in the same pass.
  while (!gPendingObjects.empty() || !gPendingComponents.empty()) {
    // Moved out first, so that handlers adding to the global list do not disturb the loop over
    // this one.
    auto comps = std::move(gPendingComponents);
    gPendingComponents.clear();
    for (auto* c : comps) DestroyComponentNow(c);
    auto objs = std::move(gPendingObjects);
    gPendingObjects.clear();
    for (auto* o : objs)
      if (o->IsAlive()) DestroyNow(o);
  }
}

void Engine::Compact() {
  if (gComponentsDirty) {
    // The lists are purged before the graves are emptied, since IsAlive reads the components'
    // memory.
    std::erase_if(gComponents, [](Component* c) { return !c->IsAlive(); });
    std::erase_if(gStartQueue, [](Component* c) { return !c->IsAlive(); });
    gComponentsDirty = false;
  }
  gGraveComponents.clear();
  gGraveObjects.clear();
}

void Engine::Step(float realDt) {
  FrameStats::BeginFrame();
  gUpdating = true;
  Time::Advance(realDt);
  SceneManager::ProcessLoads(false);

  // Start of every component that became active since the last update, before it can get input.
  for (size_t i = 0; i < gStartQueue.size(); ++i) {
    // The loop goes by index and reads the size anew, because a Start may queue further
    // components; those get their turn in this same pass.
    Component* c = gStartQueue[i];
    if (!c->IsAlive() || c->started_) continue;
    // Left in the queue and tried again at the next Step, so Start waits until the component is
    // active.
    if (!Runnable(c)) continue;
    c->started_ = true;
    Guarded(c, "Start", [&] { c->Start(); });
  }
  std::erase_if(gStartQueue, [](Component* c) { return !c->IsAlive() || c->started_ || !c->awoken_; });
  for (auto* c : gStartQueue) c->queuedForStart_ = !c->started_;

  Input::ProcessEvents();

  // Counted once, so components added by an Update lie past n and are not reached in this pass.
  // Step removes nothing from the list before Compact, which keeps the indexes valid.
  size_t n = gComponents.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = gComponents[i];
    if (c->started_ && Runnable(c)) Guarded(c, "Update", [&] { c->Update(); });
  }
  Routines::RunDue(false);
  Tweens::Update();
  n = gComponents.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = gComponents[i];
    if (c->started_ && Runnable(c)) Guarded(c, "LateUpdate", [&] { c->LateUpdate(); });
  }
  Physics2D::Step(Time::deltaTime);
  RunPendingDestroys();
  SceneManager::ProcessLoads(true);
  // The scene change may have queued destroys of its own.
  RunPendingDestroys();
  UpdateHooks::RunEndOfUpdate();
  gUpdating = false;
  if (gDraw) gDraw();
  Routines::RunDue(true);
  Compact();
  FrameStats::EndFrame();
}

void Engine::Reset() {
  Routines::Clear();
  Tweens::Clear();
  gPendingObjects.clear();
  gPendingComponents.clear();
  // Roots first; DestroyNow takes children with them.
  while (!gObjects.empty()) {
    // Looks at the list afresh each round, since whole trees vanish at once and OnDestroy handlers
    // may add objects.
    GameObject* go = gObjects.back();
    Transform* root = go->transform().root();
    DestroyNow(&root->gameObject());
  }
  RunPendingDestroys();
  // Cleared again for whatever OnDestroy handlers started during the teardown.
  Routines::Clear();
  Tweens::Clear();
  gComponents.clear();
  gStartQueue.clear();
  gComponentsDirty = false;
  gGraveComponents.clear();
  gGraveObjects.clear();
  // Comes after the objects are gone, because DestroyNow edits the roots_ of their scene. The draw
  // callback survives a Reset.
  SceneManager::Reset();
  Physics2D::Reset();
  Input::Reset();
  Time::Reset();
  gAppPaused = false;
  gAppFocused = true;
  gAppQuitSent = false;
}

void Engine::SetDrawPhase(std::function<void()> draw) { gDraw = std::move(draw); }
size_t Engine::ObjectCount() { return gObjects.size(); }
const std::vector<GameObject*>& Engine::AllObjects() { return gObjects; }
bool Engine::isUpdating() { return gUpdating; }

}  // namespace sw
