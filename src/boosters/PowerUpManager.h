#pragma once
// The booster controller of the gameplay scene: stored counts, unlocks and the free teaching use,
// the press rules, the count badges, the hint animations, the lock toast, the booster-use logs and
// the four in-level effects (magnet, shuffle, time freeze, magic wand) with the level-start boosters.
//
// The board and the level controller reach it through their interfaces (board/BoardBoosters.h,
// play/LevelFlow.h); it opens the purchase and reveal panels of its own layer and shows lines on the
// game's toast (services/Toast.h). Scene references may be none: every operation then skips that look.
// Its operations are defined by concern: PowerUpManager.cpp (start, inventory, presses),
// PowerUpHints.cpp, MagnetPowerUp.cpp, ShufflePowerUp.cpp, TimePowerUps.cpp, MagicPowerUp.cpp.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "boosters/MagnetPowerUpAnimator.h"
#include "boosters/ShuffleModel.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/SceneContext.h"
#include "platform/Tween.h"
#include "play/BoosterTable.h"
#include "play/LevelFlow.h"

namespace sw {

class GameManager;
class ItemReferance;
class FrameItemList;

class PowerUpManager : public LevelBoosters {
 public:
  // The booster controller of the scene on screen, from its context (the driver, the demo, the meta
  // rewards, tests).
  static PowerUpManager* Current() { return SceneContext::Of<PowerUpManager>(SceneContext::Active()); }
  // Provides the controller in its scene's context, under its own type and the level's view of it.
  static void Provide(SceneContext* context, PowerUpManager* manager);

  // The gameplay scene's context (set by Provide): the level controller, the pools.
  Ref<SceneContext> context;
  GameManager* Level() const;

  // --- Inventory, buttons, hints ---
  Ref<GameObject> pauseBtn;
  Ref<GameObject> newItemUnlockPanel;
  Ref<Button> magnetBtn, shuffleBtn, freezeBtn, magicBtn;
  Ref<GameObject> magnetUnlockObject, shuffleUnlockObject, timeFreezeUnlockObject;
  Ref<Text> magnet_Count_Text, shuffle_Count_Text, freeze_Count_Text;
  SpritePtr magnet_img, shuffle_img, freeze_img;
  Ref<CanvasGroup> magnetLock_Msg, shuffleLock_Msg, freezeLock_Msg, magicLock_Msg;
  Ref<GameObject> magnetFreeTag, shuffleFreeTag, freezeFreeTag;
  int magnetPowerupActiveLevel = BoosterUnlockLevel(BoosterKind::Magnet);
  int shufflePowerupActiveLevel = BoosterUnlockLevel(BoosterKind::Shuffle);
  int timeFreezePowerupActiveLevel = BoosterUnlockLevel(BoosterKind::TimeFreeze);
  std::string magnet_purchase_msg = "Collect 3 objects";
  std::string shuffle_purchase_msg = "Shuffle all objects";
  std::string freeze_purchase_msg = "Time freeze for 10 seconds";
  std::string magic_purchase_msg = "Change 6 objects";
  bool isMagnetuse = false, isShuffling = false, isFreezeTime = false, isMagicUse = false;
  Ref<Animator> p_Magnet, p_Shuffle, p_TimeFreeze;
  bool isMagnetHighlight = false, isShuffleHighlight = false, isFreezeHighlight = false;
  float lastPairMatchTime = 0;
  float lastPairMatchCounterTime = 20;
  bool isMagnetHighLightCall = false;

  // --- Magnet ---
  Prefab magnetAnimation;
  Ref<GameObject> magnet;
  std::vector<Ref<ItemReferance>> selectedItems;

  // --- Shuffle ---
  std::vector<Ref<FrameItemList>> frameItemLists;
  std::vector<Ref<GameObject>> itemList;
  Prefab shuffleEffect;
  int maxQuietShuffles = 10;         // quiet repeats before the level ends as a no-move failure
  int quietShuffleCount = 0;         // quiet repeats in a row of the current shuffle
  ShuffleModel::Result lastShuffle;  // what the last rearrangement computed (driver, tests)

  // --- Time freeze ---
  int _TimeFreezeSeconds = 10;
  Prefab freezeTrail;
  Ref<Image> freezeBaseImage;
  Prefab _FreezeParticle;
  Ref<GameObject> FreezeFrameParent;
  Ref<GameObject> counterOverlay;
  Ref<Text> counterTimeLeft;
  bool isFreezeTimeCounterStart = false;
  float currentFirdgeTime = 0;
  Ref<GameObject> currentFreezeParticle;

  // --- Magic meter and wand ---
  Ref<GameObject> magicSliderMain;
  Ref<Image> magicSliderFill, magicIcon, magicFrame;
  Ref<GameObject> lockItem;
  Prefab magicObject, magicTrail;
  bool isUseMagicPowerup = false;
  int sliderFillCount = 5;
  int sameItemGenerateCount = 6;
  std::string m_itemName;
  SpritePtr m_sprite;
  std::vector<std::pair<std::string, Ref<ItemReferance>>> items;
  std::vector<Ref<ItemReferance>> tempIRef;
  float timeInterval = 0.5f, waveFrequency = 2, waveAmplitude = 0.5f;
  float magicFill = 0;                // the meter's fill; mirrored into magicSliderFill
  int magicFillCount = 0;             // trails to the meter requested by matches
  bool isPowerUpBtnDisabled = false;  // the buttons were switched off and not yet on again

  void Awake() override;
  void Start() override;   // controller start: defaults and counters
  void Update() override;  // magnet hint wait and the freeze countdown
  void OnDestroy() override;

  // --- Inventory and presses ---
  // Lock pictures and, at a booster's unlock level, its reveal.
  void CheckPowerUpLock() override;
  // Applies the add-time and magic boosters chosen before the level.
  void InGamePowerupUse() override;
  // Refreshes the count badges; a booster key repeats that booster's press without sound.
  void PowerUpAddUpdate(const std::string& name);
  // Booster presses.
  void MagnetPowerUpClick(bool isClickSound);
  void ShufflePowerUpClick(bool isClickSound);
  void FreezePowerUpClick(bool isClickSound);
  // Lock toast of "magnet", "shuffle" or "freeze".
  void PowerUpLockClick(const std::string& name);
  // Continuations of the reveal panel: the button with its teaching focus.
  void MagnetPowerupUnlock();
  void ShufflePowerupUnlock();
  void FreezePowerupUnlock();
  // End the teaching without a use.
  void ShuffleOnBordingDisable();
  void TimeFreezeOnBordingDisable();
  // Booster buttons off / on (on after 0.5 s).
  void DisablePowerUPBtn() override;
  void EnablePowerUPBtn();
  // The buttons a won level switched off are on again at once for the next level on the board.
  void LevelPlaced() override;
  // A match happened: the magnet hint's wait restarts.
  void RestartLastPairTimer() override;
  void MagnetHighlighteEnable();
  void MagnetHighlighteDisable() override;
  void ShuffleHighlighteEnable();
  void ShuffleHighlighteDisable();
  // After 4 s: the shuffle hint when the board looks stuck.
  void CheckForShufflePowerupHighlight();
  void TimeFreezeHighlighteEnable() override;
  void TimeFreezeHighlighteDisable() override;
  // Shows a lock toast group.
  void InGameToastMsg(CanvasGroup* msg);
  // Empty item positions over every frame's layers.
  int FindEmptySlote() const;
  // Most common unlocked front-row kind and its count ("" and 0 when none).
  std::pair<std::string, int> GetHighestShowObjectInFrame() const;
  // Available slots of the board registry.
  int GetCurrentEmptySloteInFrames() const;
  // Booster-use log to the facade and the product-analytics wrapper.
  void PowerUpUseLog(const std::string& eventName, const std::string& kind);

  // --- Magnet ---
  void Magnet();
  void OnHalfAnimationToFindObject();
  void OnMagnetAnimationComplate();
  // The continue magnet: same choice and removal, no animation object, coins or logs.
  void TempMangetUse();
  // The magnet's choice of up to three items, lifted in front of everything.
  std::vector<Ref<ItemReferance>> ChooseMagnetItems();

  // --- Shuffle ---
  void ShuffleObject();
  // The continue shuffle (continue offer); resets the quiet-repeat count.
  void TempShuffle();
  // Random permutation in place, drawn from the game's random source.
  template <class T>
  static void Shuffle(std::vector<T>& list);
  Routine ExecuteForLoopWithDelay();

  // --- Time freeze ---
  void FreezesTime();
  void DisableFreezeTime() override;

  // --- Magic ---
  void MagicPowerupSliderFill() override;
  // A match at this position sends a trail to the meter.
  void FillMagicSlider(Vector3 position) override;
  bool IsFreezeTime() const override { return isFreezeTime; }
  void FillMagicSlider(float x, float y, float z) { FillMagicSlider(Vector3{x, y, z}); }
  void MagicSliderRestart() override;
  void MagicPowerupUse();
  void MagicPowerUpClick();
  void Magic();
  void FindMagicObject();
  void MagicPowerupUnlock();
  void OnMagicAnimationComplete();
  float MagicFill() const;
  void SetMagicFill(float f);

 private:
  struct Kind;
  Kind KindOf(int which);
  void BoosterPress(int which, bool isClickSound);
  void RunBooster(int which);
  void SetBadge(Text* t, int count);
  void SetButtonInteractable(Button* b, bool on);
  void ButtonsOn();
  void StartMagicPulse();
  void StopMagicPulse();
  void UnlockMagicLook();
  void ShuffleAfterRelayout(bool booster);
  void TempShuffleRepeat();
  bool GatherAndRearrange(bool continueForm);
  void EndShuffle(bool enableAtOnce);
  Routine MagicFiring();
  Routine TrailFlight(Ref<GameObject> trail, Ref<ItemReferance> item, Vector3 from, Vector3 to);
  Routine MeterStep();
  TweenHandle magicPulse_;
  RoutineId freezeRoutine_;
};

template <class T>
void PowerUpManager::Shuffle(std::vector<T>& list) {
  for (int i = static_cast<int>(list.size()); i >= 2; --i) {
    int j = ShuffleDraw(i);
    std::swap(list[j], list[i - 1]);
  }
}

}  // namespace sw
