/*
 * Credits rewards by reading the stored balance or count, adding to it and writing the clamped sum
 * back, and passes infinite lives to a registered controller. The adders do not call
 * RefreshCounts; showing the new numbers is a separate step.
 */
#include "progression/MetaRewards.h"

#include <cstdint>
#include <limits>

#include "boosters/PowerUpManager.h"
#include "platform/SafeCall.h"
#include "platform/store/Prefs.h"
#include "progression/LifeManager.h"
#include "services/GamePreferences.h"

namespace sw {

namespace {
// Callers add in 64 bits first, so 2147483647 + 1 arrives as 2147483648 and is stored as
// 2147483647 instead of wrapping.
int32_t Capped(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < 0) return 0;
  return static_cast<int32_t>(v);
}
}  // namespace

void MetaRewards::AddStoredCoins(int amount) {
  GamePreferences::SetIngamecurrency(
      Capped(static_cast<int64_t>(GamePreferences::Ingamecurrency()) + amount));
}

void MetaRewards::AddBoosterCount(const std::string& countKey, int n) {
  if (countKey.empty()) return;
  Prefs::SetInt(countKey, Capped(static_cast<int64_t>(Prefs::GetInt(countKey)) + n));
}

bool MetaRewards::GiveInfiniteLife(double hours) {
  // A registered InfiniteLives ends the search, so one period never goes to both controllers.
  if (InfiniteLives* l = Service<InfiniteLives>::Get()) {
    SafeCall("infinite lives", [&] { l->SetupInfiniteLife(hours); });
    return true;
  }
  // The lives controller of the run.
  if (LifeManager* lives = Service<LifeManager>::Get()) {
    lives->SetupInfiniteLife(hours);
    return true;
  }
  return false;
}

void MetaRewards::RefreshCounts() {
  if (HomeRewardFeedback* h = Home()) SafeCall("coin text", [h] { h->CheckGameCurrencyUpdate(); });
  if (PowerUpManager* pm = PowerUpManager::Current()) pm->PowerUpAddUpdate("");
}

}  // namespace sw
