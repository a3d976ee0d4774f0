/*
 * Holds one process-wide settings value behind a mutex; readers take a whole copy, which a later
 * Set does not change.
 */
#include "sdk/QuorvelSettings.h"

#include <mutex>

namespace sw {
namespace {
std::mutex gMutex;
QuorvelSettings& Stored() {
  static QuorvelSettings settings;
  return settings;
}
}  // namespace

QuorvelSettings QuorvelSettings::Current() {
  std::lock_guard lock(gMutex);
  return Stored();
}

void QuorvelSettings::Set(QuorvelSettings settings) {
  std::lock_guard lock(gMutex);
  Stored() = std::move(settings);
}

}  // namespace sw
