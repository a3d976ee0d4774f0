#pragma once
// The level controller as the board sees it. The board only places, moves and matches items; the
// level's clock, combo, coins and result belong to the controller above it (play/GameManager), which
// derives from this and is provided under it in the gameplay scene's context; a board component reaches
// it with `SceneContext::Near<BoardLevel>(*this)`, so a scene built in the background never talks to
// the previous scene's controller. The fields are the board's share of the
// controller's state: the looks the gameplay scene template gives the board and the live-item list.
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/SceneContext.h"

namespace sw {

class ItemReferance;

class BoardLevel : public Component {
 public:
  // Theme resources (gameplay scene template).
  SpritePtr Frame_1, Box_1, Box_2, Box_1_Close;
  Prefab RopeLock, FrameChainLock, FrameCurtain;
  Color stackItemColor = Color::white();
  std::string TMPro_Font_Asset = "NotoSans-Bold";

  std::vector<Ref<ItemReferance>> GoodsItemsObject;  // every item still on the board
  bool startTimer = false;                           // the first pick-up starts the level clock
  bool isLevelOnBording = false;                     // an onboarding level: no clock, no coins
  Ref<GameObject> BottomMaxY;                        // the floor marker of the placed level

  // Advances the combo and returns the new count.
  virtual int ComboEnable() = 0;
  // Awards coins for a match at the position.
  virtual void SpawnCoin(Vector3 position, int coins) = 0;
  // Drops dead entries from the live-item list.
  virtual void RemoveItemReferance() = 0;
  // Win test.
  virtual void CheckLevelComplated() = 0;
  // Loses the level with the reason ("shuffle": no move left).
  virtual void LevelFailed(const std::string& flag) = 0;
  // Hides the failed panel (the last match clears the board).
  virtual void LevelFailPanelCloseForceFully() = 0;
  // The match that clears the board was made: the level is won unless it was already decided.
  virtual void LastMatchMade() = 0;
  // A falling frame is on the board: the floor shows at BottomMaxY, once.
  virtual void GetGameplayBottomMaxValue() = 0;
  // The match burst at a matched item's place.
  virtual void ShowMatchEffect(Vector3 position, float rotation) = 0;
};

}  // namespace sw
