#pragma once
// Scene objects: GameObject with its Transform and Components, and the component lifecycle.
//
// Lifecycle of a component: Awake when it is added to an active object (or when its object first
// becomes active), OnEnable/OnDisable as it becomes active and enabled or stops being so, Start once
// before its first Update, Update and LateUpdate every engine update, OnDestroy when it or its object
// is destroyed. Destroy takes effect at the end of the current update; DestroyImmediate at once.
// Either way the object reads as none through every Ref from then on.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace sw {

class GameObject;
class Component;
class Scene;
class Routine;
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

class Transform {
 public:
  GameObject& gameObject() const { return *owner_; }

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  float localRotation() const { return localRotation_; }  // degrees about z
  void SetLocalRotation(float degrees);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  Vector3 position() const;  // world
  void SetPosition(Vector3 world);
  float rotation() const;  // world degrees about z
  void SetRotation(float degrees);
  Vector3 lossyScale() const;

  const Affine2& LocalToWorld() const;  // cached, 2D part of the world matrix
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view name) const;  // direct child by name, or a "a/b/c" path
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  Transform* root();

  // Bumped on every change of this transform or an ancestor; lets caches of world data check freshness.
  uint64_t version() const { return version_; }

 private:
  friend class GameObject;
  friend class Engine;
  void MarkDirty();
  GameObject* owner_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  float localRotation_ = 0;
  Vector3 localScale_{1, 1, 1};
  mutable Affine2 world_;
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

class Component : public Object {
 public:
  ~Component() override;
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Application lifecycle, sent to every active component (see Engine::SendApplicationPause).
  virtual void OnApplicationPause(bool paused) { (void)paused; }    // minimised (true) or restored
  virtual void OnApplicationFocus(bool focused) { (void)focused; }  // the window lost or got focus
  virtual void OnApplicationQuit() {}                               // once, before the program ends

  // Pointer events on world objects with a BoxCollider2D (see Input).
  virtual void OnMouseDown() {}
  virtual void OnMouseUp() {}          // the release of a press this object got, wherever it is
  virtual void OnMouseUpAsButton() {}  // that release, when it happened over this object
  virtual void OnMouseDrag() {}        // every update while that press lasts

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Routines owned by this component: stopped when it is destroyed or its object deactivated.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool queuedForStart_ = false;
};

class GameObject : public Object {
 public:
  // Creates an object in the scene being built (the active scene unless one loads), under parent.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    return AttachComponent(std::move(c)) ? raw : nullptr;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : transform_.children())
      if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Scene* scene() const { return scene_; }
  bool isPendingDestroy() const { return pendingDestroy_; }

  int layer = 0;
  std::string tag;

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneManager;
  friend void Destroy(GameObject*);
  GameObject();
  bool AttachComponent(std::unique_ptr<Component> c);
  void PropagateActive(bool parentActive);
  void WakeComponents();  // Awake/OnEnable of components not yet woken, when active

 public:
  void WakeTree();  // engine use: wakes a scene built in the background

 private:
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* c : GetComponents<T>()) out.push_back(c);
    for (auto* ch : transform_.children()) ch->gameObject().CollectInChildren<T>(out, includeInactive);
  }

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  Scene* scene_ = nullptr;
  size_t engineIndex_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

// Destroys at the end of the current update (children go with their parent).
void Destroy(GameObject* object);
void Destroy(Component* component);
// Destroys now: OnDisable/OnDestroy run and every Ref reads none before this returns.
void DestroyImmediate(GameObject* object);
// A template for scene objects: builds a fresh copy under parent and returns its root.
using Prefab = std::function<GameObject*(Transform* parent)>;

}  // namespace sw
