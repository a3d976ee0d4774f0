#pragma once
// Calls out of the booster controller to the panels, texts and logs above it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

// Calls out of the boosters to the layers above them. Unset hooks drop the call.
struct PowerUpHooks {
  // Booster purchase panel: purchase name, title, picture, message, continuation on close.
  static inline std::function<void(const std::string&, const std::string&, SpritePtr, const std::string&,
                                   std::function<void()>)>
      openPurchasePanel;
  // Booster reveal panel: title, picture, fly-to target, continuation after the claim.
  static inline std::function<void(const std::string&, SpritePtr, GameObject*, std::function<void()>)>
      openRevealPanel;
  // Localized text by key (the key itself when unset).
  static inline std::function<std::string(const std::string&)> localizedText;
  // Product-analytics wrapper: CustomEvent and LevelCustomEvent.
  static inline std::function<void(const std::string&,
                                   const std::vector<std::pair<std::string, std::string>>&)>
      customEvent;
  static inline std::function<void(const std::string&,
                                   const std::vector<std::pair<std::string, std::string>>&)>
      levelCustomEvent;
  // Publisher SDK property log: pName, pValue, priority, level.
  static inline std::function<void(const std::string&, const std::string&, int, int)> propertyLog;
  // The game's toast line.
  static inline std::function<void(const std::string&)> showToast;
  static void Reset();  // unwires every hook
};

}  // namespace sw
