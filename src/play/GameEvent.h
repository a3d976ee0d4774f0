#pragma once
// A list of listeners bound by a scene template (press and swipe events). A listener that throws is
// logged and the others still run.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/SafeCall.h"

namespace sw {

struct GameEvent {
  std::vector<std::function<void()>> listeners;
  void AddListener(std::function<void()> f) { listeners.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners.clear(); }
  // Calls every listener in order (a copy: listeners may change the list).
  void Invoke() const {
    auto copy = listeners;
    for (auto& f : copy) SafeCall("event listener", f);
  }
};

}  // namespace sw
