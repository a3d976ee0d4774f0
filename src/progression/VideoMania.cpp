/*
 * Runs two home-screen offers that are paid for with rewarded videos, and builds their look. A
 * DayOfferChecker reports whether the window is open and whether a new day began; OnChecked turns
 * that into stored progress and visible objects. A press asks showVideo for a video, and rewards
 * are paid only in its callback, from the count or gift index read out of Prefs at that moment.
 * Prefs holds the day's progress, so it outlives the components. HomeOffers::Build creates the
 * objects and connects checkers, buttons, bar and panel.
 */
#include "progression/VideoMania.h"

#include <cstdlib>

#include "ads/MediationAdsManager.h"
#include "board/BoardFeedback.h"
#include "board/Palette.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/PanelAnimation.h"
#include "progression/DayOfferChecker.h"
#include "progression/MetaRewards.h"
#include "progression/MetaUi.h"
#include "progression/PanelSupport.h"
#include "progression/RectSlider.h"
#include "progression/RewardClaimer.h"
#include "services/Toast.h"

namespace sw {

// The ads manager is looked up at each request, not when the function is made, so an offer built
// before the manager exists still uses it later. Without one, the request goes to BoardFeedback
// with the same callback.
OfferVideo DefaultOfferVideo() {
  return [](const std::string& placement, std::function<void(bool)> done) {
    if (MediationAdsManager* ads = MediationAdsManager::instance.get())
      ads->ShowRewardedVideo(placement, std::move(done), false);
    else
      BoardFeedback::ShowRewardedVideo(placement, std::move(done));
  };
}

// ---------------------------------------------------------------- free coins

void FreeCoinOffer::Start() {
  // A count already stored is left alone, so opening the home screen again hands out no fresh
  // videos.
  if (!Prefs::HasKey(kCounterKey)) Prefs::SetInt(kCounterKey, 0);
  // The callback may outlive this component, so it holds a Ref and tests it instead of using a
  // bare this.
  Ref<FreeCoinOffer> self = this;
  if (DayOfferChecker* c = checker.get())
    c->Init([self](bool open, bool newDay) {
      if (self) self->OnChecked(open, newDay);
    });
}

// Shows the tile only while the window is open and videos are left: a stored count of 2 shows it,
// a count of 3 hides it until a new day deletes the key.
void FreeCoinOffer::OnChecked(bool open, bool newDay) {
  // A new day starts the count over first, so today's videos are on offer from this start on.
  if (newDay) Prefs::DeleteKey(kCounterKey);
  // After the delete above the key is missing; the offer relies on that reading as less than
  // kPerDay.
  bool show = open && Prefs::GetInt(kCounterKey) < kPerDay;
  if (GameObject* t = freeCoinPack.get()) t->SetActive(show);
}

// Asks for one video; the coins, the count and the tile change only in the callback. A refused or
// failed video leaves the count as it was, and the tile can be pressed again.
void FreeCoinOffer::AddFreeCoin() {
  if (Prefs::GetInt(kCounterKey) >= kPerDay || !showVideo) return;
  PanelSupport::Sound("btnClick");
  Ref<FreeCoinOffer> self = this;
  showVideo("Free_Coin_Purchase_From_Shop", [self](bool granted) {
    if (!granted) return;
    // Checked again on arrival: a second press while the first video ran pays nothing more.
    int taken = Prefs::GetInt(kCounterKey);
    if (taken >= kPerDay) return;
    // Coins and count are stored without looking at self, so a player who left the home screen
    // during the video is still paid. Only hiding the tile needs the component.
    MetaRewards::AddStoredCoins(kCoins);
    Prefs::SetInt(kCounterKey, taken + 1);
    if (HomeRewardFeedback* h = MetaRewards::Home()) h->CoinAddEffect();
    MetaRewards::RefreshCounts();
    // taken is the count before this video: 2 + 1 reaches 3 and hides the tile, while 0 and 1
    // leave it up.
    if (taken + 1 >= kPerDay && self)
      if (GameObject* t = self->freeCoinPack.get()) t->SetActive(false);
  });
}

// ---------------------------------------------------------------- video mania

void VideoMania::Start() {
  Ref<VideoMania> self = this;
  if (DayOfferChecker* c = checker.get()) {
    // Both callbacks are set before Init, so a checker that calls them from within Init finds them
    // in place.
    c->UpdateTime = [self](const std::string& text) {
      if (!self) return;
      if (Text* t = self->TimePrinter.get()) t->text = text;
      if (Text* t = self->TimePrinterInButton.get()) t->text = text;
    };
    c->onOfferFinished = [self] {
      if (self) self->CloseVideoManiaPanel();
    };
    c->Init([self](bool open, bool newDay) {
      if (self) self->OnChecked(open, newDay);
    });
  }
}

// The two forms lie at the same place on the card, so they are always switched as a pair, one on
// and the other off.
void VideoMania::ShowDone(bool done) {
  if (GameObject* b = Enabled_Button.get()) b->SetActive(!done);
  if (GameObject* b = Disabled_Button.get()) b->SetActive(done);
}

// Restores the panel from Prefs. The new-day reset comes first, so yesterday's bar is never read
// as today's; a closed window then shuts the panel, and an open one brings back the bar and the
// done look.
void VideoMania::OnChecked(bool open, bool newDay) {
  if (newDay) {
    // Bar and gift index move on together in WatchAdAndGetReward, so they are deleted together;
    // one left behind would show a bar that does not fit the next gift.
    Prefs::DeleteKey(kSliderKey);
    Prefs::DeleteKey(kGiftKey);
  }
  if (!open) {
    CloseVideoManiaPanel();
    ShowDone(false);
    return;
  }
  Debug::LogVerbose("OFFER CHECK INIT SUCCESS");
  // No stored bar means no gift was taken since the last reset, so there is nothing to restore.
  if (!Prefs::HasKey(kSliderKey)) {
    ShowDone(false);
    return;
  }
  std::string stored = Prefs::GetString(kSliderKey);
  char* end = nullptr;
  float v = std::strtof(stored.c_str(), &end);
  // strtof leaves end at the start when it reads no number, as with an empty string or "abc". A
  // number outside the range, such as "1.5", is refused too, and the bar is left untouched.
  if (end == stored.c_str() || v < 0 || v > 1) {
    Debug::LogError("video mania: stored bar value \"" + stored + "\" is not a value from 0 to 1");
    ShowDone(false);
    return;
  }
  if (RectSlider* s = rectSlider.get()) s->SetValue(v);
  // Compared as text with the exact string stored after the third gift: "1.0" would fill the bar
  // but keep the watch button.
  ShowDone(stored == "1");
}

void VideoMania::OpenVideoManiaPanel() {
  PanelSupport::Sound("btnClick");
  if (GameObject* p = VideoManiaPanel.get()) p->SetActive(true);
  isPanelShow = true;
}

// Reached from the close button, the end of the window, a check that finds it closed, and Grant,
// so the panel may already be down; the same state is then set again.
void VideoMania::CloseVideoManiaPanel() {
  if (GameObject* p = VideoManiaPanel.get()) p->SetActive(false);
  isPanelShow = false;
}

// Puts a gift list into the claim panel, creating the claimer if none is registered. The amounts
// come from this switch and not from rewardValue, so changing the numbers in HomeOffers::Build
// changes no reward; they have to be changed here.
void VideoMania::Grant(const std::vector<RewardsData>& gifts) {
  RewardClaimer* claimer = Service<RewardClaimer>::Get();
  if (!claimer) claimer = RewardClaimer::CreateGameClaimer();
  if (!claimer) return;
  claimer->ResetPanel();
  for (const RewardsData& g : gifts) {
    switch (g.rewards) {
      case Rewards::Coin:
        claimer->SetRewardInContain("coin", 100);
        break;
      case Rewards::Booster:
        claimer->SetRewardInContain("magnet", 1);
        break;
      case Rewards::InfiniteLife:
        claimer->SetRewardInContain("infiniteLife", 0.25f);
        break;
    }
    // These two calls are inside the loop: an empty list opens no claim panel and leaves this one
    // up, and the two gifts of reward_3 pass here twice.
    CloseVideoManiaPanel();
    claimer->OpenPanel();
  }
}

void VideoMania::WatchAdAndGetReward() {
  if (!showVideo) return;
  PanelSupport::Sound("btnClick");
  Ref<VideoMania> self = this;
  showVideo("Video_Mania", [self](bool granted) {
    // The gift lists and the bar belong to the component, so nothing is granted or stored once it
    // is gone.
    if (!self) return;
    if (!granted) {
      Toast::Show("No video available..!!");  // a key of the strings table
      return;
    }
    int g = Prefs::GetInt(kGiftKey);
    // The index runs from 0 to 2 while gifts remain and is 3 after the last. The check also keeps
    // a bad stored value from reading outside the arrays below.
    if (g < 0 || g >= 3) return;  // done for the day
    const std::vector<RewardsData>* lists[] = {&self->reward_1, &self->reward_2, &self->reward_3};
    // Kept as text because OnChecked recognises the finished day by the exact string "1".
    const char* bars[] = {"0.33", "0.66", "1"};
    self->Grant(*lists[g]);
    // With g = 1, reward_2 was granted, the index becomes 2 and the bar is stored and shown as
    // 0.66.
    Prefs::SetInt(kGiftKey, g + 1);
    Prefs::SetString(kSliderKey, bars[g]);
    if (RectSlider* s = self->rectSlider.get()) s->SetValue(std::strtof(bars[g], nullptr));
    if (g == 2) self->ShowDone(true);
  });
}

}  // namespace sw

namespace sw {

namespace {
// Takes no raycasts, so a press on the picture reaches the button behind it.
Image* Picture(GameObject* go, SpritePtr s) {
  auto* im = go->AddComponent<Image>();
  im->sprite = std::move(s);
  im->preserveAspect = true;
  im->raycastTarget = false;
  return im;
}
// The border is the fill at 0.6 of each channel: a red of 0.4 gives 0.24. The sliced picture keeps
// its corners while the middle stretches to 300 by 200.
GameObject* Tile(const std::string& name, Transform* parent, Vector2 at, Color fill) {
  auto* go = CreateUiObject(name, parent, at, {300, 200});
  auto* im = go->AddComponent<Image>();
  im->sprite = SlicedBorders(Sprite::RoundedRect(name + "Pic", 128, 128, 36, fill,
                                                 {fill.r * 0.6f, fill.g * 0.6f, fill.b * 0.6f, 1}, 6, true),
                             40);
  im->type = ImageType::Sliced;
  return go;
}
}  // namespace

// Builds both offers under one host and the video mania panel directly on the canvas. The returned
// pointers do not own anything; the components belong to their objects.
HomeOffers HomeOffers::Build(Transform* canvas, Vector2 at) {
  HomeOffers out;
  auto* host = CreateUiObject("HomeOffers", canvas, at, {640, 220});

  // Free coins.
  auto* coinHost = CreateUiObject("FreeCoinOffer", &host->transform(), {-165, 0}, {300, 200});
  auto* freeCoins = coinHost->AddComponent<FreeCoinOffer>();
  auto* coinChecker = coinHost->AddComponent<DayOfferChecker>();
  coinChecker->OfferName = "FreeCoin";
  freeCoins->checker = coinChecker;
  auto* tile = Tile("FreeCoinTile", &coinHost->transform(), {0, 0}, Palette::kOrange);
  // The picture above, the name below it: the name has the tile's width in every language.
  Picture(CreateUiObject("Coin", &tile->transform(), {0, 45}, {90, 90}), MetaUi::RewardPicture("coin"));
  MetaUi::Keyed(CreateUiObject("Label", &tile->transform(), {0, -47}, {280, 88}), "free_coins", 40,
                Color::white());
  Ref<FreeCoinOffer> fc = freeCoins;
  tile->AddComponent<Button>()->AddListener([fc] {
    if (fc) fc->AddFreeCoin();
  });
  // Hidden until OnChecked decides. The offer component sits on coinHost, so hiding the tile does
  // not switch the offer itself off.
  tile->SetActive(false);
  freeCoins->freeCoinPack = tile;
  out.freeCoins = freeCoins;

  // Video mania: its button (with the countdown) and, when done for the day, the disabled look.
  auto* vmHost = CreateUiObject("VideoManiaOffer", &host->transform(), {165, 0}, {300, 200});
  auto* vm = vmHost->AddComponent<VideoMania>();
  auto* vmChecker = vmHost->AddComponent<DayOfferChecker>();
  vmChecker->OfferName = "VideoMania";
  vm->checker = vmChecker;
  vm->reward_1 = {{100, Rewards::Coin}};
  vm->reward_2 = {{1, Rewards::Booster}};
  vm->reward_3 = {{100, Rewards::Coin}, {0.25f, Rewards::InfiniteLife}};
  auto* enabled = Tile("VideoManiaButton", &vmHost->transform(), {0, 0}, {0.4f, 0.24f, 0.68f, 1});
  Picture(CreateUiObject("Gift", &enabled->transform(), {0, 52}, {80, 80}), MetaUi::RewardPicture("chest"));
  MetaUi::Keyed(CreateUiObject("Label", &enabled->transform(), {0, -18}, {280, 56}), "video_mania", 40,
                Color::white());
  vm->TimePrinterInButton =
      MetaUi::Dynamic(CreateUiObject("Time", &enabled->transform(), {0, -70}, {260, 46}), 36, Color::white());
  Ref<VideoMania> v = vm;
  enabled->AddComponent<Button>()->AddListener([v] {
    if (v) v->OpenVideoManiaPanel();
  });
  GameObject* card = nullptr;
  Vector2 size{920, 980};
  GameObject* panel = MetaUi::Panel("VideoManiaPanel", canvas, size, &card);
  Transform* ct = &card->transform();
  MetaUi::Keyed(CreateUiObject("Title", ct, {0, 390}, {780, 110}), "video_mania", 70, Palette::kPanelTitle);
  MetaUi::Keyed(CreateUiObject("Message", ct, {0, 260}, {760, 130}), "video_mania_msg", 46, Palette::kInk);
  auto* barBack = CreateUiObject("Bar", ct, {0, 80}, {640, 56});
  auto* bb = barBack->AddComponent<Image>();
  bb->sprite = SlicedBorders(Sprite::RoundedRect("vmBarBack", 128, 48, 22, {0.55f, 0.36f, 0.2f, 1}), 23);
  bb->type = ImageType::Sliced;
  auto* fill = CreateUiObject("Fill", &barBack->transform(), {0, 0}, {40, 44}, {0, 0.5f});
  // Anchor and pivot at the left middle keep the left edge 6 inside the bar, so a wider fill grows
  // to the right only.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  fill->GetComponent<RectTransform>()->anchoredPosition = {6, 0};
  auto* fi = fill->AddComponent<Image>();
  fi->sprite = SlicedBorders(Sprite::RoundedRect("vmBarFill", 128, 40, 18, {0.98f, 0.55f, 0.12f, 1}), 19);
  fi->type = ImageType::Sliced;
  auto* slider = barBack->AddComponent<RectSlider>();
  // The limits of the fill: 40 is the width it is built with, and 628 is the bar's 640 less 6 at
  // each end.
  slider->StartFrom = 40;
  slider->EndAt = 628;
  slider->rectProgress = fill->GetComponent<RectTransform>();
  vm->rectSlider = slider;
  // Each gift stands at the end of its third of the bar: x is about -107, 107 and 320, the last
  // one pulled in by 30 to 290.
  for (int i = 0; i < 3; ++i)
    Picture(CreateUiObject("Gift" + std::to_string(i + 1), ct,
                           {-320.f + 640.f * static_cast<float>(i + 1) / 3 - (i == 2 ? 30.f : 0.f), 170},
                           {90, 90}),
            MetaUi::RewardPicture("chest"));
  MetaUi::Keyed(CreateUiObject("EndsIn", ct, {-120, -60}, {300, 80}), "offer_ends_in", 44, Palette::kInk);
  vm->TimePrinter = MetaUi::Dynamic(CreateUiObject("Time", ct, {140, -60}, {260, 80}), 48, Palette::kInk);
  Button* watch = MetaUi::KeyedButton("VideoManiaWatchButton", ct, {0, -250}, {520, 140}, "watch_video",
                                      {0.18f, 0.5f, 0.16f, 1}, [v] {
                                        if (v) v->WatchAdAndGetReward();
                                      });
  Button* close = MetaUi::CloseButton("VideoManiaCloseButton", ct, size, [v] {
    if (v) v->CloseVideoManiaPanel();
  });
  // Done for the day: the watch button gives way to its disabled form.
  auto* disabled = CreateUiObject("VideoManiaDone", ct, {0, -250}, {520, 140});
  auto* di = disabled->AddComponent<Image>();
  di->sprite = SlicedBorders(
      Sprite::RoundedRect("vmDone", 128, 128, 44, {0.62f, 0.6f, 0.58f, 1}, {0.4f, 0.38f, 0.36f, 1}, 7, true),
      46);
  di->type = ImageType::Sliced;
  MetaUi::Keyed(CreateUiObject("Text", &disabled->transform(), {0, 2}, {490, 120}), "come_back_tomorrow", 46,
                Color::white());
  // Matches ShowDone(false), the state before any check has run.
  disabled->SetActive(false);
  vm->Enabled_Button = &watch->gameObject();
  vm->Disabled_Button = disabled;
  if (auto* pa = card->GetComponent<PanelAnimation>()) {
    pa->clickable = {watch, close};
    pa->closeBtn = &close->gameObject();
  }
  vm->VideoManiaPanel = panel;
  out.videoMania = vm;
  // The result is not kept: Grant asks the service for a claimer first and creates one only if it
  // finds none.
  RewardClaimer::CreateGameClaimer();
  return out;
}

}  // namespace sw
