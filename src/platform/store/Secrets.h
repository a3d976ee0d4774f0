#pragma once
// The store for credentials (the backend's bearer token, ...): a small file in the data folder that
// only its owner may read (mode 0600), written whole through a temporary file on every change. Values
// never appear in a log line; errors name the key at most.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sw {

class SecretStore {
 public:
  // Loads `file` when it exists. A file others could read is narrowed to 0600 (warning logged); a
  // damaged one is moved aside (error logged); a link or another user's file is refused and the
  // store lives in memory only.
  explicit SecretStore(const std::filesystem::path& file);
  ~SecretStore();
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Stores `value` and writes the file at once; false (logged) when the file could not be written.
  bool Set(std::string_view key, std::string_view value);
  std::string Get(std::string_view key) const;  // empty when missing
  bool Has(std::string_view key) const;
  bool Delete(std::string_view key);
  bool IsOnDisk() const;
  const std::filesystem::path& File() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Static operations over the current secret store (default <data folder>/secrets.json).
class Secrets {
 public:
  static void Open(const std::filesystem::path& file);
  static void Close();
  static SecretStore& Current();
  static constexpr const char* kFileName = "secrets.json";

  static bool Set(std::string_view key, std::string_view value) { return Current().Set(key, value); }
  static std::string Get(std::string_view key) { return Current().Get(key); }
  static bool Has(std::string_view key) { return Current().Has(key); }
  static bool Delete(std::string_view key) { return Current().Delete(key); }
};

}  // namespace sw
