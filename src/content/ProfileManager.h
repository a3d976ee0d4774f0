#pragma once
// Builds the guest registration at start-up and re-sends one that failed on an earlier run.
#include <string>

#include "content/ApiRecords.h"
#include "platform/GameObject.h"

namespace sw {

class ProfileManager : public Component {
 public:
  static inline Ref<ProfileManager> instance;

  bool isClicked = false;  // a registration is under way
  RegisteredUserInfo registeredUser;

  void Awake() override;
  void OnDestroy() override;
  // Re-sends a pending registration, or registers a new guest when there is none.
  void ExecuteRegistration();
  // Registers a guest with a random name and the stored country.
  void RegisterUser();
  // `length` random letters, the first upper case.
  static std::string GenerateRandomName(int length);
};

}  // namespace sw
