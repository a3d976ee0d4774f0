#pragma once
// Stored settings: integers, floats and texts by key, in a SQLite file in the data folder.
//
// Reads come from memory. Changes are buffered and committed together in one transaction at the end
// of the engine update that made them (an end-of-update hook), so a crash or kill loses nothing an
// earlier update wrote, and never leaves half an update on disk. A file that is not a valid database
// is moved aside (with an error log) and a fresh one started.
//
// Game code uses the static operations, which act on the current store (by default
// <data folder>/prefs.db, opened on first use):  Prefs::SetInt("Sound", 1); Prefs::GetInt("Sound").
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class PrefsSync {
  Full,    // every commit is flushed to the disk: survives power loss too
  Normal,  // survives a crash or kill of the program; a power cut may lose the last commits
};

// One settings file. Not copyable; safe to use from several threads (one lock).
class PrefsStore {
 public:
  // Opens (or creates) the database at `file`. Never fails as a whole: an unusable location is
  // logged and the store then lives in memory only.
  explicit PrefsStore(const std::filesystem::path& file, PrefsSync sync = PrefsSync::Full);
  ~PrefsStore();  // commits what is pending
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  // The stored value; `fallback` (0 / empty) when the key is missing or holds another kind.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  std::vector<std::string> Keys() const;  // sorted

  // Commits pending changes now in one transaction; false (logged) when the disk refused them, in
  // which case they stay pending for the next try.
  bool Save();
  size_t PendingCount() const;  // changes not yet committed
  bool IsOnDisk() const;        // false when the file could not be opened
  const std::filesystem::path& File() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int hookId_ = 0;
};

// Static operations over the current store.
class Prefs {
 public:
  // Makes the database at `file` the current store (the previous one is committed and closed).
  static void Open(const std::filesystem::path& file, PrefsSync sync = PrefsSync::Full);
  // Commits and closes the current store; the next use reopens the default one.
  static void Close();
  // The current store, opening <data folder>/prefs.db when none is open (PrefsSync::Normal: no frame
  // waits for the disk).
  static PrefsStore& Current();
  // The default file name inside the data folder.
  static constexpr const char* kFileName = "prefs.db";

  static void SetInt(std::string_view key, int32_t value) { Current().SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Current().SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Current().SetString(key, value); }
  static int32_t GetInt(std::string_view key, int32_t fallback = 0) {
    return Current().GetInt(key, fallback);
  }
  static float GetFloat(std::string_view key, float fallback = 0.0f) {
    return Current().GetFloat(key, fallback);
  }
  static std::string GetString(std::string_view key, std::string_view fallback = {}) {
    return Current().GetString(key, fallback);
  }
  static bool HasKey(std::string_view key) { return Current().HasKey(key); }
  static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
  static void DeleteAll() { Current().DeleteAll(); }
  // Commits pending changes now (they are committed at the end of every update anyway).
  static bool Save() { return Current().Save(); }
};

}  // namespace sw
