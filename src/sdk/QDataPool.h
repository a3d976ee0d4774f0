#pragma once
// The SDK's persistent key-value pool: a thread-safe map of JSON values loaded from data/Sdk/Data.txt
// on first use and written back whole (temporary file + rename) when the game stops. A damaged file
// is moved aside and the pool starts empty, so one bad write never stops the SDK.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/formats/JsonParse.h"

namespace sw {

class QDataPool {
 public:
  static QDataPool& Instance();

  bool HasKey(const std::string& key);
  std::optional<Json> Get(const std::string& key);
  void Set(const std::string& key, Json value);
  // f(has key, stored value or null) gives the value stored and returned.
  Json Compute(const std::string& key, const std::function<Json(bool, const Json&)>& f);
  Json ComputeIfAbsent(const std::string& key, const std::function<Json()>& make);
  bool Delete(const std::string& key);

  // Typed reads with a default.
  int64_t GetInt(const std::string& key, int64_t fallback = 0);
  std::string GetText(const std::string& key, const std::string& fallback = "");

  // Writes the whole pool to its file; logs "Save Data finished". False when the write failed.
  bool Save();
  // Forgets the loaded values (the next use reads the file again); for tests and restarts.
  void Unload();

 private:
  void EnsureLoaded();  // under mutex_
  std::recursive_mutex mutex_;
  bool loaded_ = false;
  Json values_ = Json::object();
};

}  // namespace sw
