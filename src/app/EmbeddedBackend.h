#pragma once
// The backend the game carries: the studio backend (tools/server/StudioBackend.h) answering inside the
// process for the origin kOrigin, so a game with no backend configured serves itself through the same
// client code as with a remote server (registration, level records, archive downloads, the pack list,
// experiments, remote configuration, the warehouse). Its content (levels and item packs, encrypted, with
// the password file beside them) is the one the build makes and installs; its state (players, stored
// warehouse records) is one SQLite file in the data folder, opened with the first request.
#include <filesystem>
#include <string>

namespace sw {

class EmbeddedBackend {
 public:
  // A reserved name (.invalid never resolves): an address of it can only be answered in-process.
  static constexpr const char* kOrigin = "http://embedded.invalid";
  // Beside a program in the build tree: names the content folder the build made.
  static constexpr const char* kMarkerName = "shelfwise-content";
  static constexpr const char* kPasswordFile = "archive-password";

  // The content folder: `content` under the asset folder (installed: <prefix>/share/shelfwise/content),
  // else the one the build-tree marker names; empty when neither holds a content index.
  static std::filesystem::path FindContent();
  // Registers the backend for kOrigin and makes it the content settings' embedded backend. Without a
  // usable content folder (empty, no index, no password) it still answers everything but has no levels
  // nor packs (the built-in levels stand in), and says so in a warning.
  static void Install(const std::filesystem::path& contentDir);
  static void Install() { Install(FindContent()); }
  // Unregisters it and closes its database.
  static void Uninstall();
};

}  // namespace sw
