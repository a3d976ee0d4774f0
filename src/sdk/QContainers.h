#pragma once
// The SDK's thread-safe containers: a dictionary with compute operations, a first-in-first-out queue,
// a bounded queue that drops its oldest entry, and a lock map with one lock per key plus one over all
// keys. Every operation takes the container's own lock; the functions given to the compute
// operations run under it, so they must not call back into the same container.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace sw {

template <class K, class V>
class QDictionary {
 public:
  std::optional<V> Get(const K& key) const {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  bool HasKey(const K& key) const {
    std::lock_guard lock(mutex_);
    return map_.count(key) != 0;
  }
  void Set(const K& key, V value) {
    std::lock_guard lock(mutex_);
    map_[key] = std::move(value);
  }
  bool Remove(const K& key) {
    std::lock_guard lock(mutex_);
    return map_.erase(key) != 0;
  }
  // f(has key, stored value or a default one) gives the value stored and returned.
  V Compute(const K& key, const std::function<V(bool, const V&)>& f) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    V next = f(it != map_.end(), it != map_.end() ? it->second : V{});
    map_[key] = next;
    return next;
  }
  V ComputeIfAbsent(const K& key, const std::function<V()>& make) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    return map_.emplace(key, make()).first->second;
  }
  std::optional<V> ComputeIfPresent(const K& key, const std::function<V(const V&)>& f) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    it->second = f(it->second);
    return it->second;
  }
  V GetOrSet(const K& key, V value) {
    std::lock_guard lock(mutex_);
    return map_.emplace(key, std::move(value)).first->second;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    map_.clear();
  }
  std::map<K, V> Snapshot() const {
    std::lock_guard lock(mutex_);
    return map_;
  }
  void Replace(std::map<K, V> all) {
    std::lock_guard lock(mutex_);
    map_ = std::move(all);
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return map_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<K, V> map_;
};

template <class T>
class QQueue {
 public:
  virtual ~QQueue() = default;
  virtual void Enqueue(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  void EnqueueAll(std::vector<T> items) {
    for (auto& item : items) Enqueue(std::move(item));
  }
  std::optional<T> TryDequeue() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  // Removes the first item equal to `item`; false when there is none.
  bool Remove(const T& item) {
    std::lock_guard lock(mutex_);
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  // Removes every item for which `pred` holds; returns how many went.
  size_t RemoveIf(const std::function<bool(const T&)>& pred) {
    std::lock_guard lock(mutex_);
    size_t before = items_.size();
    items_.erase(std::remove_if(items_.begin(), items_.end(), pred), items_.end());
    return before - items_.size();
  }
  // Removes and returns every item, oldest first.
  std::vector<T> Clear() {
    std::lock_guard lock(mutex_);
    std::vector<T> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
  }
  std::vector<T> Snapshot() const {
    std::lock_guard lock(mutex_);
    return {items_.begin(), items_.end()};
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 protected:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

// Adding while more than `limit` items wait drops the oldest first, so the queue holds limit + 1.
template <class T>
class QLimitQueue : public QQueue<T> {
 public:
  explicit QLimitQueue(size_t limit) : limit_(limit) {}
  void Enqueue(T item) override {
    std::lock_guard lock(this->mutex_);
    while (this->items_.size() > limit_) this->items_.pop_front();
    this->items_.push_back(std::move(item));
  }
  size_t limit() const { return limit_; }

 private:
  size_t limit_;
};

// One lock per key (LockKey) and one over every key (LockAllKey): holding a key's lock keeps
// LockAllKey waiting, and LockAllKey keeps every key waiting.
template <class K>
class LockMap {
 public:
  class Held {
   public:
    Held(std::shared_lock<std::shared_mutex> all, std::unique_lock<std::mutex> one)
        : all_(std::move(all)), one_(std::move(one)) {}

   private:
    std::shared_lock<std::shared_mutex> all_;
    std::unique_lock<std::mutex> one_;
  };
  Held LockKey(const K& key) {
    std::shared_lock all(all_);
    std::mutex* m;
    {
      std::lock_guard lock(mapMutex_);
      auto& slot = locks_[key];
      if (!slot) slot = std::make_unique<std::mutex>();
      m = slot.get();
    }
    return Held(std::move(all), std::unique_lock(*m));
  }
  std::unique_lock<std::shared_mutex> LockAllKey() { return std::unique_lock(all_); }

 private:
  std::shared_mutex all_;
  std::mutex mapMutex_;
  std::map<K, std::unique_ptr<std::mutex>> locks_;
};

// A thread-safe event: subscribe and unsubscribe from any thread; Raise calls a copy of the handler
// list outside the lock, so a handler may unsubscribe itself.
template <class... Args>
class QEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int Subscribe(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(++nextId_, std::move(h));
    return nextId_;
  }
  void Unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }
  // Calls every handler; `onError` gets each handler's exception and the others still run.
  void Raise(Args... args, const std::function<void(std::exception_ptr)>& onError = {}) {
    std::vector<std::pair<int, Handler>> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& [id, h] : copy) {
      try {
        h(args...);
      } catch (...) {
        if (onError) onError(std::current_exception());
      }
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 0;
};

}  // namespace sw
