#pragma once
// The program's private data folder: $XDG_DATA_HOME/shelfwise, or ~/.local/share/shelfwise. Every
// program takes `--data DIR` so tests and parallel runs never share state; apply it before any store
// is opened, since stores bind to the folder they were opened in.
#include <filesystem>
#include <optional>
#include <string>

namespace sw {

class DataFolder {
 public:
  // The current data folder, created (owner-only) when missing.
  static std::filesystem::path Path();
  // The folder Path() returns, without creating it (for messages such as --help).
  static std::filesystem::path Current();
  // Uses `path` from now on (no folder is created until Path() is asked).
  static void Set(const std::filesystem::path& path);
  // Goes back to the default folder from the environment.
  static void Reset();
  // The folder from the environment: $XDG_DATA_HOME/shelfwise, else $HOME/.local/share/shelfwise.
  static std::filesystem::path DefaultPath();
  // The value of `--data DIR` or `--data=DIR` in argv, if any.
  static std::optional<std::string> FindArgument(int argc, char** argv);
  // Applies `--data DIR` when present; false (with an error log) when `--data` has no value.
  static bool ApplyArguments(int argc, char** argv);
  // One game per data folder: takes <folder>/shelfwise.lock (an flock, which the kernel lets go of
  // when the process ends, a crash included) for the rest of the process and writes this process's id
  // in it. False when another process holds it; *holder then gets that process's id (0 when unknown).
  // A folder where no lock can be made (read-only, no flock) is used without one, with a warning.
  static bool LockForThisProcess(long* holder = nullptr);
  static constexpr const char* kLockFileName = "shelfwise.lock";
};

}  // namespace sw
