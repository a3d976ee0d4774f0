/*
 * Hands a line to the registered toast; true means found, not shown.
 */
#include "services/Toast.h"

#include "platform/SafeCall.h"

namespace sw {

bool Toast::Show(const std::string& text) {
  Toast* t = Service<Toast>::Get();
  if (!t) return false;
  SafeCall("toast", [&] { t->ShowToast(text); });
  return true;
}

}  // namespace sw
