#pragma once
// Remote configuration values as the game's lower layers read them (booster prices...). The remote
// configuration controller (content/RemoteConfigManager) derives from this and is reached through
// `instance`; with none, callers keep their defaults.
#include <string>

#include "platform/GameObject.h"

namespace sw {

class RemoteValues : public Component {
 public:
  static inline Ref<RemoteValues> instance;
  // The value for the key as text; empty when the key has no value.
  virtual std::string GetValue(const std::string& key) const = 0;
};

}  // namespace sw
