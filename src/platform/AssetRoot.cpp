/*
 * Finds the data folder and keeps the outcome, found or failed, in globals guarded by one mutex.
 * Get runs Resolve when no outcome is kept, and Path and Error go through Get, so whichever is
 * called first does the lookup. SetOverride and Reset drop the kept outcome, so the next call
 * looks again.
 */
#include "platform/AssetRoot.h"

#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/Log.h"

namespace sw {
namespace fs = std::filesystem;
namespace {
std::mutex gMutex;
std::optional<fs::path> gOverride;
std::optional<AssetRoot::Resolution> gResolved;

bool IsDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// The marker's first line, or nullopt when there is no marker. A marker is a short path: longer files
// are not markers.
std::optional<std::string> ReadMarker(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file);
  std::string line;
  char c;
  while (in.get(c) && c != '\n' && c != '\r') {
    line += c;
    // An overlong line comes back as empty text, not nullopt, so Resolve stops with the marker
    // error and does not go on to the installed folder.
    if (line.size() > 4096) return std::string();
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}
}  // namespace

AssetRoot::Resolution AssetRoot::Resolve(const std::optional<fs::path>& override, const fs::path& exeDir) {
  if (override) {
    if (IsDir(*override)) return {Normal(fs::absolute(*override)), {}};
    return {{}, "the asset folder " + override->string() + " (given with --assets) does not exist"};
  }
  fs::path marker = exeDir / kMarkerName;
  if (auto line = ReadMarker(marker)) {
    fs::path dir = fs::path(*line).is_absolute() ? fs::path(*line) : exeDir / *line;
    // The empty check matters: joining an empty line to exeDir gives exeDir itself, which would
    // pass IsDir.
    if (!line->empty() && IsDir(dir)) return {Normal(dir), {}};
    return {{},
            "the build's asset marker " + marker.string() + " points at " +
                (line->empty() ? std::string("nothing") : dir.string()) +
                ", which is not a folder; rebuild, or pass --assets DIR"};
  }
  fs::path installed = exeDir / kInstalledDir;
  // Normal folds the "..": /opt/game/bin/../share/shelfwise becomes /opt/game/share/shelfwise if
  // no links are involved.
  if (IsDir(installed)) return {Normal(installed), {}};
  return {{},
          "no asset folder found: looked for " + marker.string() + " (build tree) and " +
              installed.lexically_normal().string() + " (installed); pass --assets DIR"};
}

fs::path AssetRoot::ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path AssetRoot::Get() {
  std::lock_guard lock(gMutex);
  if (!gResolved) {
    gResolved = Resolve(gOverride, ExecutableDir());
    if (gResolved->root.empty()) Debug::LogError(gResolved->error);
  }
  return gResolved->root;
}

fs::path AssetRoot::Path(std::string_view relative) {
  fs::path root = Get();
  // Joining onto an empty root would give a path relative to the working directory.
  return root.empty() ? fs::path() : root / relative;
}

std::string AssetRoot::Error() {
  // Must come before the lock: Get takes the same non-recursive mutex.
  Get();
  std::lock_guard lock(gMutex);
  return gResolved->error;
}

void AssetRoot::SetOverride(const fs::path& dir) {
  std::lock_guard lock(gMutex);
  gOverride = dir;
  gResolved.reset();
}

void AssetRoot::Reset() {
  std::lock_guard lock(gMutex);
  gOverride.reset();
  gResolved.reset();
}

}  // namespace sw
