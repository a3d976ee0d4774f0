#pragma once
// Zip archives (PKWARE .ZIP) through libzip: read entries, write archives, and extract into a folder
// safely. Extraction refuses an archive with any entry that would land outside the folder (absolute
// paths, "..", links, device files, duplicate names) and names each one; it extracts into a staging
// folder first, so a failure leaves nothing half-written. Every read, to disk or to memory, is
// streamed and counted against ZipLimits, whatever sizes the archive declares.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip_source;

namespace sw {

struct ZipEntryInfo {
  std::string name;   // as stored, "/"-separated; directories end in "/"
  uint64_t size = 0;  // uncompressed size as declared by the archive
  uint64_t compressedSize = 0;
  bool isDirectory = false;
  bool isSymlink = false;
  bool isSpecial = false;  // a device, fifo or socket entry
};

// What an archive may unpack to. Game content (a level or a pack of pictures) is a few MiB; these
// bounds stop a zip bomb long before it fills the disk or the memory.
struct ZipLimits {
  uint64_t maxTotalBytes = 256ull << 20;  // inflated bytes per archive (per reader for in-memory reads)
  uint64_t maxEntries = 4096;
  // Inflated bytes per compressed byte of one entry, checked once the entry passes ratioFloorBytes
  // (small files of repeated text compress well and are harmless). Deflate of zeros reaches ~1000:1.
  uint64_t maxRatio = 200;
  uint64_t ratioFloorBytes = 1ull << 20;

  // The limits every reader and extraction uses unless given others: the one place to set them.
  static ZipLimits& Content();
};

class ZipReader {
 public:
  // Opens a zip file; nullptr (error filled) when it is missing, not a valid zip or has more entries
  // than the limits allow. Reads are counted against `limits` (ZipLimits::Content() by default).
  static std::unique_ptr<ZipReader> Open(const std::filesystem::path& path, std::string* error = nullptr,
                                         std::optional<ZipLimits> limits = std::nullopt);
  // Opens a zip held in memory (the reader keeps the bytes).
  static std::unique_ptr<ZipReader> OpenMemory(std::vector<uint8_t> bytes, std::string* error = nullptr,
                                               std::optional<ZipLimits> limits = std::nullopt);
  ~ZipReader();

  const std::vector<ZipEntryInfo>& Entries() const;  // in archive order
  // The bytes of the entry called `name`; nullopt when absent, damaged (CRC checked), larger than it
  // declares, or past the limits (all reads of one reader together count against maxTotalBytes).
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
  bool AddSource(std::string_view name, zip_source* source);  // takes the source
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

struct ZipExtractResult {
  bool ok = false;
  std::string error;                   // why it failed, for logs
  std::vector<std::string> rejected;   // each refused entry with its reason, e.g. "../x (\"..\" in path)"
  std::vector<std::string> extracted;  // entry names written, in archive order
};

struct ZipExtractOptions {
  // When set, every entry must lie under this one top folder (a top-level file or any other top
  // folder refuses the archive), so an archive can only ever replace its own content folder.
  std::optional<std::string> onlyTopFolder;
  std::optional<ZipLimits> limits;  // ZipLimits::Content() when absent
};

// Extracts every entry of `zipPath` into `folder` (created when missing), replacing files and folders
// that the archive's top-level entries already have there. Entries are streamed to a staging folder
// inside `folder` and moved into place only when all are written and checked. Logs an error line on
// failure.
ZipExtractResult ExtractZip(const std::filesystem::path& zipPath, const std::filesystem::path& folder,
                            const ZipExtractOptions& options = {});

// Why an entry name may not be extracted (empty when it is safe).
std::string UnsafeZipEntryReason(const ZipEntryInfo& entry);

}  // namespace sw
