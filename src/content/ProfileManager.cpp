/*
 * Registers the player with the backend as a guest. ExecuteRegistration chooses the path: a body
 * left by a failed attempt is sent again, and otherwise an unregistered player goes through
 * RegisterUser, which builds a new UserInfo. Both send through APIManager::GenerateUser, but only
 * RegisterUser stores the answer in registeredUser and uses isClicked to block a second request.
 */
#include "content/ProfileManager.h"

#include <cctype>

#include "content/APIManager.h"
#include "content/ContentAnalytics.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/device/Locale.h"
#include "platform/store/Prefs.h"

namespace sw {

void ProfileManager::Awake() { ClaimSingleInstance(this, instance); }

void ProfileManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void ProfileManager::ExecuteRegistration() {
  auto* api = APIManager::instance.get();
  if (!api) {
    Debug::LogError("ProfileManager: no backend client");
    return;
  }
  if (api->isUserRegistrationFailedLastTime()) {
    auto info = ParseRecord<UserInfo>(api->GetRegistrationData());
    if (!info) {
      // An unreadable pending body can never succeed; drop it so a fresh registration can run.
      Prefs::DeleteKey("FAILED_ADD_USER_DATA");
      RegisterUser();
      return;
    }
    // The pending body is deleted only on success; the failure callback leaves it in place for a
    // later attempt.
    api->GenerateUser(
        *info,
        [](const RegisteredUserInfo&) {
          Prefs::DeleteKey("FAILED_ADD_USER_DATA");
          ContentAnalytics::LogFacade("User_ReRegistered_Success");
        },
        [] { ContentAnalytics::LogFacade("User_ReRegistered_Failed"); });
  } else if (!api->isUserRegistered()) {
    RegisterUser();
  }
}

void ProfileManager::RegisterUser() {
  if (isClicked) return;
  isClicked = true;
  auto* api = APIManager::instance.get();
  if (!api || api->isUserRegistered()) return;
  UserInfo info;
  info.game_id = api->game_id;
  info.name = GenerateRandomName(Random::Range(4, 8));
  info.profile_id = std::to_string(Prefs::GetInt("PROFILE_PIC_ID"));
  info.age = 14;
  info.sex = "Other";
  // If either value is missing both are written again, so that name and code come from the same
  // lookup.
  if (Prefs::GetString("COUNTRY_OF_PLAYER").empty() || Prefs::GetString("COUNTRY_CODE_OF_PLAYER").empty()) {
    Prefs::SetString("COUNTRY_OF_PLAYER", CountryInfo::GetCountryName());
    Prefs::SetString("COUNTRY_CODE_OF_PLAYER", CountryInfo::GetCountryCode());
  }
  info.country = Prefs::GetString("COUNTRY_OF_PLAYER");
  info.country_code = Prefs::GetString("COUNTRY_CODE_OF_PLAYER");
  info.user_type = "Guest";
  Ref<ProfileManager> self = this;
  api->GenerateUser(
      info,
      [self](const RegisteredUserInfo& user) {
        // The answer may arrive after this component is destroyed; the Ref then tests false and
        // nothing is written.
        if (!self) return;
        self->registeredUser = user;
        self->isClicked = false;
      },
      [self] {
        if (self) self->isClicked = false;
      });
}

std::string ProfileManager::GenerateRandomName(int length) {
  static const char* letters = "abcdefghijklmnopqrstuvwxyz";
  std::string name;
  // Relies on Range leaving out its upper bound: index 26 would be the string's terminating null.
  for (int i = 0; i < length; ++i) name += letters[Random::Range(0, 26)];
  // A length of 0 or less gives an empty name, which has no first letter to change.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace sw
