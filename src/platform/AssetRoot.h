#pragma once
// The one folder the game's data files (scene templates, strings, sound recipes, booster prices) are
// read from, found once at start:
//   1. `--assets DIR` (SetOverride), when given; a missing DIR is an error, never a silent fallback;
//   2. the build tree: a marker file `shelfwise-assets` beside the executable, written by the build,
//      holding the folder's path (relative paths count from the executable's folder);
//   3. the installed layout: <prefix>/bin/<program> reads <prefix>/share/shelfwise.
// Nothing of where the sources were built is compiled in, so an installed game runs from any folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class AssetRoot {
 public:
  static constexpr const char* kMarkerName = "shelfwise-assets";
  static constexpr const char* kInstalledDir = "../share/shelfwise";

  struct Resolution {
    std::filesystem::path root;  // empty when none was found
    std::string error;           // names every place looked at when root is empty
  };
  // The lookup itself, for a given override and executable folder (no global state).
  static Resolution Resolve(const std::optional<std::filesystem::path>& override,
                            const std::filesystem::path& executableDir);

  // The asset folder of this program, resolved on first use; empty (with one logged error) when none.
  static std::filesystem::path Get();
  // A file under the asset folder, e.g. Path("scenes/gameplay.json"); empty when there is no folder.
  static std::filesystem::path Path(std::string_view relative);
  // The error of the last resolution (empty when a folder was found).
  static std::string Error();
  // `--assets DIR`: used from now on (resolved again on next use).
  static void SetOverride(const std::filesystem::path& dir);
  // Forgets the override and the resolved folder.
  static void Reset();
  // The folder of the running executable (/proc/self/exe).
  static std::filesystem::path ExecutableDir();
};

}  // namespace sw
