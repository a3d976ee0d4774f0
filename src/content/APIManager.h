#pragma once
// The game's client for the studio backend: guest registration with its bearer token, level
// records, the resource list, profile updates, version details, and the archive download with its
// size check. Requests run as routines on this object and answer through callbacks; every outcome is
// also an analytics event. The token lives in the secret store and never reaches a log line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "content/ApiRecords.h"
#include "content/ContentSettings.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/net/Http.h"

namespace sw {

class APIManager : public Component {
 public:
  using FailFn = std::function<void()>;
  using PathFn = std::function<void(const std::string&)>;
  using ProgressFn = std::function<void(float)>;

  static inline Ref<APIManager> instance;

  // Deployment values, taken from ContentSettings::Current() when the object wakes.
  std::string API_MainTestingURL;
  std::string encryptionKey_Live;
  std::string encryptionKey_Test;
  int game_id_test = 0;
  int game_id_live = 1;
  int level_variant_id_live = 0;
  int level_variant_id_test = 0;
  std::string API_GenerateUser;
  std::string API_UpdateUserProfile;
  std::string API_Resources;
  std::string API_LevelData;
  std::string API_VersionDetails;

  // Bounds of an archive download. Archives are a few MiB; the ceiling matches what an archive may
  // unpack to (ZipLimits), and the low-speed check cuts off a server that stalls or trickles.
  struct DownloadLimits {
    double connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 1024;
    double lowSpeedSeconds = 30;
    uint64_t maxArchiveBytes = 256ull << 20;  // absolute ceiling, whatever the server announces
  };
  DownloadLimits downloadLimits;

  // Run-time state.
  std::string API_FinalMainURL;
  std::string encryptionKey_Final;
  int game_id = 0;
  int level_variant_id_final = 0;  // the chosen variant, for the level manager
  bool isAPIManagerReady = false;
  UserRegisterResponse userRegisterResponse;

  void ApplySettings(const ContentSettings& settings);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Registers a guest; the token is kept in the secret store.
  void GenerateUser(const UserInfo& userInfo, std::function<void(const RegisteredUserInfo&)> onSuccess,
                    FailFn onFailed);
  // Sends a profile update unless a registration is pending.
  void UpdateUserProfile(const UpdateUser& updateUser, std::function<void()> onSuccess, FailFn onFailed);
  // Stores the user as "PLAYER_DATA".
  void UpdateUserLocal(const RegisteredUserInfo& user);
  // The resource list, from the 24-hour cache when fresh (CatName is not used).
  void GetResourceData(const std::string& CatName, std::function<void(const GameResourceData&)> onSuccess,
                       FailFn onFailed);
  // Asks the backend for a level's record.
  void GetLevelData(int level_number, int varient_id, std::function<void(const LevelResponseData&)> onSuccess,
                    FailFn onFailed);
  // A coming level's record only, for what it tells of the level (its difficulty label): neither
  // stored as the last record nor counted in the analytics as a level fetch.
  void PeekLevelData(int level_number, int varient_id,
                     std::function<void(const LevelResponseData&)> onSuccess, FailFn onFailed);
  // The last level record stored.
  LevelResponseData GetLevelData() const;
  bool HasLevelData() const;
  // The version details (the cache expires at once).
  void GetVersionData(std::function<void(const VersionData&)> onSuccess, FailFn onFailed);
  // Downloads fileURL into the data folder, skipping it when a file of the same size is there. The
  // download may not grow past the size the HEAD announced (when one was made) nor the ceiling.
  void RequestFileDownload(const std::string& fileURL, const std::string& Log, PathFn onSuccess,
                           FailFn onFailed, ProgressFn Progress = {});

  bool isUserRegistered() const;
  bool Validate_User() const;
  bool isUserRegistrationFailedLastTime() const;
  std::string GetRegistrationData() const;
  RegisteredUserInfo GetPlayerData() const;
  std::string GetEncKey() const { return encryptionKey_Final; }
  std::string GetCountry() const;
  std::string GetCountryCode() const;
  // Calls back with (code, name) once the country is known.
  void GetCountryDetail(std::function<void(const std::string&, const std::string&)> callback);

  // The failure reason text of an error: no blanks, digits or other non-alphanumerics, 40 at most.
  static std::string CleanReason(const std::string& error);
  static std::string RemoveNumbers(const std::string& text);
  static std::string RemoveSpecialCharacters(const std::string& text);
  static std::string TruncateString(const std::string& text, int maxLength);
  // The local file name of a server address: its last path segment, percent-decoded; nullopt when
  // that could name anything but a plain file in the data folder.
  static std::optional<std::string> ArchiveNameOf(const std::string& url);
  // True for names of the game's own files in the data folder (settings, secret store and the like)
  // and for hidden names: no download or unpacked folder may take their place.
  static bool IsGameFileName(const std::string& name);

  Routine CheckFileSizeAndDownload(std::string fileURL, std::string Log, std::filesystem::path finalFilePath,
                                   PathFn onSuccess, FailFn onFailed, ProgressFn Progress);
  // expectedBytes: the size a HEAD announced, which caps the download (else only the ceiling does).
  Routine DownloadFile(std::string fileURL, std::string Log, std::filesystem::path finalFilePath,
                       PathFn onSuccess, FailFn onFailed, ProgressFn Progress,
                       std::optional<uint64_t> expectedBytes = std::nullopt);

 private:
  Routine ChooseBackend();
  Routine AddNewUser(std::string body, std::function<void(const RegisteredUserInfo&)> onSuccess,
                     FailFn onFailed);
  Routine UpdateUserInProfile(std::string body, std::function<void()> onSuccess, FailFn onFailed);
  Routine GetLevelDataAsync(int level_number, std::string body,
                            std::function<void(const LevelResponseData&)> onSuccess, FailFn onFailed,
                            bool remember = true);
  Routine CachedGet(std::string path, std::string nextKey, std::string dataKey, bool keepForADay,
                    std::string successEvent, std::string failedEvent,
                    std::function<void(const std::string&)> onBody);
  Routine WaitForCountry(std::function<void(const std::string&, const std::string&)> callback);
  std::string Bearer() const;
  static void ForgetRejectedToken(const HttpResponse& response);
  void LogFailure(const std::string& eventName, const HttpResponse& response) const;
};

}  // namespace sw
