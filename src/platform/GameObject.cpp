/*
 * Keeps the transform tree and the component lifecycle consistent while handlers change both.
 * Transform setters mark a whole subtree dirty, and world matrices are rebuilt when next read.
 * Activation flows down from a parent through PropagateActive, which wakes or disables components
 * and leaves Start to the engine's queue. The flags awoken_, enableCalled_ and started_ record
 * which handlers have run, and they are set before the handler so that nested calls don't repeat
 * it. Objects are owned by the engine, while parents and scenes hold plain pointers.
 */
#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sw {

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
  ++version_;
  if (dirty_) {
    // Descendants may still be clean if they were read since; walk them anyway.
  }
  dirty_ = true;
  // The walk goes on even below a transform that was already dirty, so each descendant's version()
  // changes too.
  for (auto* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkDirty();
}

const Affine2& Transform::LocalToWorld() const {
  // The parent's matrix is brought up to date by the same call, so a read cleans the chain of
  // ancestors it needs and leaves siblings dirty.
  if (dirty_) {
    Affine2 local = Affine2::TRS(localPosition_.xy(), localRotation_, {localScale_.x, localScale_.y});
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vector3 Transform::position() const {
  const Affine2& m = LocalToWorld();
  // The matrix covers x and y only, so z is a plain sum up the chain, unaffected by scale: local 1
  // under a parent at 2 gives 3.
  float z = localPosition_.z;
  for (Transform* p = parent_; p; p = p->parent_) z += p->localPosition_.z;
  return {m.tx, m.ty, z};
}

void Transform::SetPosition(Vector3 world) {
  if (!parent_) {
    SetLocalPosition(world);
    return;
  }
  // The parent's inverse turns the world point into the parent's space. For z the parent's total
  // is subtracted: world 5 under a parent at 2 gives local 3.
  Vector2 local = parent_->LocalToWorld().Inverse().Apply(world.xy());
  float z = world.z - parent_->position().z;
  SetLocalPosition({local.x, local.y, z});
}

float Transform::rotation() const {
  float r = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) r += p->localRotation_;
  return r;
}
void Transform::SetRotation(float degrees) {
  SetLocalRotation(parent_ ? degrees - parent_->rotation() : degrees);
}

// Multiplies the scales axis by axis and ignores rotation, so a local x of 2 under a parent's 3
// gives 6.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_)
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector2 p = LocalToWorld().Apply(local.xy());
  return {p.x, p.y, position().z + local.z};
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector2 p = LocalToWorld().Inverse().Apply(world.xy());
  return {p.x, p.y, world.z - position().z};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Climbs from the new parent to its root. Meeting this transform there would mean a loop, and
  // the walks over parents and children would never end.
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) {
      Debug::LogError("SetParent: '" + owner_->name + "' cannot become a child of its own descendant");
      return;
    }
  // World values are read before the links change, because they are computed through the old
  // parent.
  Vector3 wp = position();
  float wr = rotation();
  Vector3 ws = lossyScale();
  GameObject* go = owner_;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (go->scene_) {
    auto& roots = go->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  }
  parent_ = newParent;
  // Without a new parent the object stays in its current scene and becomes one of its roots.
  Scene* newScene = newParent ? newParent->owner_->scene_ : go->scene_;
  if (newParent) {
    newParent->children_.push_back(this);
  } else if (newScene) {
    newScene->roots_.push_back(go);
  }
  // Children follow their parent's scene.
  std::function<void(GameObject*)> setScene = [&](GameObject* g) {
    g->scene_ = newScene;
    for (auto* c : g->transform_.children_) setScene(c->owner_);
  };
  setScene(go);
  if (worldPositionStays) {
    if (newParent) {
      Vector3 ps = newParent->lossyScale();
      // Divides out the new parent's scale: world 6 under a parent of 3 gives local 2. An axis
      // where the parent's scale is 0 gets 0, which avoids a division by zero.
      localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0};
      localRotation_ = wr - newParent->rotation();
    } else {
      localScale_ = ws;
      localRotation_ = wr;
    }
    MarkDirty();
    SetPosition(wp);
  } else {
    MarkDirty();
  }
  // Done last, because it can run OnEnable or OnDisable, and those should see the finished
  // hierarchy.
  go->PropagateActive(newParent ? newParent->owner_->activeInHierarchy_ : true);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("GetChild: index " + std::to_string(index) + " out of range on '" + owner_->name + "'");
    return nullptr;
  }
  return children_[index];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty() && at) {
    // Takes one name per round: "a/b/c" looks for "a" here, then "b" under it, then "c". Among
    // children with the same name the first live one wins, and a missing step ends the search with
    // null.
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : at->children_)
      if (c->owner_->IsAlive() && c->owner_->name == part) {
        next = c;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves the starting transform, and that is reported as not found.
  return const_cast<Transform*>(at == this ? nullptr : at);
}

int Transform::GetSiblingIndex() const {
  const auto* list = parent_ ? &parent_->children_ : nullptr;
  if (list) {
    auto it = std::find(list->begin(), list->end(), this);
    return static_cast<int>(it - list->begin());
  }
  if (owner_->scene_) {
    auto& roots = owner_->scene_->roots_;
    auto it = std::find(roots.begin(), roots.end(), owner_);
    return static_cast<int>(it - roots.begin());
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto move = [&](auto& list, auto item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    // Clamped after the item is taken out, so the index counts the remaining siblings. Moving A to
    // 2 in A, B, C leaves B, C and then gives B, C, A. SetAsLastSibling relies on this with its
    // very large index.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, item);
  };
  if (parent_) {
    move(parent_->children_, this);
  } else if (owner_->scene_) {
    move(owner_->scene_->roots_, owner_);
  }
  MarkDirty();
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy() && IsAlive();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The new setting is kept even when no handler may run yet; WakeComponents reads it once the
  // object becomes active.
  if (!IsAlive() || !awoken_ || !gameObject_->activeInHierarchy()) return;
  if (on && !enableCalled_) {
    enableCalled_ = true;
    OnEnable();
    if (!started_) Engine::QueueStart(this);
  } else if (!on && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

RoutineId Component::StartCoroutine(Routine routine) { return Routines::Start(this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { Routines::Stop(id); }
void Component::StopAllCoroutines() { Routines::StopAll(this); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject() { transform_.owner_ = this; }
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  auto* go = new GameObject();
  go->name = std::move(name);
  // The parent must belong to a scene, since its scene pointer is dereferenced here.
  Scene& scene = parent ? *parent->owner_->scene_ : SceneManager::CreationScene();
  go->scene_ = &scene;
  if (parent) {
    go->transform_.parent_ = parent;
    parent->children_.push_back(&go->transform_);
    go->activeInHierarchy_ = parent->owner_->activeInHierarchy_;
  } else {
    scene.roots_.push_back(go);
  }
  // From here the engine owns the object, so callers must not delete the returned pointer.
  Engine::Register(go);
  return go;
}

bool GameObject::AttachComponent(std::unique_ptr<Component> c) {
  if (!IsAlive()) {
    Debug::LogError("AddComponent on a destroyed object");
    return false;
  }
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->name = name;
  components_.push_back(std::move(c));
  Engine::RegisterComponent(raw);
  // In an inactive object or a scene that isn't awake, the component is only stored;
  // WakeComponents runs its Awake later.
  if (activeInHierarchy_ && scene_ && scene_->awake_) {
    raw->awoken_ = true;
    raw->Awake();
    // Awake may have destroyed the component. Its memory is still in the engine's grave list, so
    // the check is valid, and false makes AddComponent return null.
    if (!raw->IsAlive()) return false;
    if (raw->enabled_ && activeInHierarchy_ && !raw->enableCalled_) {
      raw->enableCalled_ = true;
      raw->OnEnable();
    }
    if (!raw->IsAlive()) return false;
    // Queued even when disabled, since Step leaves it waiting until it can run.
    Engine::QueueStart(raw);
  }
  return true;
}

void GameObject::SetActive(bool on) {
  if (!IsAlive() || activeSelf_ == on) return;
  activeSelf_ = on;
  Transform* p = transform_.parent_;
  PropagateActive(p ? p->owner_->activeInHierarchy_ : true);
}

void GameObject::PropagateActive(bool parentActive) {
  // An object is active only when its own flag and its parent's state both are. Switching a parent
  // off and on therefore brings back its children, except those switched off themselves.
  bool now = parentActive && activeSelf_;
  bool awake = scene_ && scene_->awake_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (awake) {
      if (now) {
        WakeComponents();
      } else {
        // Walked by index because OnDisable may add components, which could invalidate iterators.
        for (size_t i = 0; i < components_.size(); ++i) {
          Component* c = components_[i].get();
          if (c->IsAlive() && c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
          }
        }
        Routines::StopAllOf(this);
      }
    }
  }
  for (size_t i = 0; i < transform_.children_.size(); ++i)
    transform_.children_[i]->owner_->PropagateActive(activeInHierarchy_);
}

void GameObject::WakeComponents() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // Tested for each component, because an earlier handler may have deactivated the object.
    if (!c->IsAlive() || !activeInHierarchy_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->IsAlive() && c->enabled_ && !c->enableCalled_ && activeInHierarchy_) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
    if (c->IsAlive() && c->enableCalled_ && !c->started_) Engine::QueueStart(c);
  }
}

void GameObject::WakeTree() {
  if (!IsAlive()) return;
  WakeComponents();
  // A copy, since Awake handlers may add, move or destroy children during the walk. Destroyed ones
  // are skipped by the IsAlive check above.
  auto kids = transform_.children_;
  for (auto* ch : kids) ch->owner_->WakeTree();
}

void Destroy(GameObject* object) {
  if (!object || !object->IsAlive() || object->pendingDestroy_) return;
  // Stops the object from being queued twice and also makes its components stop running before the
  // actual destruction.
  object->pendingDestroy_ = true;
  Engine::RegisterPendingDestroy(object);
}

void Destroy(Component* component) {
  if (!component || !component->IsAlive()) return;
  // No pending flag is kept for components, so one may be queued twice; the second entry finds it
  // dead and does nothing.
  Engine::RegisterPendingDestroy(component);
}

void DestroyImmediate(GameObject* object) {
  if (!object || !object->IsAlive()) return;
  Engine::DestroyNow(object);
}

}  // namespace sw
