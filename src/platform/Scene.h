#pragma once
// Scenes and the scene manager. A scene is built in code by a registered builder. Loading replaces
// the active scene at the end of the update; background loading builds the new scene without waking
// it and holds activation until allowSceneActivation is set. Objects moved to the kept scene
// (DontDestroyOnLoad) survive every change.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Service.h"

namespace sw {

class Scene {
 public:
  explicit Scene(std::string name) : name(std::move(name)) {}
  std::string name;
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  GameObject* Find(std::string_view objectName) const;  // first root or descendant with that name

  // Engine bookkeeping.
  bool loaded_ = false;
  bool awake_ = true;  // false while a background load builds it
  std::vector<GameObject*> roots_;
};

struct AsyncOperation {
  float progress = 0;  // 0.9 when built and waiting for activation, 1 when done
  bool isDone = false;
  bool allowSceneActivation = true;  // clear it to hold the new scene back
  std::function<void()> completed;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  static void RegisterScene(const std::string& name, Builder builder);
  static bool HasScene(const std::string& name);
  // Replaces the active scene at the end of this update; an unknown name is logged and ignored.
  static void LoadScene(const std::string& name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static Scene& GetActiveScene();
  static Scene& KeptScene();  // objects that survive scene changes
  static void DontDestroyOnLoad(GameObject* object);

  // Used by the engine.
  static Scene& CreationScene();
  static void ProcessLoads(bool endOfUpdate);
  static void Reset();
};

// The single-instance pattern of long-lived controllers: the first copy becomes `instance` and is
// kept across scene changes; a later copy destroys its own object at once and returns false.
template <class T>
bool ClaimSingleInstance(T* self, Ref<T>& instance, bool keepAcrossScenes = true) {
  if (instance && instance.get() != self) {
    DestroyImmediate(&self->gameObject());
    return false;
  }
  instance = self;
  if (keepAcrossScenes) SceneManager::DontDestroyOnLoad(&self->gameObject().transform().root()->gameObject());
  return true;
}

// The same for a controller reached through Service<T>: the first copy registers itself and is kept
// across scene changes; a later copy destroys its own object at once and returns false. The
// controller unregisters in OnDestroy (Service<T>::Unregister leaves a newer copy alone).
template <class T>
bool ClaimSingleService(T* self, bool keepAcrossScenes = true) {
  if (T* current = Service<T>::Get(); current && current != self) {
    DestroyImmediate(&self->gameObject());
    return false;
  }
  Service<T>::Register(self);
  if (keepAcrossScenes) SceneManager::DontDestroyOnLoad(&self->gameObject().transform().root()->gameObject());
  return true;
}

}  // namespace sw
