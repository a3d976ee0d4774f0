#pragma once
// The coins a level earns: each match's coins fly from the match to the HUD's coin and count up as
// they land. The complete panel reads the total and multiplies it (the rewarded offers) through this
// interface; the wallet is credited by that panel, once, with what is here.
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"

namespace sw {

class LevelCoins : public Component {
 public:
  Ref<SceneContext> context;   // the scene's controllers (the boosters, the pools)
  Ref<Text> LevelcoinText;     // the HUD's count (template)
  Ref<GameObject> CoinTarget;  // where the coins fly to

  // The coins earned so far in this level.
  int Earned() const { return earned_; }
  // A new level starts at none.
  void Reset();
  // Earns the coins at once, with no flight (a negative count takes coins back).
  void Add(int coins);
  // Earns the coins and flies coin pictures from the position to CoinTarget.
  void Spawn(Vector3 position, int coins);
  // The earned coins times the factor, kept within an int (a rewarded offer); returns the new total.
  int Multiply(int factor);
  // The product kept within an int.
  static int Multiplied(int coins, int factor);

 private:
  int earned_ = 0;
  void ShowCount();
};

}  // namespace sw
