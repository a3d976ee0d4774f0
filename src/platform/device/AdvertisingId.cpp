/*
 * Hands out one stable id per data folder, from memory if already known, else from the folder's
 * file, else newly made and stored there.
 */
#include "platform/device/AdvertisingId.h"

#include <map>
#include <mutex>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw {

std::string AdvertisingId::Get() {
  static std::mutex mutex;
  static std::map<std::string, std::string> cache;  // per data folder
  // Held through the file work too, so two threads asking first cannot each make a different id.
  std::lock_guard lock(mutex);
  auto file = DataFolder::Path() / kFileName;
  auto it = cache.find(file.string());
  if (it != cache.end()) return it->second;
  std::string id;
  if (auto text = Files::ReadText(file)) {
    // Drops the line end written below; with none, find_first_of gives npos and the whole text is
    // kept.
    std::string trimmed = text->substr(0, text->find_first_of("\r\n"));
    if (IsGuid(trimmed)) {
      id = trimmed;
    } else {
      // Kept aside rather than overwritten by the new id below.
      auto aside = Files::MoveAside(file);
      Debug::LogError(
          "Advertising id file " + file.string() + " is damaged; " +
          (aside.empty() ? std::string("it could not be moved aside") : "moved it to " + aside.string()) +
          " and made a new id");
    }
  }
  if (id.empty()) {
    id = NewGuid();
    std::string error;
    if (!Files::WriteAtomic(file, id + "\n", &error))
      Debug::LogError("Advertising id could not be stored: " + error);
  }
  // Cached even when the write failed, so the id stays the same for this run.
  cache[file.string()] = id;
  return id;
}

}  // namespace sw
