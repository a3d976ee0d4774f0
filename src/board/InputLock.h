#pragma once
// The board's input lock. A panel, a tutorial, a booster or the end of a level takes it under its
// own name and releases that name when it is done; the board takes no press and the level clock
// stands while anyone holds it. Names make a holder that was left behind visible (the driver's
// state, the verbose log) instead of a board that silently stays frozen.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace sw {

// The holders' names, one per owner.
namespace InputHolder {
inline constexpr std::string_view kLevelEnd = "level.end";              // the level is won or lost
inline constexpr std::string_view kPause = "pause";                     // pause panel and its quit step
inline constexpr std::string_view kLevelFailed = "panel.levelFailed";   // the failed panel is up
inline constexpr std::string_view kLevelStart = "panel.levelStart";     // a booster taught on the start panel
inline constexpr std::string_view kPurchase = "panel.purchase";         // the booster purchase panel
inline constexpr std::string_view kOnboarding = "tutorial.onboarding";  // the first level's guided moves
inline constexpr std::string_view kTimerTutorial = "tutorial.timer";    // the level clock is introduced
inline constexpr std::string_view kBoosterTutorial =
    "tutorial.booster";                                               // a newly unlocked booster is taught
inline constexpr std::string_view kMagicTutorial = "tutorial.magic";  // the wand's charge is explained
inline constexpr std::string_view kPreLevel = "booster.preLevel";     // boosters chosen before the level
inline constexpr std::string_view kAddTime = "booster.addTime";
inline constexpr std::string_view kMagnet = "booster.magnet";
inline constexpr std::string_view kShuffle = "booster.shuffle";
inline constexpr std::string_view kMagic = "booster.magic";
}  // namespace InputHolder

class InputLock {
 public:
  // Taking a name twice holds it once: each owner either holds the lock or does not.
  static void Take(std::string_view holder) {
    if (HeldBy(holder)) return;
    holders_.emplace_back(holder);
    Debug::LogVerbose("input lock: taken by " + std::string(holder) + " (" + Describe() + ")");
  }
  static void Release(std::string_view holder) {
    auto it = std::find(holders_.begin(), holders_.end(), holder);
    if (it == holders_.end()) return;
    holders_.erase(it);
    Debug::LogVerbose("input lock: released by " + std::string(holder) + " (" + Describe() + ")");
  }
  // A new level or a scene change: nothing of the last one may keep the board.
  static void ReleaseAll(std::string_view why) {
    if (holders_.empty()) return;
    Debug::LogVerbose("input lock: " + std::string(why) + " frees it from " + Describe());
    holders_.clear();
  }
  static bool Held() { return !holders_.empty(); }
  static bool HeldBy(std::string_view holder) {
    return std::find(holders_.begin(), holders_.end(), holder) != holders_.end();
  }
  // In the order they took it.
  static const std::vector<std::string>& Holders() { return holders_; }
  // "free" or the holders, comma-separated.
  static std::string Describe() {
    if (holders_.empty()) return "free";
    std::string out;
    for (const auto& h : holders_) out += (out.empty() ? "" : ", ") + h;
    return out;
  }

  // Holds the lock for a scope.
  class Scoped {
   public:
    explicit Scoped(std::string_view holder) : holder_(holder) { Take(holder_); }
    ~Scoped() { Release(holder_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    std::string holder_;
  };

 private:
  static inline std::vector<std::string> holders_;
};

}  // namespace sw
