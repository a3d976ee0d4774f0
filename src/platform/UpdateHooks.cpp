/*
 * Keeps callbacks in one ordered map and runs them in key order; a std::exception from one is
 * logged and the rest still run.
 */
#include "platform/UpdateHooks.h"

#include <exception>
#include <map>
#include <string>

#include "platform/Log.h"

namespace sw {
namespace {
// Keyed by (phase, registration number).
std::map<std::pair<int, int>, std::function<void()>>& Hooks() {
  static std::map<std::pair<int, int>, std::function<void()>> h;
  return h;
}
int gNext = 1;
}  // namespace

int UpdateHooks::AddEndOfUpdate(std::function<void()> hook, int phase) {
  int id = gNext++;
  Hooks()[{phase, id}] = std::move(hook);
  return id;
}
void UpdateHooks::Remove(int id) {
  std::erase_if(Hooks(), [id](const auto& kv) { return kv.first.second == id; });
}
void UpdateHooks::RunEndOfUpdate() {
  // Runs a copy, so hooks may add or remove hooks meanwhile; such changes count from the next run.
  auto copy = Hooks();
  for (auto& [id, fn] : copy) {
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("end-of-update hook failed: ") + e.what());
    }
  }
}

}  // namespace sw
