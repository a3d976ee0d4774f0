/*
 * Decides which folder holds the program's files and claims it for one process. A folder given to
 * Set or ApplyArguments overrides the one from the environment; Path and Current choose between
 * the two under gMutex, and of this pair only Path creates the folder. LockForThisProcess works on
 * whatever Path returns, so the override has to be in place before it is called.
 */
#include "platform/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/Log.h"

namespace sw {
namespace {
std::mutex gMutex;
std::optional<std::filesystem::path> gOverride;

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

std::filesystem::path DataFolder::DefaultPath() {
  // The XDG rules ignore relative values.
  std::string xdg = EnvOrEmpty("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg) / "shelfwise";
  std::string home = EnvOrEmpty("HOME");
  if (home.empty()) home = "/tmp";
  return std::filesystem::path(home) / ".local" / "share" / "shelfwise";
}

std::filesystem::path DataFolder::Current() {
  std::lock_guard lock(gMutex);
  return gOverride ? *gOverride : DefaultPath();
}

std::filesystem::path DataFolder::Path() {
  std::filesystem::path path;
  {
    std::lock_guard lock(gMutex);
    path = gOverride ? *gOverride : DefaultPath();
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    std::filesystem::create_directories(path, ec);
    if (ec) {
      Debug::LogError("Cannot create the data folder " + path.string() + ": " + ec.message());
    } else {
      // Settings and credentials live here: keep the folder to its owner.
      ::chmod(path.c_str(), 0700);
    }
  }
  return path;
}

void DataFolder::Set(const std::filesystem::path& path) {
  std::lock_guard lock(gMutex);
  // Made absolute at once, so a later change of working directory does not move the folder.
  gOverride = std::filesystem::absolute(path);
}

void DataFolder::Reset() {
  std::lock_guard lock(gMutex);
  gOverride.reset();
}

std::optional<std::string> DataFolder::FindArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (std::strcmp(argv[i], "--data") == 0) {
      if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '\0') return std::string(argv[i + 1]);
      return std::nullopt;
    }
    // For --data=/tmp/a the value starts after 7 characters, giving /tmp/a; an empty --data= is
    // passed over and the search goes on.
    if (std::strncmp(argv[i], "--data=", 7) == 0 && argv[i][7] != '\0') return std::string(argv[i] + 7);
  }
  return std::nullopt;
}

bool DataFolder::ApplyArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The bare and the empty form go through FindArgument, so a missing value ends in the error
    // instead of an empty path reaching Set.
    if (argv[i] && (std::strcmp(argv[i], "--data") == 0 || std::strcmp(argv[i], "--data=") == 0)) {
      auto value = FindArgument(argc, argv);
      if (!value) {
        Debug::LogError("--data needs a folder");
        return false;
      }
      Set(*value);
      return true;
    }
    if (argv[i] && std::strncmp(argv[i], "--data=", 7) == 0) {
      Set(argv[i] + 7);
      return true;
    }
  }
  return true;
}

bool DataFolder::LockForThisProcess(long* holder) {
  // Separate from gMutex, which Path takes while this one is held; one thread cannot lock a
  // std::mutex twice.
  static std::mutex mutex;
  static std::optional<std::filesystem::path> locked;  // the folder this process holds
  std::lock_guard lock(mutex);
  std::filesystem::path folder = Path();
  // Asking again must not open the file anew: flock treats a second descriptor as another holder,
  // so the process would be refused by its own lock.
  if (locked && *locked == folder) return true;
  if (holder) *holder = 0;
  auto file = folder / kLockFileName;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Debug::LogWarning("Cannot make the lock file " + file.string() + " (" + std::strerror(errno) +
                      "): nothing keeps a second game off this data folder");
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int why = errno;
    if (why != EWOULDBLOCK) {
      ::close(fd);
      Debug::LogWarning("Cannot lock " + file.string() + " (" + std::strerror(why) +
                        "): nothing keeps a second game off this data folder");
      return true;
    }
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (holder && n > 0) *holder = std::strtol(text, nullptr, 10);
    ::close(fd);
    return false;
  }
  // Held until the process ends: the descriptor is never closed.
  std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, as a shorter id would leave old digits behind: 99 written over 12345 would keep
  // 45 on a second line. Done only once the lock is held, so a refused process leaves the holder's
  // id alone.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    Debug::LogWarning("Cannot write the process id into " + file.string());
  locked = folder;
  return true;
}

}  // namespace sw
