#pragma once
// What the reward panels of the meta game (the magic tool chest, the reward claim panel, the free
// offers) need from the screens around them and from the stores, in one place.
//
// The home screen registers HomeRewardFeedback (Service<HomeRewardFeedback>): the coin and lives
// pictures and the play button that rewards fly to, the effects played when they arrive and the coin
// text refresh. With none registered, rewards are still credited; only the feedback is skipped.
// Infinite lives go to the lives controller (LifeManager), or to an InfiniteLives registered instead.
#include <string>

#include "platform/GameObject.h"
#include "platform/Service.h"

namespace sw {

class HomeRewardFeedback {
 public:
  virtual ~HomeRewardFeedback() = default;
  virtual GameObject* coinImg() = 0;
  virtual GameObject* livesImg() = 0;
  virtual GameObject* playBtn() = 0;
  virtual void CoinAddEffect() = 0;
  virtual void LivesAddEffect() = 0;
  virtual void PowerupAddEffect() = 0;
  virtual void CheckGameCurrencyUpdate() = 0;  // coin text = wallet balance
};

class InfiniteLives {
 public:
  virtual ~InfiniteLives() = default;
  virtual void SetupInfiniteLife(double hours) = 0;
};

struct MetaRewards {
  // Coins straight to the stored balance (capped at the 32-bit maximum, never below 0).
  static void AddStoredCoins(int amount);
  // A booster's stored count ("MagnetPowerUp", ...) raised by n (capped like the coins).
  static void AddBoosterCount(const std::string& countKey, int n);
  // An infinite-lives period; false when no lives controller takes it.
  static bool GiveInfiniteLife(double hours);
  static HomeRewardFeedback* Home() { return Service<HomeRewardFeedback>::Get(); }
  // The home screen's coin text and the board's booster counts, where those exist.
  static void RefreshCounts();
};

}  // namespace sw
