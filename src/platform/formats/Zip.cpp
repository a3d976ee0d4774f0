/*
 * Reads, writes and unpacks ZIP archives through libzip. Opening for reading or extraction first
 * caps the entry count, then lists the entries; that list runs parallel to the archive's own
 * indexes, and both ZipReader::Read and ExtractZip inflate through StreamIndex, which holds each
 * entry to its declared size and to the limits. ZipWriter keeps failures from its add calls in
 * error_ and reports them at Close, without which nothing is saved. ExtractZip checks the whole
 * list, unpacks into a staging folder inside the destination, and only then moves the top-level
 * items into place.
 */
#include "platform/formats/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <system_error>

#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw {
namespace {

// A null `error` means the caller does not want the reason.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The text belongs to the zip_error_t, so it is copied out before zip_error_fini releases it.
std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Collects metadata only and inflates nothing, so the sizes here are what the archive declares;
// StreamIndex compares them with what really comes out.
std::vector<ZipEntryInfo> ListEntries(zip_t* za) {
  std::vector<ZipEntryInfo> out;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    ZipEntryInfo info;
    // An entry that cannot be read keeps its place (with no name, which extraction refuses), so
    // positions in the list stay archive indexes.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      out.push_back(std::move(info));
      continue;
    }
    info.name = st.name ? st.name : "";
    // A size libzip does not mark as valid counts as 0, and StreamIndex then refuses the entry as
    // soon as it yields a byte.
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // A directory entry in a ZIP is recognised by its trailing slash; the Unix mode below can also
    // mark one that lacks it.
    info.isDirectory = !info.name.empty() && info.name.back() == '/';
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // For entries made on Unix the upper 16 bits hold the st_mode: 0xA1FF0000 gives 0xA1FF,
      // octal 120777, a symbolic link. For other systems these bits are not read as a mode.
      mode_t mode = static_cast<mode_t>(attributes >> 16);
      mode_t type = mode & S_IFMT;
      info.isSymlink = type == S_IFLNK;
      info.isSpecial = type == S_IFCHR || type == S_IFBLK || type == S_IFIFO || type == S_IFSOCK;
      if (type == S_IFDIR) info.isDirectory = true;
    }
    out.push_back(std::move(info));
  }
  return out;
}

// Streams one entry to `sink` in pieces, counting what really inflates: an entry may not grow past
// its declared size, past the archive's remaining budget (`used` is shared by all entries), or past
// the ratio limit. Nothing is held whole in memory here.
bool StreamIndex(zip_t* za, zip_uint64_t index, const ZipEntryInfo& entry, const ZipLimits& limits,
                 uint64_t& used, const std::function<bool(const uint8_t*, size_t)>& sink,
                 std::string* error) {
  zip_file_t* file = zip_fopen_index(za, index, 0);
  if (!file) {
    SetError(error, zip_strerror(za));
    return false;
  }
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(file, zip_fclose);
  std::vector<uint8_t> buffer(64 * 1024);
  uint64_t inflated = 0;
  // An entry with a compressed size of 0 is counted as 1 byte so the bound is not zero. With a
  // maxRatio of 100, an entry of 10 compressed bytes may inflate to 1000.
  uint64_t ratioBound = std::max<uint64_t>(entry.compressedSize, 1) * limits.maxRatio;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      SetError(error, zip_file_strerror(file));
      return false;
    }
    if (n == 0) break;
    inflated += static_cast<uint64_t>(n);
    // The checks run before the sink sees the piece, so bytes over a limit are not passed on. An
    // entry declaring 100 bytes whose first piece holds 65536 fails here with nothing delivered.
    if (inflated > entry.size) {
      SetError(error, "entry inflates past its declared size of " + std::to_string(entry.size) + " bytes");
      return false;
    }
    if (used + static_cast<uint64_t>(n) > limits.maxTotalBytes) {
      SetError(error, "archive unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
      return false;
    }
    // Entries up to ratioFloorBytes are exempt, since small repetitive data can reach high ratios
    // harmlessly.
    if (inflated > limits.ratioFloorBytes && inflated > ratioBound) {
      SetError(error, "entry compressed more than " + std::to_string(limits.maxRatio) + ":1");
      return false;
    }
    // Charged per piece and not given back, so an entry that fails later still leaves its earlier
    // pieces counted in the shared budget.
    used += static_cast<uint64_t>(n);
    if (!sink(buffer.data(), static_cast<size_t>(n))) {
      // The reason comes from errno, so a sink that returns false must leave errno set by the call
      // that failed, as WriteWhole does.
      SetError(error, std::string("cannot write: ") + std::strerror(errno));
      return false;
    }
  }
  // Released from the guard and closed by hand so that the result can be checked and the handle is
  // not closed twice.
  int rc = zip_fclose(guard.release());
  if (rc != 0) {
    SetError(error, ZipErrorText(rc));
    return false;
  }
  // Together with the growth check in the loop this demands an exact match between the declared
  // and the inflated size.
  if (inflated != entry.size) {
    SetError(error, "entry is shorter than its declared size");
    return false;
  }
  return true;
}

// The entry's path with "." and empty segments dropped.
std::filesystem::path RelativePath(const std::string& name) {
  std::filesystem::path out;
  size_t start = 0;
  // Running while start equals the size lets a trailing slash yield one last empty segment, which
  // is dropped; the next start then lies past the end. "a//./b/" becomes "a/b". ".." is kept as it
  // is, so callers run UnsafeZipEntryReason first.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string segment = name.substr(start, end - start);
    if (!segment.empty() && segment != ".") out /= segment;
    start = end + 1;
  }
  return out;
}

// write() may take only part of the data or be interrupted by a signal, so it is repeated from
// `done` until all is written. On false, errno still holds the reason.
bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Reader

struct ZipReader::Impl {
  zip_t* za = nullptr;
  std::vector<uint8_t> memory;  // backing bytes of an in-memory archive
  std::vector<ZipEntryInfo> entries;
  ZipLimits limits;
  uint64_t used = 0;  // bytes inflated by all reads so far
  // The destructor body runs before the members are destroyed, so the archive lets go of `memory`
  // while the bytes still exist. Discarding fits a read-only archive, which has nothing to save.
  ~Impl() {
    if (za) zip_discard(za);
  }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;

// Process-wide defaults, handed out by mutable reference: a change applies to later opens and
// extractions that pass no limits of their own, while an open reader keeps the copy it took.
ZipLimits& ZipLimits::Content() {
  static ZipLimits limits;
  return limits;
}

namespace {
// Runs before ListEntries, so an archive with too many entries is refused without building the
// list.
bool TooManyEntries(zip_t* za, const ZipLimits& limits, std::string* error) {
  auto count = zip_get_num_entries(za, 0);
  if (count < 0 || static_cast<uint64_t>(count) <= limits.maxEntries) return false;
  SetError(error, "too many entries (" + std::to_string(count) + ", at most " +
                      std::to_string(limits.maxEntries) + ")");
  return true;
}
}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(const std::filesystem::path& path, std::string* error,
                                           std::optional<ZipLimits> limits) {
  int code = 0;
  // ZIP_CHECKCONS asks libzip for stricter consistency checks and makes it refuse archives that
  // fail them.
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    SetError(error, path.string() + ": " + ZipErrorText(code));
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // From here Impl owns the archive, so the early return below also discards it.
  impl->za = za;
  impl->limits = limits.value_or(ZipLimits::Content());
  if (TooManyEntries(za, impl->limits, error)) return nullptr;
  impl->entries = ListEntries(za);
  return std::unique_ptr<ZipReader>(new ZipReader(std::move(impl)));
}

std::unique_ptr<ZipReader> ZipReader::OpenMemory(std::vector<uint8_t> bytes, std::string* error,
                                                 std::optional<ZipLimits> limits) {
  auto impl = std::make_unique<Impl>();
  impl->limits = limits.value_or(ZipLimits::Content());
  // The bytes must reach their final home before libzip is given a pointer to them. Impl lives on
  // the heap, so handing its unique_ptr to the reader later does not move them.
  impl->memory = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 tells libzip not to free the buffer; `memory` stays its owner and must outlive the
  // archive.
  zip_source_t* src = zip_source_buffer_create(impl->memory.data(), impl->memory.size(), 0, &zerr);
  if (!src) {
    SetError(error, zip_error_strerror(&zerr));
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
  if (!za) {
    SetError(error, zip_error_strerror(&zerr));
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // so it must not be freed here.
    zip_source_free(src);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  impl->za = za;
  if (TooManyEntries(za, impl->limits, error)) return nullptr;
  impl->entries = ListEntries(za);
  return std::unique_ptr<ZipReader>(new ZipReader(std::move(impl)));
}

const std::vector<ZipEntryInfo>& ZipReader::Entries() const { return impl_->entries; }

// Although const, this adds to impl_->used, so the total limit covers all reads of one reader
// together: reading the same entry twice is charged twice. Calls on one reader from several
// threads would need a lock.
std::optional<std::vector<uint8_t>> ZipReader::Read(std::string_view name, std::string* error) const {
  std::string n(name);
  zip_int64_t index = zip_name_locate(impl_->za, n.c_str(), 0);
  if (index < 0) {
    SetError(error, "no entry " + n);
    return std::nullopt;
  }
  // The index from libzip fits the list directly because ListEntries keeps a place for unreadable
  // entries too.
  const auto& entry = impl_->entries[static_cast<size_t>(index)];
  std::vector<uint8_t> out;
  // Reserve only what the limits allow; a lying declared size cannot make us allocate.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(entry.size, 1ull << 20)));
  bool ok = StreamIndex(
      impl_->za, static_cast<zip_uint64_t>(index), entry, impl_->limits, impl_->used,
      [&](const uint8_t* data, size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
      },
      error);
  // A failed read drops the pieces already gathered; the caller gets the whole entry or nothing.
  if (!ok) return std::nullopt;
  return out;
}

// The bytes become the string unchanged, with no check that they are valid UTF-8.
std::optional<std::string> ZipReader::ReadText(std::string_view name, std::string* error) const {
  auto bytes = Read(name, error);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// ---------------------------------------------------------------------------------------------------
// Writer

struct ZipWriter::Impl {
  // Null when the archive could not be opened or has already been closed; the add calls and Close
  // test for it.
  zip_t* za = nullptr;
};

// A failed open does not throw. The reason is kept in error_, the add calls then return false, and
// Close reports it.
ZipWriter::ZipWriter(const std::filesystem::path& path) : impl_(std::make_unique<Impl>()) {
  int code = 0;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // libzip writes to a temporary file and renames it at close, so the target is never half-written.
  impl_->za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!impl_->za) error_ = path.string() + ": " + ZipErrorText(code);
}

ZipWriter::~ZipWriter() {
  // A writer destroyed without Close drops its pending entries, which is what early returns such
  // as those in ZipFolder rely on.
  if (impl_->za) zip_discard(impl_->za);
}

bool ZipWriter::AddFile(std::string_view name, std::span<const uint8_t> data) {
  if (!impl_->za) return false;
  // libzip does not take (or free) the buffer of an empty entry, so an empty one gets none.
  if (data.empty()) return AddSource(name, zip_source_buffer(impl_->za, nullptr, 0, 0));
  // libzip reads the source only at zip_close, when the caller's span may be gone, so it gets a
  // copy of its own. It must come from malloc because the final argument 1 has libzip release it
  // with free.
  void* copy = std::malloc(data.size());
  if (!copy) {
    error_ = "out of memory";
    return false;
  }
  std::memcpy(copy, data.data(), data.size());
  zip_source_t* src = zip_source_buffer(impl_->za, copy, data.size(), 1);
  if (!src) {
    // Without a source the copy is still ours to free. Once the source exists it owns the copy,
    // and freeing the source frees both.
    std::free(copy);
    error_ = zip_strerror(impl_->za);
    return false;
  }
  return AddSource(name, src);
}

// Takes over `src` in every case: the archive owns it after a successful add, and a failed add
// frees it here. The null test also covers the empty-entry call in AddFile, which passes its
// source on unchecked.
bool ZipWriter::AddSource(std::string_view name, zip_source* src) {
  if (!src) {
    error_ = zip_strerror(impl_->za);
    return false;
  }
  std::string n(name);
  // ZIP_FL_OVERWRITE replaces an existing entry of the same name instead of failing.
  zip_int64_t index = zip_file_add(impl_->za, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    error_ = zip_strerror(impl_->za);
    return false;
  }
  // The Unix mode goes into the upper 16 bits, where ListEntries looks for it: a regular file with
  // 0644 is 0x81A4, stored as 0x81A40000.
  zip_file_set_external_attributes(impl_->za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
  return true;
}

bool ZipWriter::AddText(std::string_view name, std::string_view text) {
  return AddFile(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool ZipWriter::AddDirectory(std::string_view name) {
  if (!impl_->za) return false;
  std::string n(name);
  // libzip supplies the trailing slash of a directory entry, so "docs" and "docs/" give the same
  // one.
  if (!n.empty() && n.back() == '/') n.pop_back();
  if (zip_dir_add(impl_->za, n.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
    error_ = zip_strerror(impl_->za);
    return false;
  }
  return true;
}

bool ZipWriter::AddSymlink(std::string_view name, std::string_view target) {
  // A link is stored as an entry whose content is the target path. It must be added first, because
  // the mode set below replaces the regular-file mode that AddSource gave it. ExtractZip refuses
  // such entries.
  if (!AddText(name, target)) return false;
  std::string n(name);
  zip_int64_t index = zip_name_locate(impl_->za, n.c_str(), 0);
  return index >= 0 &&
         zip_file_set_external_attributes(impl_->za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                          static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16) == 0;
}

bool ZipWriter::Close(std::string* error) {
  if (!impl_->za) {
    // A second Close after a successful one also ends here, with "archive not open".
    SetError(error, error_.empty() ? "archive not open" : error_);
    return false;
  }
  // An error kept from an earlier add makes the whole archive fail, so callers may ignore the add
  // results, as ZipFolder does, and check only Close.
  if (!error_.empty()) {
    zip_discard(impl_->za);
    impl_->za = nullptr;
    SetError(error, error_);
    return false;
  }
  if (zip_close(impl_->za) != 0) {
    // A failed zip_close leaves the archive open, so its message is read before the discard.
    // Clearing za then keeps the destructor from discarding it again.
    error_ = zip_strerror(impl_->za);
    zip_discard(impl_->za);
    impl_->za = nullptr;
    SetError(error, error_);
    return false;
  }
  // zip_close has already freed the archive, so the pointer must be cleared before the destructor
  // sees it.
  impl_->za = nullptr;
  return true;
}

bool ZipWriter::ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                          std::string* error, std::string topName) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    SetError(error, folder.string() + " is not a folder");
    return false;
  }
  if (topName.empty()) topName = std::filesystem::absolute(folder).lexically_normal().filename().string();
  // A path with no last component, such as "/", leaves the name empty.
  if (topName.empty()) topName = "root";
  std::vector<std::filesystem::path> items;
  // The list is complete before the writer is opened, so a new archive placed inside the folder
  // does not pack itself. The iterator does not descend into linked folders, and an error ends the
  // loop to be reported below.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    items.push_back(it->path());
  if (ec) {
    SetError(error, ec.message());
    return false;
  }
  std::sort(items.begin(), items.end());  // stable archive order, whatever the file system's
  ZipWriter writer(zipPath);
  writer.AddDirectory(topName);
  for (const auto& item : items) {
    // With the folder "/data/levels" and topName "levels", "/data/levels/a/b.json" is stored as
    // "levels/a/b.json".
    std::string name = topName + "/" + item.lexically_relative(folder).generic_string();
    // Tested before is_directory, which follows links and would take a link to a folder for a
    // folder.
    if (std::filesystem::is_symlink(item, ec)) continue;  // links are never packed
    if (std::filesystem::is_directory(item, ec)) {
      writer.AddDirectory(name);
    } else {
      auto bytes = Files::ReadBytes(item, error);
      if (!bytes) return false;
      writer.AddFile(name, *bytes);
    }
  }
  return writer.Close(error);
}

// ---------------------------------------------------------------------------------------------------
// Extraction

std::string UnsafeZipEntryReason(const ZipEntryInfo& entry) {
  // An empty result means that no check objected. Unreadable entries arrive from ListEntries
  // without a name and are refused as "empty name".
  const std::string& name = entry.name;
  if (entry.isSymlink) return "symbolic link";
  if (entry.isSpecial) return "special file";
  if (name.empty()) return "empty name";
  // Paths are split only at '/', here and in RelativePath, so a backslash that some systems treat
  // as a separator would pass unseen.
  if (name.find('\\') != std::string::npos) return "backslash in path";
  if (name.front() == '/') return "absolute path";
  if (name.size() >= 2 && name[1] == ':') return "drive letter";
  if (name.find('\0') != std::string::npos) return "NUL in name";
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Compares whole segments: "a/../b" is refused, while "a..b" is an ordinary name.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return "\"..\" in path";
    start = end + 1;
  }
  // Names such as "." or "./" reduce to nothing. ExtractZip takes the first segment of every
  // accepted path, so there must be at least one.
  if (RelativePath(name).empty()) return "no path";
  return {};
}

ZipExtractResult ExtractZip(const std::filesystem::path& zipPath, const std::filesystem::path& folder,
                            const ZipExtractOptions& options) {
  ZipExtractResult result;
  const ZipLimits limits = options.limits.value_or(ZipLimits::Content());
  auto fail = [&](std::string error) {
    result.ok = false;
    result.error = std::move(error);
    // Nothing counts as extracted after a failure, but `rejected` is kept so the caller can see
    // which entries were refused.
    result.extracted.clear();
    Debug::LogError("Zip extraction of " + zipPath.string() + " failed: " + result.error);
    return result;
  };

  int code = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) return fail(ZipErrorText(code));
  std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, zip_discard);
  std::string countError;
  if (TooManyEntries(za, limits, &countError)) return fail(countError);
  auto entries = ListEntries(za);

  // Check everything before writing anything.
  uint64_t declared = 0;
  // Paths seen so far in reduced form, so "a/./b" and "a/b" collide. A folder may be listed twice,
  // but a file may not share a path with anything. Folders merely implied by "a/b" are not
  // recorded; a clash with a file "a" surfaces while staging.
  std::set<std::string> files, folders;
  // Goes through all entries without stopping at the first bad one, so the error names each
  // refused entry.
  for (const auto& e : entries) {
    std::string reason = UnsafeZipEntryReason(e);
    if (reason.empty()) {
      auto rel = RelativePath(e.name);
      std::string path = rel.generic_string();
      std::string top = rel.begin()->string();
      if (options.onlyTopFolder && top != *options.onlyTopFolder)
        reason = "outside the folder " + *options.onlyTopFolder;
      else if (options.onlyTopFolder && !e.isDirectory && rel == std::filesystem::path(top))
        reason = "a file in place of the folder " + top;
      else if (files.count(path) || (!e.isDirectory && folders.count(path)))
        reason = "duplicate name";
      else
        (e.isDirectory ? folders : files).insert(path);
    }
    if (!reason.empty()) result.rejected.push_back(e.name + " (" + reason + ")");
    // Adds up declared sizes, which allows an early refusal before anything is written;
    // StreamIndex later enforces the same limit on the real bytes.
    declared += e.size;
  }
  if (!result.rejected.empty()) {
    std::string list;
    for (const auto& r : result.rejected) list += (list.empty() ? "" : ", ") + r;
    return fail(std::to_string(result.rejected.size()) + " entries refused for " + folder.string() + ": " +
                list);
  }
  if (declared > limits.maxTotalBytes)
    return fail("archive would unpack to " + std::to_string(declared) + " bytes");

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
  // Staging lies inside the destination so that the final renames stay on one file system. The
  // random suffix of 16 hex digits keeps separate runs apart.
  auto staging = folder / (".extract-" + RandomHex(8));
  // Plain mkdir fails when the name already exists, where create_directories would accept it, so
  // the staging folder is known to be new. Mode 0700 keeps other users out of it.
  if (::mkdir(staging.c_str(), 0700) != 0)
    return fail("cannot create " + staging.string() + ": " + std::strerror(errno));
  // From here on failures must go through this, not `fail`, or the staging folder would be left
  // behind.
  auto failStaged = [&](std::string error) {
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
    return fail(std::move(error));
  };

  // One count for the whole archive, passed to each StreamIndex call.
  uint64_t used = 0;
  std::vector<std::string> tops;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    auto rel = RelativePath(e.name);
    std::string top = rel.begin()->string();
    // Each top-level name is kept once, in order of appearance: "a/x", "b", "a/y" give "a", "b".
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    auto target = staging / rel;
    if (e.isDirectory) {
      std::filesystem::create_directories(target, ec);
      if (ec) return failStaged("cannot create " + e.name + ": " + ec.message());
      result.extracted.push_back(e.name);
      continue;
    }
    // An archive need not list the folders its files lie in, so they are created as needed.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return failStaged("cannot create the folder of " + e.name + ": " + ec.message());
    // The staging folder is new and holds no links, and O_EXCL refuses a second entry of the same name.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return failStaged("cannot create " + e.name + ": " + std::strerror(errno));
    std::string error;
    bool ok = StreamIndex(
        za, i, e, limits, used, [fd](const uint8_t* data, size_t size) { return WriteWhole(fd, data, size); },
        &error);
    // Flushed before anything moves into place, so what lands under the final name is whole on disk.
    int writeErrno = ok && ::fsync(fd) != 0 ? errno : 0;
    // Closed on every path so the descriptor does not leak. A close error counts only when fsync
    // did not already give one.
    if (::close(fd) != 0 && !writeErrno) writeErrno = errno;
    if (!ok) return failStaged("cannot unpack " + e.name + ": " + error);
    if (writeErrno) return failStaged("cannot write " + e.name + ": " + std::strerror(writeErrno));
    result.extracted.push_back(e.name);
  }

  // Move each top-level item into place. An earlier copy is swapped with the new one in one step, so
  // a kill at any moment leaves one whole copy under the name; the old one ends up in the staging
  // folder and goes with it. Where the file system cannot swap, the old copy is set aside first and
  // deleted only once the new one is in place.
  for (const auto& top : tops) {
    auto from = staging / top;
    auto to = folder / top;
    auto old = staging / (".old-" + top);
    // symlink_status looks at the name itself without following it, so even a dangling link counts
    // as an earlier copy and is replaced.
    bool hadOld = std::filesystem::exists(std::filesystem::symlink_status(to, ec));
    if (hadOld) {
#ifdef RENAME_EXCHANGE
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) continue;
      // These two codes mean the kernel or file system does not support the exchange, so the
      // two-step way below is tried; other errors end the extraction.
      if (errno != EINVAL && errno != ENOSYS)
        return failStaged("cannot replace " + to.string() + ": " + std::strerror(errno));
#endif
      std::filesystem::rename(to, old, ec);
      if (ec) return failStaged("cannot replace " + to.string() + ": " + ec.message());
    }
    std::filesystem::rename(from, to, ec);
    if (ec) {
      std::error_code back;
      // The old copy sits in the staging folder, which failStaged deletes, so it must go back
      // first. `back` is separate so that `ec` keeps the reason for the report.
      if (hadOld) std::filesystem::rename(old, to, back);
      return failStaged("cannot move " + top + " into place: " + ec.message());
    }
  }
  // Everything is in place by now, so a failure to remove the staging folder does not change the
  // result.
  std::filesystem::remove_all(staging, ec);
  result.ok = true;
  return result;
}

}  // namespace sw
