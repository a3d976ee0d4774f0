#pragma once
// One booster of the gameplay scene: its row of the booster table, whether a press may fire it now
// (and why not), the effect, its running state, its stored count and unlock, its teaching and hint.
// PowerUpManager makes one of each from the table and drives them through this interface; the HUD
// fills each one's view and shows it. The effects are defined in the booster's own file
// (MagnetPowerUp.cpp, ShufflePowerUp.cpp, TimePowerUps.cpp, MagicPowerUp.cpp).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boosters/MagnetPowerUpAnimator.h"
#include "boosters/ShuffleModel.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "play/BoosterTable.h"

namespace sw {

class PowerUpManager;
class ItemReferance;
class FrameItemList;

// Why a press does not fire a booster; None when it may.
enum class BoosterRefusal { None, Busy, MultiTouch, NoLevel, EmptyBoard, Locked, NotCharged };

const char* RefusalName(BoosterRefusal r);

// What the HUD shows of one booster; any of it may be none (the booster then skips that look).
struct BoosterView {
  Ref<Button> button;
  Ref<GameObject> unlockObject;  // the locked picture shown instead of the button
  Ref<Text> countText;           // the count badge
  SpritePtr picture;             // for the reveal and purchase panels
  Ref<CanvasGroup> lockMsg;      // the "unlocks at" notice
  Ref<GameObject> freeTag;       // the teaching use's tag
  Ref<Animator> hint;            // "start" pulses the button, "stop" puts it back
};

class Booster {
 public:
  Booster(PowerUpManager& owner, const BoosterInfo& row) : owner_(owner), row_(row) {}
  virtual ~Booster() = default;
  Booster(const Booster&) = delete;
  Booster& operator=(const Booster&) = delete;

  const BoosterInfo& Row() const { return row_; }
  BoosterKind Kind() const { return row_.kind; }

  // --- The press ---
  // Why a press now would not fire it (None: it would).
  virtual BoosterRefusal WhyNot() const;
  // A press on its button (the sound is the button's click). The counted boosters share one rule:
  // the teaching use is free, the free tag turns into one stored use, none left opens the purchase.
  virtual void Press(bool clickSound);
  // The effect, once the press is allowed and paid for.
  virtual void Fire() = 0;
  // The effect is under way.
  bool Running() const { return running; }
  // While it runs no booster takes a press (the magnet and the wand work on the items themselves).
  bool ExcludesOthers() const { return excludesOthers && running; }
  // While it runs it keeps its own button off: the others' switching leaves it alone.
  bool HoldsButton() const { return buttonOffWhileRunning && running; }
  // It has a stored count, a badge and a purchase (the wand charges from matches instead).
  virtual bool Counted() const { return true; }
  // Once a frame while the scene runs.
  virtual void Tick() {}

  // --- Stored count and unlock ---
  int Count() const;
  void SetCount(int count);
  bool Unlocked() const;
  // The first start gives one use; developer mode unlocks and fills it.
  virtual void Restore(bool developerMode);
  // The count badge shows the stored count ("+" when none).
  void ShowCount() const;

  // --- Teaching, reveal and hint ---
  // The level that unlocks it (its reveal and free teaching use); 0 for none.
  int unlockLevel = 0;
  // At level start: the lock picture or the button; at its unlock level, the reveal.
  virtual void ShowLock();
  // The reveal panel was claimed: the button shows with its teaching focus.
  virtual void Reveal();
  // The hint pulse; only for an unlocked booster.
  void ShowHint(bool on);
  bool highlighted = false;
  // The button takes presses (while it runs, a booster that holds its button keeps it off).
  void SetInteractable(bool on);
  // The lock notice on the game's toast line.
  void ShowLockMessage() const;

  BoosterView view;
  bool running = false;

 protected:
  // Each counted booster's press rules.
  bool teachingArrow = false;          // the teaching focus shows the arrow
  bool countBeforeRun = false;         // the count drops before the effect starts
  bool buttonOffWhileRunning = false;  // the button takes no press until the effect ends
  bool freeTagGivesOne = false;        // the free tag turns into one stored use
  bool excludesOthers = false;         // no booster takes a press while it runs
  // A press is refused while these run (besides the boosters that exclude every press).
  virtual bool BlockedByOthers() const { return running; }
  void TeachingFocus(bool on) const;
  // A booster is done with the board: its hold ends (the level's end may keep the board).
  void ReleaseInput(std::string_view holder) const;

  PowerUpManager& owner_;
  const BoosterInfo& row_;
};

// Three items of the most common front kind fly to the magnet and are gone.
class MagnetBooster final : public Booster {
 public:
  explicit MagnetBooster(PowerUpManager& owner);
  void Fire() override;
  // The continue offer's magnet: same choice and removal, no animation object, coins or logs.
  void ContinueUse();
  // The magnet's choice of up to three items, lifted in front of everything.
  std::vector<Ref<ItemReferance>> ChooseItems();

  Prefab animation;
  Ref<GameObject> magnet;
  std::vector<Ref<ItemReferance>> selectedItems;

 protected:
  bool BlockedByOthers() const override;

 private:
  void OnHalfAnimation();
  void OnAnimationComplete();
};

// The board's items are dealt again over the frames.
class ShuffleBooster final : public Booster {
 public:
  explicit ShuffleBooster(PowerUpManager& owner);
  void Fire() override;
  // The continue offer's shuffle; resets the quiet-repeat count.
  void ContinueUse();
  // Random permutation in place, drawn from the game's random source.
  template <class T>
  static void Shuffle(std::vector<T>& list);

  std::vector<Ref<FrameItemList>> frameItemLists;
  std::vector<Ref<GameObject>> itemList;
  Prefab effect;
  int maxQuietShuffles = 10;         // quiet repeats before the level ends as a no-move failure
  int quietShuffleCount = 0;         // quiet repeats in a row of the current shuffle
  ShuffleModel::Result lastShuffle;  // what the last rearrangement computed (driver, tests)

 private:
  bool GatherAndRearrange(bool continueForm);
  void AfterRelayout(bool booster);
  void Repeat();
  void End(bool enableAtOnce);
  Routine ContinueLayout();
};

template <class T>
void ShuffleBooster::Shuffle(std::vector<T>& list) {
  for (int i = static_cast<int>(list.size()); i >= 2; --i) {
    int j = ShuffleDraw(i);
    std::swap(list[j], list[i - 1]);
  }
}

// The level clock stops for ten seconds.
class TimeFreezeBooster final : public Booster {
 public:
  explicit TimeFreezeBooster(PowerUpManager& owner);
  void Fire() override;
  void Tick() override;  // the countdown
  // The freeze ends (its time ran out or the level is over).
  void Stop();

  int seconds = 10;
  Prefab trail;
  Ref<Image> baseImage;  // the frozen look over the board
  Prefab particle;
  Ref<GameObject> particleParent;
  Ref<GameObject> counterOverlay;
  Ref<Text> counterTimeLeft;
  bool counting = false;  // the trail arrived: the countdown runs
  float timeLeft = 0;
  Ref<GameObject> currentParticle;
};

// The magic meter fills from matches; charged, the wand turns six items into the most common kind.
class MagicBooster final : public Booster {
 public:
  explicit MagicBooster(PowerUpManager& owner);
  BoosterRefusal WhyNot() const override;
  // A press on the wand's tile or the meter: the lock notice while locked, the wand once charged.
  void Press(bool clickSound) override;
  void Fire() override;
  void Restore(bool developerMode) override;
  bool Counted() const override { return false; }
  void ShowLock() override {}
  void Reveal() override;  // the wand chosen before the level: unlocked, charged, taught once

  // --- The meter ---
  void FillStep();               // a combo step fills the meter by one step
  void SendTrail(Vector3 from);  // a match sends a trail to the meter
  void Restart();                // the combo ended: an uncharged meter starts over
  float Fill() const { return fill_; }
  void SetFill(float f);

  Ref<GameObject> meter;
  Ref<Image> meterFill, icon, frame;
  Ref<GameObject> lockItem;
  Prefab magicObject, magicTrail;
  bool charged = false;
  int sliderFillCount = 5;
  int sameItemGenerateCount = 6;
  int trailsRequested = 0;  // trails to the meter requested by matches
  std::string m_itemName;
  SpritePtr m_sprite;
  std::vector<std::pair<std::string, Ref<ItemReferance>>> items;
  std::vector<Ref<ItemReferance>> tempIRef;
  float timeInterval = 0.5f, waveFrequency = 2, waveAmplitude = 0.5f;

  // The wand's click without the charge check: the first one ends the charge message.
  void Click();

 protected:
  bool BlockedByOthers() const override;

 private:
  void FindObjects();
  void StartPulse();
  void StopPulse();
  void UnlockLook();
  void OnComplete();
  Routine Firing();
  Routine TrailFlight(Ref<GameObject> trail, Ref<ItemReferance> item, Vector3 from, Vector3 to);
  Routine MeterStep();
  float fill_ = 0;
  TweenHandle pulse_;
};

}  // namespace sw
