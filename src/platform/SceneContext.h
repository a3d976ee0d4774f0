#pragma once
// What the components of one scene reach each other by. The scene's builder makes one context (on an
// object of the scene, so it goes with the scene), provides the scene's controllers under the types
// their users ask for, and hands the context to the components it makes; a component asks it for a
// controller instead of reading a process-wide pointer. A lower layer asks for its own interface (a
// higher layer's controller provided under it), so nothing points up by name.
//
// A controller destroyed since it was provided reads as none, as a Ref does; so does a type nobody
// provided. Process-wide services (settings, audio, localization, the SDK) stay with Service<T>.
#include <typeindex>
#include <unordered_map>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace sw {

class SceneContext : public Component {
 public:
  // Provides `target` under T (one target per type; a later one replaces it). Provide the same
  // object under each interface that is asked for.
  template <class T>
  void Provide(T* target) {
    if (!target) {
      entries_.erase(std::type_index(typeid(T)));
      return;
    }
    entries_[std::type_index(typeid(T))] = Entry{static_cast<void*>(target), Ref<Object>(target)};
  }

  // The target provided under T, or none.
  template <class T>
  T* Get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    if (it == entries_.end() || !it->second.life) return nullptr;
    return static_cast<T*>(it->second.target);
  }

  // A context that may be missing: a component built without one (a test's bare board) asks `Of`.
  template <class T>
  static T* Of(const SceneContext* context) {
    return context ? context->Get<T>() : nullptr;
  }

  // The context of a scene (on one of its root objects), or none. For what looks at a scene from
  // outside it: the headless driver, the demo, tests, and the controllers kept for the whole run that
  // serve the scene on screen. A scene's own components are handed theirs.
  static SceneContext* OfScene(const Scene& scene) {
    for (GameObject* root : scene.GetRootGameObjects())
      if (root && !root->isPendingDestroy())
        if (auto* context = root->GetComponent<SceneContext>()) return context;
    return nullptr;
  }
  static SceneContext* Active() { return OfScene(SceneManager::GetActiveScene()); }

  // The context of the scene an object is in, or none. For a component made by a loader rather than
  // by the scene's builder (the board's, placed from a level file), so it reaches the controllers of
  // its own scene, never those of the scene on screen while its own is built in the background.
  static SceneContext* OfObject(const GameObject& object) {
    return object.scene() ? OfScene(*object.scene()) : nullptr;
  }
  template <class T>
  static T* Near(const GameObject& object) {
    return Of<T>(OfObject(object));
  }
  template <class T>
  static T* Near(const Component& component) {
    return Near<T>(component.gameObject());
  }

 private:
  struct Entry {
    void* target = nullptr;
    Ref<Object> life;  // reads as none once the target is destroyed
  };
  std::unordered_map<std::type_index, Entry> entries_;
};

// An interface of a component, handed by a builder to what calls it (a panel's "open" interface to
// the controller that opens it), so the caller need not look the component up; reads as none once the
// component is destroyed.
template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  template <class C>
  InterfaceRef(C* target) : target_(target), life_(target) {}
  I* get() const { return life_ ? target_ : nullptr; }
  I* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  I* target_ = nullptr;
  Ref<Object> life_;
};

// Makes the context of a scene being built: an object named "SceneContext" at the scene's root.
inline SceneContext* MakeSceneContext() {
  return GameObject::Create("SceneContext")->AddComponent<SceneContext>();
}

}  // namespace sw
