#include "platform/UpdateHooks.h"

#include <exception>
#include <map>
#include <string>

#include "platform/Log.h"

namespace sw {
namespace {
std::map<int, std::function<void()>>& Hooks() {
  static std::map<int, std::function<void()>> h;
  return h;
}
int gNext = 1;
}  // namespace

int UpdateHooks::AddEndOfUpdate(std::function<void()> hook) {
  int id = gNext++;
  Hooks()[id] = std::move(hook);
  return id;
}
void UpdateHooks::Remove(int id) { Hooks().erase(id); }
void UpdateHooks::RunEndOfUpdate() {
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
