#pragma once
// The booster kinds and the keys each keeps: its stored count, its stored unlock flag, its remote
// price, the purchase panel's name and texts and its publisher property. The one place these names
// are written; the level controller, the pools, the boosters and the purchase panel read it.
#include <array>
#include <string_view>

namespace sw {

enum class BoosterKind { Magnet, Shuffle, TimeFreeze, Magic, AddTime };

struct BoosterInfo {
  BoosterKind kind;
  const char* key;           // press, hint and lock-toast name ("magnet")
  const char* name;          // purchase name ("Magnet"); its purchase log is name + "_Booster_Purchased"
  const char* countKey;      // stored count
  const char* lockKey;       // stored unlock flag (1: unlocked); "" for one that is never locked
  const char* priceKey;      // remote price in coins
  const char* titleKey;      // purchase panel title text ("" when the panel is not opened by a press)
  const char* msgKey;        // purchase panel message text
  const char* propertyName;  // publisher property logged at the free teaching use
  int propertyPriority;
};

inline constexpr std::array<BoosterInfo, 5> kBoosters{{
    {BoosterKind::Magnet, "magnet", "Magnet", "MagnetPowerUp", "magnetLock",
     "Android_Magnet_Coin_Price_InGamePlay", "magnet_title", "magnet_msg", "Magnet", 1},
    {BoosterKind::Shuffle, "shuffle", "Shuffle", "ShufflePowerUp", "shuffleLock",
     "Android_Shuffle_Coin_Price_InGamePlay", "shuffle_title", "shuffle_msg", "Shuffle", 2},
    {BoosterKind::TimeFreeze, "freeze", "TimeFreeze", "FreezePowerUp", "timeFreezeLock",
     "Android_TimeFreeze_Coin_Price_InGamePlay", "freeze_title", "freeze_msg", "Freeze_Time", 3},
    {BoosterKind::Magic, "magic", "Magic", "MagicPowerUp", "magicLock", "Android_Magic_Coin_Price_InGamePlay",
     "", "", "", 0},
    {BoosterKind::AddTime, "addTime", "AddTime", "AddTimePowerUp", "",
     "Android_AddTime_Coin_Price_InGamePlay", "", "", "", 0},
}};

// The level at which a new player is taught each booster and it unlocks; the level sequence gives
// that level a board where the booster helps.
constexpr int BoosterUnlockLevel(BoosterKind kind) {
  switch (kind) {
    case BoosterKind::Magnet:
      return 2;
    case BoosterKind::Shuffle:
      return 4;
    case BoosterKind::TimeFreeze:
      return 6;
    case BoosterKind::AddTime:
      return 8;
    case BoosterKind::Magic:
      return 11;
  }
  return 1;
}

// The magic wand's first-use message was shown.
inline constexpr const char* kMagicMsgKey = "MagicMsg";

constexpr const BoosterInfo& BoosterRow(BoosterKind kind) { return kBoosters[static_cast<int>(kind)]; }

// The kind with that purchase name; nullptr when none.
constexpr const BoosterInfo* BoosterByName(std::string_view name) {
  for (const BoosterInfo& b : kBoosters)
    if (name == b.name) return &b;
  return nullptr;
}

}  // namespace sw
