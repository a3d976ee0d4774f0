#pragma once
// Runs a callback so that nothing it throws leaves the caller: the exception is logged with `what`
// (which callback of which part) and the caller goes on.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/Log.h"

namespace sw {

// `what` is a text, or a function that makes the text: on hot paths (every update) the name is then
// only put together when something failed.
template <class What, class Fn, class... Args>
void SafeCall(const What& what, const Fn& fn, Args&&... args) {
  if constexpr (std::is_constructible_v<bool, const Fn&>) {
    if (!fn) return;  // an empty std::function or null pointer: nothing to call
  }
  auto describe = [&what]() -> std::string {
    if constexpr (std::is_invocable_v<const What&>)
      return what();
    else
      return std::string(std::string_view(what));
  };
  try {
    fn(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    Debug::LogError(describe() + " failed: " + e.what());
  } catch (...) {
    Debug::LogError(describe() + " failed");
  }
}

}  // namespace sw
