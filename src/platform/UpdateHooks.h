#pragma once
// Work that must happen once at the end of every engine update, after destruction and before
// drawing. Hooks run by phase, then in registration order: polling (web requests, notifications)
// first, so whatever their callbacks change is still committed by the settings store, which runs last.
#include <functional>

namespace sw {

class UpdateHooks {
 public:
  enum Phase { Poll = 0, Commit = 100 };
  static int AddEndOfUpdate(std::function<void()> hook, int phase = Poll);
  static void Remove(int id);
  static void RunEndOfUpdate();  // called by the engine loop; tests may call it directly
};

}  // namespace sw
