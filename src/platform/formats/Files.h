#pragma once
// Whole-file reads and all-or-nothing writes. A write goes to a temporary file beside the target and
// is renamed over it only once complete, so a reader never sees half a file and a failed write leaves
// the old one untouched.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw {

class Files {
 public:
  // The whole file as bytes; nullopt (and `error` filled) when it cannot be read.
  static std::optional<std::vector<uint8_t>> ReadBytes(const std::filesystem::path& path,
                                                       std::string* error = nullptr);
  // The whole file as text.
  static std::optional<std::string> ReadText(const std::filesystem::path& path, std::string* error = nullptr);
  // Writes `data` to `path` through a temporary file beside it (created with `mode`), flushed to disk
  // before the rename. Creates the parent folder when missing.
  static bool WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data,
                          std::string* error = nullptr, mode_t mode = 0644);
  static bool WriteAtomic(const std::filesystem::path& path, std::string_view text,
                          std::string* error = nullptr, mode_t mode = 0644);
  // A fresh, unused name beside `target` for staging a write (nothing is created).
  static std::filesystem::path TempPathBeside(const std::filesystem::path& target);
  // Moves a damaged file aside as "<name>.damaged-<time>"; returns the new path (empty on failure).
  static std::filesystem::path MoveAside(const std::filesystem::path& path);
};

}  // namespace sw
