#pragma once
// The game's toast line ("Rewarded video unavailable", lock messages) as the services below the
// scenes ask for it. ToastManager registers itself (Service<Toast>); with none the line is only
// logged by its caller. A text that is a key of the strings table shows in the player's language.
#include <string>

#include "platform/Service.h"

namespace sw {

class Toast {
 public:
  virtual ~Toast() = default;
  virtual void ShowToast(const std::string& text) = 0;
  // Shows the line on the registered toast; false when there is none.
  static bool Show(const std::string& text);
};

}  // namespace sw
