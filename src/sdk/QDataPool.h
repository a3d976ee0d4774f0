#pragma once
// The SDK's persistent key-value pool: a thread-safe map of JSON values loaded from data/Sdk/Data.txt
// on first use and written back whole (temporary file + rename) when the game stops. A file that
// cannot be used (damaged, unreadable, over QFile::kMaxBytes) is moved aside with an error naming it
// and the pool starts empty, so one bad write never stops the SDK and nothing is overwritten unseen.
#include <functional>
#include <mutex>
#include <optional>
#include <set>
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

  // Typed reads with a default. A value of another type reads as the default, with a warning
  // naming the key and the value (once per key).
  int64_t GetInt(const std::string& key, int64_t fallback = 0);
  std::string GetText(const std::string& key, const std::string& fallback = "");
  // The warning of a stored value that is not of the type its reader wants (`used` is what the
  // reader takes instead): once per key while the pool is loaded.
  void WarnWrongType(const std::string& key, const Json& value, const std::string& wanted,
                     const std::string& used);

  // Writes the whole pool to its file; logs "Save Data finished". False when the write failed.
  bool Save();
  // Forgets the loaded values (the next use reads the file again); for tests and restarts.
  void Unload();

 private:
  void EnsureLoaded();  // under mutex_
  std::recursive_mutex mutex_;
  bool loaded_ = false;
  Json values_ = Json::object();
  std::set<std::string> warned_;  // keys whose wrong type was reported
};

}  // namespace sw
