/*
 * Carries the game's traffic with its backend: registration, profile updates, level records, two
 * cached lists and file downloads. `ChooseBackend` first waits for the remote configuration, fills
 * in address, key and game id, and then sets `isAPIManagerReady`; requests need those values, so
 * they belong after it. Requests run as coroutines that poll for the answer once a frame and
 * report through callbacks. Answers are kept in `Prefs` and the login token in `Secrets`, where
 * later calls find them. A stored failed registration blocks profile updates and fresh list
 * fetches, and a 401 answer to a request with the login deletes the token.
 */
#include "content/APIManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>

#include "content/ContentAnalytics.h"
#include "content/RemoteConfigManager.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/device/AdvertisingId.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Notifications.h"
#include "platform/net/WebRequest.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"

namespace sw {
namespace {

constexpr const char* kAuthToken = "AUTH_TOKEN";
// The embedded backend's login is kept apart: a run on it (offline, or standing in for a server that
// cannot be reached) neither sends the server's token to it nor loses that token to its refusal.
constexpr const char* kEmbeddedAuthToken = "AUTH_TOKEN_EMBEDDED";

// Evaluated at each use, because the answer changes when the current settings move between the
// embedded backend and a server.
const char* TokenKey() { return ContentSettings::Current().IsEmbedded() ? kEmbeddedAuthToken : kAuthToken; }
constexpr const char* kPlayerData = "PLAYER_DATA";
constexpr const char* kFailedAddUser = "FAILED_ADD_USER_DATA";

// The request is returned unsent, so the caller can still add the authorization header before
// `Send`.
std::shared_ptr<WebRequest> PostJson(const std::string& url, const std::string& body) {
  return WebRequest::Post(url, body, {{"Content-Type", "application/json"}});
}

// Gives 0 to 15 for a hex digit in either case ('b' gives 11) and -1 for anything else;
// `ArchiveNameOf` uses the -1 to leave a malformed escape as it is.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- Life ----------------------------------------------------------------------------------------

void APIManager::ApplySettings(const ContentSettings& s) {
  // Test and live values are both copied; `ChooseBackend` later picks the set that the requests
  // use.
  API_MainTestingURL = s.API_MainTestingURL;
  encryptionKey_Live = s.encryptionKey_Live;
  encryptionKey_Test = s.encryptionKey_Test;
  game_id_test = s.game_id_test;
  game_id_live = s.game_id_live;
  level_variant_id_live = s.level_variant_id_live;
  level_variant_id_test = s.level_variant_id_test;
  API_GenerateUser = s.API_GenerateUser;
  API_UpdateUserProfile = s.API_UpdateUserProfile;
  API_Resources = s.API_Resources;
  API_LevelData = s.API_LevelData;
  API_VersionDetails = s.API_VersionDetails;
}

void APIManager::Awake() {
  if (!ClaimSingleInstance(this, instance)) return;
  ApplySettings(ContentSettings::Current());
}

void APIManager::Start() { StartCoroutine(ChooseBackend()); }

void APIManager::OnDestroy() {
  // Only the registered instance clears the pointer, so destroying a duplicate leaves the working
  // one reachable.
  if (instance.get() == this) instance.reset();
}

// Waits without a time limit for the remote configuration. If the configuration object is gone
// after the wait, or no address is found, the routine ends with `isAPIManagerReady` not set by it.
Routine APIManager::ChooseBackend() {
  while (!RemoteConfigManager::instance || !RemoteConfigManager::instance->isDataRetrived)
    co_await NextFrame{};
  co_await EndOfFrame{};
  auto* remote = RemoteConfigManager::instance.get();
  if (!remote) co_return;
  if (remote->isTesting()) {
    API_FinalMainURL = API_MainTestingURL;
    encryptionKey_Final = encryptionKey_Test;
    game_id = game_id_test;
    level_variant_id_final = level_variant_id_test;
  } else {
    // Live: the backend's address and game id from the remote configuration; where it has none, the
    // configured server (--server) and live game id stand in, so a server alone is enough to play.
    std::string idText = remote->GetValue("API_GameID");
    int id = game_id_live;
    if (!idText.empty()) {
      // The number must use up the whole text: "12x" parses as 12 but stops before the x, so it is
      // refused.
      auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
      if (ec != std::errc() || p != idText.data() + idText.size()) {
        Debug::LogError("API_GameID of the remote configuration is not a whole number: the live game id " +
                        std::to_string(game_id_live) + " stands in");
        // Needed because `from_chars` may already have written the leading digits into `id`, such
        // as the 12 of "12x".
        id = game_id_live;
      }
    }
    std::string url = remote->GetValue("API_URL");
    API_FinalMainURL = url.empty() ? API_MainTestingURL : url;
    if (API_FinalMainURL.empty()) {
      Debug::LogError(
          "No backend address: the remote configuration has no API_URL and no server is configured");
      co_return;
    }
    game_id = id;
    encryptionKey_Final = encryptionKey_Live;
    level_variant_id_final = level_variant_id_live;
  }
  isAPIManagerReady = true;
}

// --- Failure reasons -----------------------------------------------------------------------------

std::string APIManager::RemoveNumbers(const std::string& text) {
  std::string out;
  // The cast to unsigned char matters here and below: the character tests are undefined for
  // negative values, which plain char can hold for bytes outside ASCII.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string APIManager::RemoveSpecialCharacters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string APIManager::TruncateString(const std::string& text, int maxLength) {
  // A negative length gives an empty text; without this test the cast to size_t would turn it into
  // a huge limit.
  if (maxLength < 0) return {};
  if (text.size() <= static_cast<size_t>(maxLength)) return text;
  return text.substr(0, static_cast<size_t>(maxLength));
}

// Reduces an error to a short label for analytics, so that messages differing only in numbers or
// punctuation count as one reason. "Error 404: Not Found" becomes "ErrorNotFound", and anything
// beyond 40 characters is cut.
std::string APIManager::CleanReason(const std::string& error) {
  std::string noBlanks;
  for (char c : error)
    if (c != ' ') noBlanks += c;
  return TruncateString(RemoveSpecialCharacters(RemoveNumbers(noBlanks)), 40);
}

// The same values are passed twice because the two parameter sets differ in type: the status is a
// number in the first and text in the second.
void APIManager::LogFailure(const std::string& eventName, const HttpResponse& r) const {
  std::string reason = CleanReason(r.error);
  std::string country = GetCountry();
  ContentAnalytics::LogBoth(
      eventName, {{"Reason", reason}, {"ResponseCode", static_cast<int64_t>(r.status)}, {"Country", country}},
      {{"Reason", reason}, {"ResponseCode", std::to_string(r.status)}, {"Country", country}});
}

// Reads the token at the moment of the call, under the key of the backend then in use, so a login
// stored since the last request is picked up.
std::string APIManager::Bearer() const { return "Bearer " + Secrets::Get(TokenKey()); }

// A backend that no longer knows the stored token (its user store was reset) would refuse every
// request for ever: the token goes, and the next start registers the player again.
void APIManager::ForgetRejectedToken(const HttpResponse& r) {
  // Only a 401 costs the player the login. Other statuses and network failures leave the token in
  // place.
  if (r.status != 401 || !Secrets::Has(TokenKey())) return;
  Debug::LogWarning("The backend refused the stored login: registering again at the next start");
  Secrets::Delete(TokenKey());
}

// --- Registration --------------------------------------------------------------------------------

void APIManager::GenerateUser(const UserInfo& userInfo,
                              std::function<void(const RegisteredUserInfo&)> onSuccess, FailFn onFailed) {
  // The record is turned into text before the coroutine starts, so the caller's object need not
  // outlive this call.
  StartCoroutine(AddNewUser(ToJsonText(userInfo), std::move(onSuccess), std::move(onFailed)));
}

Routine APIManager::AddNewUser(std::string body, std::function<void(const RegisteredUserInfo&)> onSuccess,
                               FailFn onFailed) {
  const std::string tokenKey = TokenKey();  // the backend asked, even if another one serves by the answer
  auto request = PostJson(API_FinalMainURL + API_GenerateUser, body);
  request->Send();
  while (!request->IsDone()) co_await NextFrame{};
  // A copy, not a reference, because a successful answer with an unusable body is changed into a
  // failure below.
  HttpResponse r = request->Response();
  std::optional<UserRegisterResponse> parsed;
  if (r.isSuccess) {
    parsed = ParseRecord<UserRegisterResponse>(r.body);
    // An answer without a token registers nobody: it counts as a failed registration.
    if (!parsed || !parsed->token || parsed->token->empty()) {
      r.isSuccess = false;
      // The status keeps its received value, so analytics can show a 200 together with this
      // reason.
      r.error = "Invalid registration response";
    }
  }
  if (r.isSuccess) {
    userRegisterResponse = *parsed;
    // The token alone decides success; an answer without a user record still registers, with a
    // default record stored.
    RegisteredUserInfo user = parsed->user.value_or(RegisteredUserInfo{});
    // Player data and token are stored before the callback runs, so a callback that asks
    // `GetPlayerData` sees the new state.
    Prefs::SetString(kPlayerData, ToJsonText(user));
    Secrets::Set(tokenKey, *parsed->token);
    // A stored failed body means an earlier attempt went wrong, so this success is also logged as
    // a successful new attempt.
    if (Prefs::HasKey(kFailedAddUser)) ContentAnalytics::LogBoth("API_SR_Add_User_Attampt_Success");
    ContentAnalytics::LogBoth("API_SR_Add_User_Success");
    SafeCall("Backend callback", onSuccess, user);
  } else {
    SafeCall("Backend callback", onFailed);
    LogFailure("API_SR_Add_User_Failed", r);
    // Keeps the exact body that failed, which `GetRegistrationData` returns. It is written after
    // the failure callback, so `Validate_User` called inside that callback still gives the answer
    // from before this failure.
    Prefs::SetString(kFailedAddUser, body);
  }
}

// --- Profile update ------------------------------------------------------------------------------

void APIManager::UpdateUserProfile(const UpdateUser& updateUser, std::function<void()> onSuccess,
                                   FailFn onFailed) {
  // While a failed registration is on record nothing is sent, and the failure callback runs before
  // this method returns.
  if (Validate_User()) {
    StartCoroutine(UpdateUserInProfile(ToJsonText(updateUser), std::move(onSuccess), std::move(onFailed)));
    ContentAnalytics::LogBoth("API_Update_User_Profile");
  } else {
    SafeCall("Backend callback", onFailed);
    ContentAnalytics::LogBoth("API_Update_User_Profile_Failed");
  }
}

Routine APIManager::UpdateUserInProfile(std::string body, std::function<void()> onSuccess, FailFn onFailed) {
  auto request = PostJson(API_FinalMainURL + API_UpdateUserProfile, body);
  request->SetHeader("Authorization", Bearer());
  request->Send();
  while (!request->IsDone()) co_await NextFrame{};
  // A reference is enough, as the answer is not altered here and `request` lives in the coroutine
  // until it ends.
  const HttpResponse& r = request->Response();
  if (r.isSuccess) {
    Debug::LogVerbose("Profile update answer: " + r.body.substr(0, 200));
    ContentAnalytics::LogBoth("API_SR_Update_User_Profile_Success");
    SafeCall("Backend callback", onSuccess);
  } else {
    LogFailure("API_SR_Update_User_Profile_Failed", r);
    ForgetRejectedToken(r);
    SafeCall("Backend callback", onFailed);
  }
}

void APIManager::UpdateUserLocal(const RegisteredUserInfo& user) {
  // Replaces only the copy on the device; nothing is sent to the backend.
  Prefs::SetString(kPlayerData, ToJsonText(user));
}

// --- Level record --------------------------------------------------------------------------------

void APIManager::GetLevelData(int level_number, int varient_id,
                              std::function<void(const LevelResponseData&)> onSuccess, FailFn onFailed) {
  LevelRequest request{game_id, level_number, varient_id};
  StartCoroutine(
      GetLevelDataAsync(level_number, ToJsonText(request), std::move(onSuccess), std::move(onFailed)));
}

void APIManager::PeekLevelData(int level_number, int varient_id,
                               std::function<void(const LevelResponseData&)> onSuccess, FailFn onFailed) {
  // Same request as `GetLevelData`, but with `remember` false: the stored level record stays as it
  // is, and neither the success nor the failure event is logged.
  LevelRequest request{game_id, level_number, varient_id};
  StartCoroutine(
      GetLevelDataAsync(level_number, ToJsonText(request), std::move(onSuccess), std::move(onFailed), false));
}

Routine APIManager::GetLevelDataAsync(int level_number, std::string body,
                                      std::function<void(const LevelResponseData&)> onSuccess,
                                      FailFn onFailed, bool remember) {
  auto request = PostJson(API_FinalMainURL + API_LevelData, body);
  request->SetHeader("Authorization", Bearer());
  request->Send();
  while (!request->IsDone()) co_await NextFrame{};
  HttpResponse r = request->Response();
  std::optional<LevelResponseData> parsed;
  if (r.isSuccess) {
    // A successful status with a body that does not parse is turned into a failure, so the success
    // callback is only given a parsed record.
    parsed = ParseRecord<LevelResponseData>(r.body);
    if (!parsed) {
      r.isSuccess = false;
      r.error = "Invalid level response";
    }
  }
  if (r.isSuccess) {
    // One record is kept, and a newer one overwrites it. It is stored before the callback, so
    // `GetLevelData()` called there already returns this answer. The raw body is saved rather than
    // the parsed record, and is parsed again on reading.
    if (remember) {
      Prefs::SetString("IN_APP_LEVEL_DATA", r.body);
      Prefs::SetString("IN_APP_CURRENT_BUNCH_DATA_AVAILABLE", std::to_string(level_number));
    }
    SafeCall("Backend callback", onSuccess, *parsed);
    if (remember) ContentAnalytics::LogBoth("API_SR_LevelData_Get_Success");
  } else {
    if (remember)
      LogFailure("API_SR_LevelData_Get_Failed", r);
    else
      Debug::LogVerbose("level record " + std::to_string(level_number) + " not had: " + r.error);
    // Applies to a peek as well: a refused login is dropped even when the caller only looked
    // ahead.
    ForgetRejectedToken(r);
    SafeCall("Backend callback", onFailed);
  }
}

// Returns a default record when nothing is stored or the stored text does not parse;
// `HasLevelData` tells only whether something was stored.
LevelResponseData APIManager::GetLevelData() const {
  auto parsed = ParseRecord<LevelResponseData>(Prefs::GetString("IN_APP_LEVEL_DATA"));
  return parsed.value_or(LevelResponseData{});
}

bool APIManager::HasLevelData() const { return Prefs::HasKey("IN_APP_LEVEL_DATA"); }

// --- Cached lists --------------------------------------------------------------------------------

namespace {
// True while the stored next-fetch time lies ahead (or, for a list kept a day, is now at the latest).
bool CacheIsFresh(const std::string& nextKey, bool inclusive) {
  // A missing or unreadable time counts as stale, which leads to a new fetch rather than to old
  // data being served for ever.
  if (!Prefs::HasKey(nextKey)) return false;
  auto next = CultureDateTime::TryParse(Prefs::GetString(nextKey));
  if (!next) return false;
  auto now = DeviceClock::Now();
  // The two forms differ only at the exact moment: with both times at 12:00:00 the inclusive form
  // is fresh and the strict one is not.
  return inclusive ? now <= *next : now < *next;
}
}  // namespace

void APIManager::GetResourceData(const std::string& CatName,
                                 std::function<void(const GameResourceData&)> onSuccess, FailFn onFailed) {
  // The cache is asked before the registration check, so a fresh copy is served even while a
  // failed registration is on record. A stored copy that does not parse reaches the success
  // callback as a default record.
  if (CacheIsFresh("NEXT_TIME_TO_FETCH_GAME_RESORCE", true)) {
    auto data =
        ParseRecord<GameResourceData>(Prefs::GetString("GAME_RESORCE_DATA")).value_or(GameResourceData{});
    SafeCall("Backend callback", onSuccess, data);
    ContentAnalytics::LogBoth("API_GameResource_Data_Get_Static_Data");
    return;
  }
  if (!Validate_User()) {
    SafeCall("Backend callback", onFailed);
    ContentAnalytics::LogBoth("API_GameResource_Get_New_Data_Failed");
    return;
  }
  StartCoroutine(CachedGet(API_Resources, "NEXT_TIME_TO_FETCH_GAME_RESORCE", "GAME_RESORCE_DATA", true,
                           "API_SR_GameResorce_Get_Success", "API_SR_GameResorce_Get_Failed",
                           [onSuccess](const std::string& body) {
                             SafeCall("Backend callback", onSuccess,
                                      ParseRecord<GameResourceData>(body).value_or(GameResourceData{}));
                           }));
  ContentAnalytics::LogBoth("API_GameResource_Get_New_Data");
}

void APIManager::GetVersionData(std::function<void(const VersionData&)> onSuccess, FailFn onFailed) {
  // `CachedGet` stores the fetch time itself as the expiry of this list, and the comparison is
  // strict, so the copy is already stale when written. It is served again only if the device clock
  // then reads an earlier time.
  if (CacheIsFresh("NEXT_TIME_TO_FETCH_VERSION_DETAILS", false)) {
    auto data = ParseRecord<VersionData>(Prefs::GetString("VERSION_DETAILS_DATA")).value_or(VersionData{});
    SafeCall("Backend callback", onSuccess, data);
    ContentAnalytics::LogBoth("API_VersionDetails_Get_Static_Data");
    return;
  }
  if (!Validate_User()) {
    SafeCall("Backend callback", onFailed);
    ContentAnalytics::LogBoth("API_VersionDetails_Get_New_Data_Failed");
    return;
  }
  StartCoroutine(CachedGet(API_VersionDetails, "NEXT_TIME_TO_FETCH_VERSION_DETAILS", "VERSION_DETAILS_DATA",
                           false, "API_SR_VersionDetails_Get_Success", "API_SR_VersionDetails_Get_Failed",
                           [onSuccess](const std::string& body) {
                             SafeCall("Backend callback", onSuccess,
                                      ParseRecord<VersionData>(body).value_or(VersionData{}));
                           }));
  ContentAnalytics::LogBoth("API_VersionDetails_Get_New_Data");
}

// Shared fetch for both lists: it asks for the path with the game id appended (path + "/7" for
// game id 7), checks the body, stores it with its expiry and passes the raw text to `onBody`,
// which does the parsing.
Routine APIManager::CachedGet(std::string path, std::string nextKey, std::string dataKey, bool keepForADay,
                              std::string successEvent, std::string failedEvent,
                              std::function<void(const std::string&)> onBody) {
  auto request = WebRequest::Get(API_FinalMainURL + path + "/" + std::to_string(game_id));
  request->SetHeader("Authorization", Bearer());
  request->Send();
  while (!request->IsDone()) co_await NextFrame{};
  HttpResponse r = request->Response();
  // A body that is not a JSON object would otherwise be served from the cache for a whole day.
  if (r.isSuccess && !ParseJson(r.body).value_or(Json()).is_object()) {
    r.isSuccess = false;
    r.error = "Invalid response";
  }
  if (!r.isSuccess) {
    LogFailure(failedEvent, r);
    ForgetRejectedToken(r);
    co_return;
  }
  // The data goes in before its expiry. If the run stops between the two writes, the old expiry
  // still applies and no fresh time can stand beside a missing body.
  Prefs::SetString(dataKey, r.body);
  // A list kept for a day fetched at 10:00 stays fresh up to 10:00 the next day; the other one
  // expires at the moment it was fetched.
  auto next = DeviceClock::Now() + (keepForADay ? std::chrono::hours(24) : std::chrono::hours(0));
  Prefs::SetString(nextKey, CultureDateTime::Format(next));
  ContentAnalytics::LogBoth(successEvent);
  onBody(r.body);
}

// --- Stored registration and country -------------------------------------------------------------

bool APIManager::isUserRegistered() const { return Secrets::Has(TokenKey()); }
// Tells only that no failed registration is on record. It does not look for a token;
// `isUserRegistered` does that.
bool APIManager::Validate_User() const { return !Prefs::HasKey(kFailedAddUser); }
bool APIManager::isUserRegistrationFailedLastTime() const { return Prefs::HasKey(kFailedAddUser); }
std::string APIManager::GetRegistrationData() const { return Prefs::GetString(kFailedAddUser); }

RegisteredUserInfo APIManager::GetPlayerData() const {
  return ParseRecord<RegisteredUserInfo>(Prefs::GetString(kPlayerData)).value_or(RegisteredUserInfo{});
}

std::string APIManager::GetCountry() const { return Prefs::GetString("COUNTRY_OF_PLAYER"); }
std::string APIManager::GetCountryCode() const { return Prefs::GetString("COUNTRY_CODE_OF_PLAYER"); }

void APIManager::GetCountryDetail(std::function<void(const std::string&, const std::string&)> callback) {
  // The test here is on the country code, while `WaitForCountry` waits for the country name.
  // Whoever stores the two must have the code in place by the time the name appears, because the
  // waiting routine reads both at that point.
  if (Prefs::HasKey("COUNTRY_CODE_OF_PLAYER")) {
    SafeCall("Backend callback", callback, GetCountryCode(), GetCountry());
    return;
  }
  StartCoroutine(WaitForCountry(std::move(callback)));
}

// Polls once a frame without a time limit, so the callback stays pending for as long as no country
// is stored.
Routine APIManager::WaitForCountry(std::function<void(const std::string&, const std::string&)> callback) {
  while (!Prefs::HasKey("COUNTRY_OF_PLAYER")) co_await NextFrame{};
  SafeCall("Backend callback", callback, GetCountryCode(), GetCountry());
}

// --- File download -------------------------------------------------------------------------------

std::optional<std::string> APIManager::ArchiveNameOf(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  auto slash = path.find_last_of('/');
  std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name is decoded before it is checked, so a separator written as an escape is noticed:
  // "..%2Fx" becomes "../x" and is refused.
  std::string name;
  for (size_t i = 0; i < segment.size(); ++i) {
    // An escape needs two hex digits after the percent sign; otherwise the sign is kept as text,
    // so "a%2" stays "a%2".
    if (segment[i] == '%' && i + 2 < segment.size() + 0 && HexValue(segment[i + 1]) >= 0 &&
        HexValue(segment[i + 2]) >= 0) {
      name += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
      // Steps over the two digits, so decoding happens once only: "%252F" gives "%2F", not a
      // slash.
      i += 2;
    } else {
      name += segment[i];
    }
  }
  // A server names a file; it may not steer where that file goes, nor replace one of the game's own.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos || IsGameFileName(name))
    return std::nullopt;
  return name;
}

// Reserves the game's own files, so a download cannot replace them. With "prefs.db" as an own
// name, "prefs.db" and "prefs.db-wal" are reserved but "prefs.db2" is not. An empty name counts as
// reserved, and testing for it first keeps `front()` off an empty string. A new store file in the
// data folder belongs in this list.
bool APIManager::IsGameFileName(const std::string& name) {
  if (name.empty() || name.front() == '.') return true;  // temporary and staging files
  for (const char* own :
       {Prefs::kFileName, Secrets::kFileName, AdvertisingId::kFileName, Notifications::kFileName,
        ContentSettings::kFileName, ContentSettings::kEmbeddedDatabaseName}) {
    // SQLite keeps side files beside a database ("prefs.db-wal", "prefs.db-journal").
    if (name.rfind(own, 0) == 0 && (name.size() == std::strlen(own) || name[std::strlen(own)] == '-'))
      return true;
  }
  return false;
}

// Decides between three paths: an unusable name fails at once, an existing file goes through the
// size check, and a new one is downloaded directly. The address alone determines the target, so
// two addresses ending in the same name share one file.
void APIManager::RequestFileDownload(const std::string& fileURL, const std::string& Log, PathFn onSuccess,
                                     FailFn onFailed, ProgressFn Progress) {
  Debug::LogVerbose("LEVEL_DATA FILE DOWNLOAD REQUESTED :" + fileURL);
  auto name = ArchiveNameOf(fileURL);
  if (!name) {
    Debug::LogError("Refused a download address without a plain file name: " + fileURL);
    HttpResponse r;
    r.error = "Invalid file address";
    ContentAnalytics::LogBoth("API_SR_FileDownload_Failed",
                              {{"Reason", CleanReason(r.error)},
                               {"When", Log},
                               {"ResponseCode", int64_t{0}},
                               {"Country", GetCountry()}},
                              {{"Reason", CleanReason(r.error)}, {"When", Log}, {"ResponseCode", "0"}});
    SafeCall("Backend callback", onFailed);
    return;
  }
  auto target = DataFolder::Path() / *name;
  // With an error code `exists` does not throw; a file that cannot be examined counts as absent
  // and is downloaded.
  std::error_code ec;
  if (std::filesystem::exists(target, ec))
    StartCoroutine(CheckFileSizeAndDownload(fileURL, Log, target, std::move(onSuccess), std::move(onFailed),
                                            std::move(Progress)));
  else
    StartCoroutine(
        DownloadFile(fileURL, Log, target, std::move(onSuccess), std::move(onFailed), std::move(Progress)));
}

// Asks the server for the size alone and keeps the local file when it matches. Contents are not
// compared, so a changed file of the same length is taken as current.
Routine APIManager::CheckFileSizeAndDownload(std::string fileURL, std::string Log,
                                             std::filesystem::path finalFilePath, PathFn onSuccess,
                                             FailFn onFailed, ProgressFn Progress) {
  std::error_code ec;
  std::optional<uint64_t> expected;
  // Tested again here because the file may have gone since the request; it is then downloaded with
  // no expected size.
  if (std::filesystem::exists(finalFilePath, ec)) {
    auto head = WebRequest::Head(fileURL);
    head->Send();
    while (!head->IsDone()) co_await NextFrame{};
    const HttpResponse& r = head->Response();
    // Without an answer about the size the whole request fails, even though a local file exists.
    if (!r.isSuccess) {
      Debug::LogError("Failed to get file info: " + r.error);
      SafeCall("Backend callback", onFailed);
      co_return;
    }
    auto length = r.ContentLength();
    auto size = std::filesystem::file_size(finalFilePath, ec);
    // The file is kept only if the server gave a length, the local size could be read and the two
    // are equal. A missing length leads to a new download.
    if (length && !ec && static_cast<uint64_t>(*length) == size) {
      Debug::LogVerbose("File -------------File already exists and sizes match. No need to download.");
      SafeCall("Backend callback", onSuccess, finalFilePath.string());
      co_return;
    }
    Debug::LogVerbose("File -------------File sizes do not match. Downloading new file.");
    // With 900 bytes on disk and 1000 announced, 1000 is handed on as the most this download may
    // bring.
    if (length) expected = static_cast<uint64_t>(*length);
  }
  co_await DownloadFile(fileURL, Log, finalFilePath, std::move(onSuccess), std::move(onFailed),
                        std::move(Progress), expected);
}

Routine APIManager::DownloadFile(std::string fileURL, std::string Log, std::filesystem::path finalFilePath,
                                 PathFn onSuccess, FailFn onFailed, ProgressFn Progress,
                                 std::optional<uint64_t> expectedBytes) {
  // The body goes to a temporary file and replaces the target only once complete, so an interrupted
  // download never counts as an archive.
  auto request = WebRequest::Download(fileURL, finalFilePath);
  const DownloadLimits limits = downloadLimits;
  uint64_t cap = limits.maxArchiveBytes;
  // The smaller of the two limits applies, and 0 means that a side sets none: 500 allowed and 300
  // expected gives 300, 0 and 300 gives 300, and 500 without an expected size stays 500.
  if (expectedBytes && *expectedBytes > 0) cap = cap ? std::min(cap, *expectedBytes) : *expectedBytes;
  request->SetConnectTimeout(limits.connectTimeoutSeconds)
      .SetLowSpeedLimit(limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds)
      .SetMaxDownloadBytes(cap);
  request->Send();
  while (!request->IsDone()) {
    // Runs once a frame while the transfer lasts, so the callback should be quick and must accept
    // the same value several times.
    SafeCall("Backend callback", Progress, request->Progress());
    co_await NextFrame{};
  }
  const HttpResponse& r = request->Response();
  if (r.isSuccess) {
    // The loop ends as soon as the request is done, possibly before the last value was passed on,
    // so completion is reported explicitly ahead of the success callback.
    SafeCall("Backend callback", Progress, 100.0f);
    Debug::LogVerbose("LEVEL_DATA FILE DOWNLOAD SUCCESS");
    ContentAnalytics::LogBoth("API_SR_FileDownload_Success", {{"When", Log}}, {{"When", Log}});
    SafeCall("Backend callback", onSuccess, finalFilePath.string());
  } else {
    std::string reason = CleanReason(r.error);
    ContentAnalytics::LogBoth(
        "API_SR_FileDownload_Failed",
        {{"Reason", reason},
         {"When", Log},
         {"ResponseCode", static_cast<int64_t>(r.status)},
         {"Country", GetCountry()}},
        {{"Reason", reason}, {"When", Log}, {"ResponseCode", std::to_string(r.status)}});
    SafeCall("Backend callback", onFailed);
  }
}

}  // namespace sw
