#pragma once
// The shared reward claim panel of the offers: ResetPanel, one SetRewardInContain per reward (each
// fills the next slot), OpenPanel, and the player's ClaimReward credits the record to the stores.
// One panel for the run (kept across scene changes, Service<RewardClaimer>), on a canvas of its own
// under the toast line.
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Service.h"

namespace sw {

class Animator;

struct StoreRewardValue {
  int coin = 0, p_Magnet = 0, p_Shuffle = 0, p_TimeFreeze = 0, p_AddTime = 0, p_Magic = 0;
  float infiniteTime = 0;  // hours
};

// One slot of the claim panel.
class CommonRewardAnimationContainer : public Component {
 public:
  Ref<Image> rewardImage;
  Ref<Text> rewardText;
  void SetUpReward(SpritePtr image, const std::string& text);
  void onAnimationComplete();  // its animation is over: the slot hides
};

class RewardClaimer : public Component {
 public:
  static constexpr int kCanvasOrder = 800;

  StoreRewardValue reward;
  Ref<GameObject> rewordedPanel;
  std::vector<Ref<CommonRewardAnimationContainer>> rewardContaintList;
  Ref<Animator> animator;  // state "Claim"
  SpritePtr coin, addTime, magic, magnet, shuffle, freeze, infiniteLife;
  int containtIndex = 0;
  bool isPanelShow = false;

  void Awake() override;
  void OnDestroy() override;

  void ResetPanel();
  void SetRewardInContain(const std::string& r_Name, float r_Value);
  void OpenPanel();
  void ClaimReward();

  // The slot text of an infinite-lives reward: whole hours from 1 h, else minutes.
  static std::string LifeText(float hours);
  static RewardClaimer* CreateGameClaimer();
};

}  // namespace sw
