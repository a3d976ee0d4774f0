#pragma once
// The magic tool reward chest of the home screen, opened after five won levels in a row.
//
// closed -> opened (OpenReward: "GiftOpen"; slot 2 shows a random booster; all three rewards are
//        credited at once) -> claimed (RewordClaim: "GiftClose") -> collected (RewordCollect: every
//        slot flies to its place on the home screen) -> hidden 0.9 s later.
// Each step runs once per opening, whatever is pressed twice: a streak pays once.
#include <optional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class Animator;

class MegicToolReword : public Component {
 public:
  enum class State { Closed, Opened, Claimed, Collected };

  // Scene template.
  Ref<Image> r1_Image, r2_Image, r3_Image;
  Ref<Text> r1_text, r2_text, r3_text;
  SpritePtr coin, lives, magnet, shuffle, timeFreeze, addTime, magic;
  Ref<Animator> chestAnimator;  // states "GiftOpen", "GiftClose"
  Ref<GameObject> rewardPanel;  // the panel this chest sits on (hidden after collecting)

  State state = State::Closed;
  int drawnBooster = -1;  // slot 2's booster (0 magnet .. 4 magic) of this opening

  void OpenReward();
  void RewordClaim();
  void RewordCollect();

  // The home screen's rule at its start: with a win streak above 4 the chest opens and the streak
  // starts over. True when it opened.
  static bool OpenForWinStreak(MegicToolReword* chest);

  // The chest's looks on a canvas of the home screen: slot 1 coins (100), slot 3 lives (0.5 h).
  static MegicToolReword* Build(Transform* canvas);

 private:
  void Credit(Image* slot, int index);
  void Collect(Image* slot, int index);
  void FlyTo(Image* slot, GameObject* target, bool booster, bool livesEffect);
  std::optional<Vector2> rest_[3];  // the slots' places in the card
};

}  // namespace sw
