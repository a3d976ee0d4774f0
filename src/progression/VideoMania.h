#pragma once
// The two free offers of the home screen inside their daily windows (DayOfferChecker):
// - FreeCoinOffer: up to three rewarded videos a day, 100 coins each ("Free_Coin_Purchase_Counter").
// - VideoMania: three rewarded videos a day, each opening the next gift along a progress bar
//   ("CURRENT_VIDEO_MANIA_GIFT", "CURRENT_VIDEO_MANIA_SLIDER_VALUE"); gifts go through the reward claim
//   panel (RewardClaimer).
// A video's reward is checked again when it arrives, so two presses during one video pay once.
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class DayOfferChecker;
class RectSlider;

// Shows a rewarded video for a placement and reports once whether it was earned. The offers use the
// ads service (not as played from gameplay); tests put their own in.
using OfferVideo = std::function<void(const std::string& placement, std::function<void(bool)> done)>;
OfferVideo DefaultOfferVideo();

class FreeCoinOffer : public Component {
 public:
  static constexpr const char* kCounterKey = "Free_Coin_Purchase_Counter";
  static constexpr int kCoins = 100, kPerDay = 3;

  Ref<GameObject> freeCoinPack;  // the tile
  Ref<DayOfferChecker> checker;
  OfferVideo showVideo = DefaultOfferVideo();

  void Start() override;
  void AddFreeCoin();
  void OnChecked(bool open, bool newDay);
};

enum class Rewards { Coin = 0, Booster = 1, InfiniteLife = 2 };
struct RewardsData {
  float rewardValue = 0;  // not used by the grant
  Rewards rewards = Rewards::Coin;
};

class VideoMania : public Component {
 public:
  static constexpr const char* kGiftKey = "CURRENT_VIDEO_MANIA_GIFT";
  static constexpr const char* kSliderKey = "CURRENT_VIDEO_MANIA_SLIDER_VALUE";

  std::vector<RewardsData> reward_1, reward_2, reward_3;
  Ref<GameObject> VideoManiaPanel, Enabled_Button, Disabled_Button;
  Ref<RectSlider> rectSlider;
  Ref<Text> TimePrinter, TimePrinterInButton;
  Ref<DayOfferChecker> checker;
  bool isPanelShow = false;
  OfferVideo showVideo = DefaultOfferVideo();

  void Start() override;
  void OpenVideoManiaPanel();
  void CloseVideoManiaPanel();
  void WatchAdAndGetReward();
  void OnChecked(bool open, bool newDay);

 private:
  void Grant(const std::vector<RewardsData>& gifts);
  void ShowDone(bool done);
};

// The offers' looks on a canvas of the home screen: the free-coins tile and the video mania button
// side by side at `at`, and the video mania panel.
struct HomeOffers {
  FreeCoinOffer* freeCoins = nullptr;
  VideoMania* videoMania = nullptr;
  static HomeOffers Build(Transform* canvas, Vector2 at);
};

}  // namespace sw
