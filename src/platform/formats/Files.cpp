/*
 * Reads whole files into memory and replaces files so that other programs see either the old
 * contents or the new ones. A write goes to a randomly named file in the target's own folder, is
 * flushed, and takes the target's name by a rename as the last step. Damaged files can be renamed
 * out of the way instead of being deleted. Failures are reported through return values, with an
 * optional text for the log.
 */
#include "platform/formats/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/formats/Random.h"
#include "platform/store/Durable.h"

namespace sw {
namespace {
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}
// Reads errno, so it has to be called right after the failing call; a close or unlink in between
// could replace the reason.
std::string Errno(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}
}  // namespace

std::optional<std::vector<uint8_t>> Files::ReadBytes(const std::filesystem::path& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, Errno("cannot open", path));
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  struct stat st {};
  // The size is only a hint for the allocation. The loop reads until end of file, so a file that
  // grows meanwhile, or one that reports size 0, is still read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      SetError(error, Errno("cannot read", path));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> Files::ReadText(const std::filesystem::path& path, std::string* error) {
  auto bytes = ReadBytes(path, error);
  if (!bytes) return std::nullopt;
  // The bytes are taken as they are: no change of encoding or line ends, and zero bytes are kept.
  return std::string(bytes->begin(), bytes->end());
}

// The folder must be the target's own, because a rename cannot cross file systems. For "save.dat"
// the name is ".save.dat.tmp-" and random hex digits, so parallel writers do not share a temporary
// file.
std::filesystem::path Files::TempPathBeside(const std::filesystem::path& target) {
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp-";
  name += RandomHex(8);
  return target.parent_path() / name;
}

bool Files::WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data, std::string* error,
                        mode_t mode) {
  std::error_code ec;
  // A bare file name has no parent and goes to the current folder, so there is nothing to create.
  if (path.has_parent_path() && !std::filesystem::is_directory(path.parent_path(), ec)) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      SetError(error, "cannot create folder " + path.parent_path().string() + ": " + ec.message());
      return false;
    }
  }
  auto temp = TempPathBeside(path);
  // O_EXCL makes the call fail when the name already exists, even as a symbolic link, so no other
  // file is written through it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    SetError(error, Errno("cannot create", temp));
    return false;
  }
  ::fchmod(fd, mode);  // the umask may have narrowed it; never widen beyond `mode`
  size_t done = 0;
  while (done < data.size()) {
    // One call may accept fewer bytes than asked, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, Errno("cannot write", temp));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    SetError(error, Errno("cannot flush", temp));
    ::unlink(temp.c_str());
    return false;
  }
  // Replaces an existing target in one step. It must follow the flush: otherwise a crash could
  // leave the final name on incomplete data.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, Errno("cannot rename into", path));
    ::unlink(temp.c_str());
    return false;
  }
  // Reached only once the new file is in place; the failure paths return before it.
  StorageChanged();
  return true;
}

bool Files::WriteAtomic(const std::filesystem::path& path, std::string_view text, std::string* error,
                        mode_t mode) {
  return WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error,
                     mode);
}

std::filesystem::path Files::MoveAside(const std::filesystem::path& path) {
  auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  auto aside = path;
  // The random part keeps two files moved within the same second apart. The original name stays in
  // front, as in "save.dat.damaged-" followed by the seconds and the hex digits.
  aside += ".damaged-" + std::to_string(stamp) + "-" + RandomHex(4);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  // An empty path tells the caller that the rename failed and the file is not at a new name.
  if (ec) return {};
  return aside;
}

}  // namespace sw
