#pragma once
// Base of everything that lives in a scene, and Ref<T>: a reference that never owns its target and
// reads as none once the target is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace sw {

// Shared between an object and every Ref to it; outlives the object.
struct LifeBlock {
  bool alive = true;
};

// A list of objects with O(1) add and remove (order is not kept); each member stores its slot.
template <class T>
class Registry {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  void Add(T* item, size_t& slot) {
    if (slot != kNone) return;
    slot = items_.size();
    items_.push_back(item);
  }
  void Remove(T* item, size_t& slot, size_t T::*slotMember) {
    if (slot == kNone || slot >= items_.size() || items_[slot] != item) return;
    T* last = items_.back();
    items_[slot] = last;
    last->*slotMember = slot;
    items_.pop_back();
    slot = kNone;
  }
  const std::vector<T*>& items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  std::vector<T*> items_;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;

  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<LifeBlock>& Life() const { return life_; }
  uint64_t InstanceId() const { return id_; }

 protected:
  void MarkDead() { life_->alive = false; }
  friend class Engine;

 private:
  std::shared_ptr<LifeBlock> life_;
  uint64_t id_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), life_(target ? target->Life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeBlock> life_;
};

}  // namespace sw
