#pragma once
// Deployment values of the content services: backend addresses, archive passwords, game ids, level
// variants, endpoint paths and the addresses of the outside services. They are read from
// <data folder>/content.json and then from command-line options, so no address or password is built
// into the program. Passwords come from files only (a command line is visible to every local user).
//
//   --server URL                  one server for everything (backend, remote configuration,
//                                 geolocation, warehouse, experiments)
//   --content-config FILE         another settings file instead of <data folder>/content.json
//   --archive-password-file FILE  the archive password for both live and test operation
//   --mode live|testing           the operating mode of remote configuration
//   --game-id-live N, --game-id-test N, --variant-live N, --variant-test N
//
// With no backend configured, every address is the embedded backend's (the one the game carries,
// answered inside the process; see SetEmbeddedBackend), with the password of its shipped archives.
#include <optional>
#include <string>
#include <vector>

#include "platform/formats/JsonRecord.h"

namespace sw {

struct ContentSettings {
  std::string mode = "live";  // "live" or "testing"
  std::string platform = "android";
  std::string API_MainTestingURL;
  std::string encryptionKey_Live;
  std::string encryptionKey_Test;
  int game_id_test = 0;
  // The live game id when the remote configuration has none (API_GameID).
  int game_id_live = 1;
  int level_variant_id_live = 0;
  int level_variant_id_test = 0;
  std::string API_GenerateUser = "/api/v1/users/register";
  std::string API_UpdateUserProfile = "/api/v1/users/update";
  std::string API_Resources = "/api/v1/resources";
  std::string API_LevelData = "/api/v1/levels";
  std::string API_VersionDetails = "/api/v1/version";
  std::string remoteConfigURL;
  std::string geolocationURL;
  std::string warehouseURL;
  std::string experimentURL;
  SW_RECORD(ContentSettings, mode, platform, API_MainTestingURL, encryptionKey_Live, encryptionKey_Test,
            game_id_test, game_id_live, level_variant_id_live, level_variant_id_test, API_GenerateUser,
            API_UpdateUserProfile, API_Resources, API_LevelData, API_VersionDetails, remoteConfigURL,
            geolocationURL, warehouseURL, experimentURL)

  static constexpr const char* kFileName = "content.json";
  // The embedded backend's database in the data folder (no download may take its name).
  static constexpr const char* kEmbeddedDatabaseName = "embedded-backend.db";

  // The settings in effect: loaded from the data folder on first use unless Set or Apply ran.
  static ContentSettings& Current();
  static void Set(ContentSettings settings);
  // Reads the settings file (when present) and then the options in argv; false, with an error log,
  // when an option is malformed or a named file cannot be read. Makes the result Current().
  static bool ApplyArguments(int argc, char** argv);
  // The same from a list of options (argv without the program name).
  static bool ApplyOptions(const std::vector<std::string>& options);
  // Reads a settings file; nullopt (logged) when it cannot be read or is not a JSON object.
  static std::optional<ContentSettings> LoadFile(const std::string& path);
  // Points every address at one server ("http://127.0.0.1:PORT").
  void UseServer(const std::string& baseUrl);
  // The backend the game will talk to, as the start line names it: the test backend's address, where
  // live mode finds its address, or that there is none.
  std::string BackendText() const;

  // The backend the game carries, answered inside the process: its origin and the password of its
  // archives. Set by the program before the options are read; none: a game without one.
  struct EmbeddedBackend {
    std::string origin;
    std::string archivePassword;
  };
  static void SetEmbeddedBackend(std::optional<EmbeddedBackend> backend);
  static const std::optional<EmbeddedBackend>& Embedded();
  // Points every address at the embedded backend, with its archive password (no-op without one).
  void UseEmbedded();
  // True when the addresses are the embedded backend's.
  bool IsEmbedded() const;
  // True when a backend outside the game is configured.
  bool HasRemoteBackend() const { return !API_MainTestingURL.empty() && !IsEmbedded(); }
  // The run goes on with the embedded backend: Current() uses it from now on (the stored settings
  // stay as they are). False when the game has none.
  static bool FallBackToEmbedded();
};

}  // namespace sw
