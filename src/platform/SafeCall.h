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

template <class Fn, class... Args>
void SafeCall(std::string_view what, const Fn& fn, Args&&... args) {
  if constexpr (std::is_constructible_v<bool, const Fn&>) {
    if (!fn) return;  // an empty std::function or null pointer: nothing to call
  }
  try {
    fn(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    Debug::LogError(std::string(what) + " failed: " + e.what());
  } catch (...) {
    Debug::LogError(std::string(what) + " failed");
  }
}

}  // namespace sw
