#pragma once
// The boosters' screen part of the gameplay scene, built in code: a view with no booster rules. One
// button per booster of the controller (in its order) with its count badge, lock picture, free tag and
// hint animation, the magic meter with its fill, lock and pulse, the frozen look and countdown ring,
// the lock toasts, the reveal panel and the purchase panel. It fills each booster's view and sends
// the buttons' presses to the controller (PowerUpManager::Press).
//
// The scene calls BoosterHud::Build once after the gameplay scene's controllers exist:
//   BoosterHud::Build(PowerUpManager::Current(), hudCanvas);
// hudCanvas is the HUD canvas holding empty "BoosterSlot0".."BoosterSlot3" and "MagicMeterSlot"
// objects; without it (or without the slots) the boosters make their own canvas and slots.
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class PowerUpManager;
class NewItemCollectAnimation;
class PowerupPurchasePanel;

class BoosterHud {
 public:
  // Builds the looks under the canvas, fills pm's references and runs its controller start again
  // so the badges and locks show the stored state. Returns the root of what it made.
  static GameObject* Build(PowerUpManager* pm, Transform* hudCanvas = nullptr);
  // Makes sure the game's toast line (ToastManager) exists.
  static void InstallToast();
  // The booster purchase panel of the run (kept across scenes): the existing one, or a new one.
  static PowerupPurchasePanel* BuildPurchasePanel();
  // Opens the reveal panel made by the last Build, naming the booster and saying what it does;
  // without one the continuation runs at once.
  static void OpenRevealPanel(const std::string& title, SpritePtr picture, GameObject* target,
                              std::function<void()> continuation, const std::string& name = {},
                              const std::string& what = {});
  // The reveal panel made by the last Build.
  static inline Ref<NewItemCollectAnimation> revealPanel;
};

}  // namespace sw
