#pragma once
// Work that must happen once at the end of every engine update, after destruction and before
// drawing (the settings store commits its pending changes here). Hooks run in registration order.
#include <functional>

namespace sw {

class UpdateHooks {
 public:
  static int AddEndOfUpdate(std::function<void()> hook);
  static void Remove(int id);
  static void RunEndOfUpdate();  // called by the engine loop; tests may call it directly
};

}  // namespace sw
