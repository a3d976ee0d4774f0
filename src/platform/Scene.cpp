/*
 * Holds the scenes and carries out loads, with at most one load pending. Asking for a load only
 * records it; ProcessLoads does the work in later calls. A plain load activates an empty scene and
 * then builds it in place, while an async load builds a staged scene first and wakes it on
 * activation. While a builder runs, CreationScene gives the scene being built, otherwise the
 * active one.
 */
#include "platform/Scene.h"

#include <map>

#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"

namespace sw {
namespace {
// The map is made on first use, so scenes can be registered even while other globals are still
// being initialised.
std::map<std::string, SceneManager::Builder>& Builders() {
  static std::map<std::string, SceneManager::Builder> b;
  return b;
}
std::unique_ptr<Scene> gActive;
// Activate destroys only the roots of gActive, so objects moved here outlive a scene change.
std::unique_ptr<Scene> gKept;
std::unique_ptr<Scene> gStaged;
Scene* gCreation = nullptr;

struct PendingLoad {
  std::string name;
  std::shared_ptr<AsyncOperation> op;  // null for a plain load
  bool built = false;
};
std::unique_ptr<PendingLoad> gPending;

Scene& Active() {
  if (!gActive) {
    gActive = std::make_unique<Scene>("Untitled");
    gActive->loaded_ = true;
  }
  return *gActive;
}

// An exception derived from std::exception is logged and ends the build, but the scene stays with
// whatever was made before it.
void Build(Scene& scene, const std::string& name) {
  Scene* before = gCreation;
  gCreation = &scene;
  try {
    Builders()[name](scene);
  } catch (const std::exception& e) {
    Debug::LogError("scene '" + name + "' failed to build: " + e.what());
  }
  gCreation = before;
}

void Activate(std::unique_ptr<Scene> next) {
  if (gActive) {
    // Loops over a copy, so changes to roots_ during destruction cannot upset the iteration.
    auto roots = gActive->roots_;
    for (auto* r : roots) DestroyImmediate(r);
  }
  gActive = std::move(next);
  if (!gActive->awake_) {
    // Set before the objects wake, so code run by WakeTree already finds the scene awake and
    // active.
    gActive->awake_ = true;
    auto roots = gActive->roots_;
    for (auto* r : roots) r->WakeTree();
  }
  gActive->loaded_ = true;
  FrameStats::Note("scene activated");
}
}  // namespace

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto* r : roots_)
    if (r->IsAlive()) out.push_back(r);
  return out;
}

// Searches depth-first, a parent before its children and roots in order, and returns the first
// match. Inactive objects are found too.
GameObject* Scene::Find(std::string_view objectName) const {
  std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
    if (g->name == objectName) return g;
    for (auto* c : g->transform().children())
      if (auto* f = walk(&c->gameObject())) return f;
    return nullptr;
  };
  for (auto* r : roots_)
    if (auto* f = walk(r)) return f;
  return nullptr;
}

// A load asked for while another was staged replaces it: the staged objects go first.
static void DropStaged() {
  if (!gStaged) return;
  auto roots = gStaged->roots_;
  for (auto* r : roots) DestroyImmediate(r);
  gStaged.reset();
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
  Builders()[name] = std::move(builder);
}
bool SceneManager::HasScene(const std::string& name) { return Builders().count(name) > 0; }

void SceneManager::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Debug::LogError("LoadScene: no scene named '" + name + "'");
    return;
  }
  DropStaged();
  gPending = std::make_unique<PendingLoad>(PendingLoad{name, nullptr, false});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  if (!HasScene(name)) {
    Debug::LogError("LoadSceneAsync: no scene named '" + name + "'");
    return op;  // never completes, as nothing loads
  }
  DropStaged();
  gPending = std::make_unique<PendingLoad>(PendingLoad{name, op, false});
  return op;
}

Scene& SceneManager::GetActiveScene() { return Active(); }

Scene& SceneManager::KeptScene() {
  if (!gKept) {
    gKept = std::make_unique<Scene>("DontDestroyOnLoad");
    gKept->loaded_ = true;
  }
  return *gKept;
}

Scene& SceneManager::CreationScene() { return gCreation ? *gCreation : Active(); }

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  if (!object || !object->IsAlive()) return;
  if (object->transform().parent()) {
    Debug::LogWarning("DontDestroyOnLoad only works on root objects: '" + object->name + "'");
    return;
  }
  Scene& kept = KeptScene();
  // Stops a second call from listing the object twice among the kept roots.
  if (object->scene_ == &kept) return;
  // Leaving the old root list is what saves the object when Activate destroys that scene's roots.
  if (object->scene_) std::erase(object->scene_->roots_, object);
  kept.roots_.push_back(object);
  std::function<void(GameObject*)> set = [&](GameObject* g) {
    g->scene_ = &kept;
    for (auto* c : g->transform().children()) set(&c->gameObject());
  };
  set(object);
}

void SceneManager::ProcessLoads(bool endOfUpdate) {
  if (!gPending) return;
  if (!gPending->op) {
    if (!endOfUpdate) return;
    // Taken out of gPending first, so a load requested while this one activates or builds is
    // recorded as a new request and not lost.
    auto pending = std::move(gPending);
    auto scene = std::make_unique<Scene>(pending->name);
    Scene* raw = scene.get();
    Activate(std::move(scene));
    Build(*raw, pending->name);
    return;
  }
  if (!gPending->built) {
    gStaged = std::make_unique<Scene>(gPending->name);
    // Makes Activate wake the whole tree later; until then the staged objects wait.
    gStaged->awake_ = false;
    Build(*gStaged, gPending->name);
    gPending->built = true;
    gPending->op->progress = 0.9f;
    return;
  }
  if (endOfUpdate && gPending->op->allowSceneActivation) {
    auto pending = std::move(gPending);
    Activate(std::move(gStaged));
    // The operation is marked finished before the callback runs, so the callback sees it as done.
    pending->op->progress = 1;
    pending->op->isDone = true;
    if (pending->op->completed) pending->op->completed();
  }
}

void SceneManager::Reset() {
  gPending.reset();
  DropStaged();
  gActive.reset();
  gKept.reset();
  gCreation = nullptr;
}

}  // namespace sw
