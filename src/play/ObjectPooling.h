#pragma once
// Pools of reusable coin pictures and effects of the gameplay scene (provided in its context).
#include <vector>

#include "board/BoardTheme.h"
#include "platform/GameObject.h"

namespace sw {

class ObjectPooling : public Component {
 public:
  Prefab coinObject;
  int coinObjectSize = 10;
  std::vector<Ref<GameObject>> coinObjectList;
  int objectIndex = 0;
  Prefab matchEffectObject;
  int effectObjectSize = 3;
  std::vector<Ref<GameObject>> effectObjectList;
  Prefab magicTrailEffect;
  int magicTrailEffectSize = 10;
  std::vector<Ref<GameObject>> magicTrailEffectList;

  // Takes the pictures' templates (the board theme's, or a scene's own).
  void UseTemplates(const BoardTheme::PoolPictures& pictures);

  void Start() override;  // fills the pools (the trail pool only once the magic booster is unlocked)

  // An inactive coin, round-robin; a new one when the one at the index is busy.
  GameObject* GetCoinObject();
  // The first inactive match effect; a new one when all are busy.
  GameObject* GetMatchEffectObject();
  GameObject* GetTrailEffectObject();
  // Hides the object after delay seconds of game time (at once when delay is 0 or less).
  void ReturnObjectToPool(GameObject* object, float delay);

 private:
  GameObject* Make(const Prefab& prefab);
  GameObject* FirstInactive(std::vector<Ref<GameObject>>& list, const Prefab& prefab);
};

}  // namespace sw
