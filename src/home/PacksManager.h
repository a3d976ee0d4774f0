#pragma once
// The item packs of the packs tab: themed sets of goods, each unlocked once the player reaches its
// level (stored under the pack's name, 1 once unlocked; keys only ever go from absent to 1). A pack
// unlocked at the current level is revealed with GoodsPackUnlockAnimation flying to the packs tab;
// unlocked packs have their pictures loaded through the item-pack loader, and packs unlocking within
// the next 5 levels are fetched ahead.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace sw {

class GoodsPackUnlockAnimation;

struct ObjectPackInfo {
  std::string packName;                              // stored-settings key and localization key
  int32_t packUnlockLevel = 1;                       // 1: owned by a new player
  Ref<GameObject> packUnlockObject, packLockObject;  // the tile's two looks
  // What the reveal panel shows: makes one copy under the parent it is given.
  std::function<GameObject*(Transform*)> packIntroObject;
};

class PacksManager : public Component {
 public:
  Ref<GameObject> packsTab;           // the packs tab content
  Ref<GameObject> packTabButton;      // where revealed packs fly to
  std::vector<ObjectPackInfo> Packs;  // in unlock order
  Ref<GameObject> newPackUnlockPanel;
  Ref<GoodsPackUnlockAnimation> unlockAnimation;
  bool isPanelOpen = false;  // the reveal is up; other panels wait for it
  float checkDelay = 1;      // seconds after start before the unlock check
  // Switches to the packs tab after a reveal is claimed (the home screen's PackScreenOpen).
  std::function<void()> openPacksTab;
  std::function<void(int)> showGoods;  // opens the goods card of a pack

  void Start() override;
  void OnDestroy() override;

  // The walk over the packs: marks the owned ones, reveals the one of this level, shows the
  // unlocked looks and loads their pictures, then asks for the packs of the next 5 levels.
  void CheckObjectPacksUnlock();
  void UnlockObjectPacks(int index);
  void RewardClaim();
  // A pressed tile: an unlocked pack plays its tap and shows its goods; a locked one says (a toast)
  // the level that opens it.
  void PackClick(int index);
  bool IsUnlocked(int index) const;

  // The unlock levels of every pack, for the item-pack loader's look-ahead.
  std::vector<int> UnlockLevels() const;
};

}  // namespace sw
