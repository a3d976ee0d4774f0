#pragma once
// Zip archives (PKWARE .ZIP) through libzip: read entries, write archives, and extract into a folder
// safely. Extraction refuses an archive with any entry that would land outside the folder (absolute
// paths, "..", links, device files) and names each one; it extracts into a staging folder first, so a
// failure leaves nothing half-written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

struct ZipEntryInfo {
  std::string name;   // as stored, "/"-separated; directories end in "/"
  uint64_t size = 0;  // uncompressed size as declared by the archive
  bool isDirectory = false;
  bool isSymlink = false;
  bool isSpecial = false;  // a device, fifo or socket entry
};

class ZipReader {
 public:
  // Opens a zip file; nullptr (error filled) when it is missing or not a valid zip.
  static std::unique_ptr<ZipReader> Open(const std::filesystem::path& path, std::string* error = nullptr);
  // Opens a zip held in memory (the reader keeps the bytes).
  static std::unique_ptr<ZipReader> OpenMemory(std::vector<uint8_t> bytes, std::string* error = nullptr);
  ~ZipReader();

  const std::vector<ZipEntryInfo>& Entries() const;  // in archive order
  // The bytes of the entry called `name`; nullopt when absent or damaged (CRC checked).
  std::optional<std::vector<uint8_t>> Read(std::string_view name, std::string* error = nullptr) const;
  std::optional<std::string> ReadText(std::string_view name, std::string* error = nullptr) const;

  struct Impl;

 private:
  explicit ZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class ZipWriter {
 public:
  // Starts a new archive at `path`; nothing appears there until Close succeeds.
  explicit ZipWriter(const std::filesystem::path& path);
  ~ZipWriter();  // without a successful Close, discards everything
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool AddFile(std::string_view name, std::span<const uint8_t> data);  // deflated
  bool AddText(std::string_view name, std::string_view text);
  bool AddDirectory(std::string_view name);
  // A Unix symbolic link entry (extraction refuses these; used to build test archives).
  bool AddSymlink(std::string_view name, std::string_view target);
  // Writes the archive; false (error filled) leaves no file at the path.
  bool Close(std::string* error = nullptr);
  const std::string& Error() const { return error_; }

  // Zips `folder` with its contents under the top folder `topName` (default: the folder's own name).
  static bool ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                        std::string* error = nullptr, std::string topName = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

struct ZipLimits {
  uint64_t maxTotalBytes = 1ull << 32;  // refuses archives that would unpack to more than this
  uint64_t maxEntries = 100000;
};

struct ZipExtractResult {
  bool ok = false;
  std::string error;                   // why it failed, for logs
  std::vector<std::string> rejected;   // each refused entry with its reason, e.g. "../x (\"..\" in path)"
  std::vector<std::string> extracted;  // entry names written, in archive order
};

// Extracts every entry of `zipPath` into `folder` (created when missing), replacing files and folders
// that the archive's top-level entries already have there. Logs an error line on failure.
ZipExtractResult ExtractZip(const std::filesystem::path& zipPath, const std::filesystem::path& folder,
                            const ZipLimits& limits = {});

// Why an entry name may not be extracted (empty when it is safe).
std::string UnsafeZipEntryReason(const ZipEntryInfo& entry);

}  // namespace sw
