/*
 * Shows a set of rewards and credits them when the player presses claim. SetRewardInContain writes
 * each reward twice: into the record that is paid out and into the next slot on screen. OpenPanel
 * arms the payment, ClaimReward pays from the record and starts the closing animation, and the end
 * of that animation hides the slots and the panel. ResetPanel has to come before the first reward
 * of a new set, since it clears the record and returns to the first slot.
 */
#include "progression/RewardClaimer.h"

#include <cmath>
#include <cstdio>

#include "board/Palette.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "play/BoosterTable.h"
#include "play/ObjectAnimation.h"
#include "play/PanelAnimation.h"
#include "progression/MetaRewards.h"
#include "progression/MetaUi.h"
#include "progression/PanelSupport.h"

namespace sw {

void CommonRewardAnimationContainer::SetUpReward(SpritePtr image, const std::string& text) {
  if (Image* im = rewardImage.get()) {
    im->sprite = std::move(image);
    im->preserveAspect = true;
  }
  if (Text* t = rewardText.get()) t->text = text;
  // Activated last, so the picture and text are in place before the slot appears.
  gameObject().SetActive(true);
}

void CommonRewardAnimationContainer::onAnimationComplete() { gameObject().SetActive(false); }

// Registers this claimer as the single one for the run; CreateGameClaimer checks afterwards
// whether the claim succeeded.
void RewardClaimer::Awake() { ClaimSingleService(this); }

void RewardClaimer::OnDestroy() { Service<RewardClaimer>::Unregister(this); }

void RewardClaimer::ResetPanel() {
  for (auto& s : rewardContaintList)
    if (s) s->gameObject().SetActive(false);
  containtIndex = 0;
  reward = {};
}

std::string RewardClaimer::LifeText(float hours) {
  // From one hour up the value is printed as hours, fractions included: 1.5 gives 1.5 with the
  // hour text. Below that it becomes minutes rounded to three decimals: 0.5 gives 30 with the
  // minute text.
  char buf[32];
  if (hours >= 1)
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(hours));
  else
    std::snprintf(buf, sizeof buf, "%g", std::round(static_cast<double>(hours) * 60 * 1000) / 1000);
  return std::string(buf) + " " + PanelSupport::Localized(hours >= 1 ? "Hour" : "Min");
}

void RewardClaimer::SetRewardInContain(const std::string& r_Name, float r_Value) {
  // Counted rewards drop their fraction (2.9 becomes +2); only infiniteLife uses the value as
  // passed.
  int v = static_cast<int>(r_Value);
  // A name that matches no branch leaves the picture null and the text blank, fills no field of
  // the record, and still takes a slot.
  SpritePtr pic;
  std::string text = "+" + std::to_string(v);
  // Amounts are assigned and not added, so a set should name each reward once.
  if (r_Name == "coin")
    reward.coin = v, pic = coin;
  else if (r_Name == "magnet")
    reward.p_Magnet = v, pic = magnet;
  else if (r_Name == "shuffle")
    reward.p_Shuffle = v, pic = shuffle;
  else if (r_Name == "freeze")
    reward.p_TimeFreeze = v, pic = freeze;
  else if (r_Name == "addTime")
    reward.p_AddTime = v, pic = addTime;
  else if (r_Name == "magic")
    reward.p_Magic = v, pic = magic;
  else if (r_Name == "infiniteLife")
    reward.infiniteTime = r_Value, pic = infiniteLife, text = LifeText(r_Value);
  else
    text.clear();
  // The record is already filled at this point: a reward beyond the last slot is logged and not
  // shown, but ClaimReward still credits it.
  if (containtIndex < 0 || containtIndex >= static_cast<int>(rewardContaintList.size())) {
    Debug::LogError("reward claim panel: no slot left for " + r_Name);
    return;
  }
  if (CommonRewardAnimationContainer* slot = rewardContaintList[static_cast<size_t>(containtIndex)].get())
    slot->SetUpReward(pic, text);
  ++containtIndex;
}

void RewardClaimer::OpenPanel() {
  if (GameObject* p = rewordedPanel.get()) {
    p->SetActive(false);
    p->SetActive(true);  // the opening animation starts over
  }
  // Arms the payment: ClaimReward credits nothing while this is false.
  isPanelShow = true;
}

void RewardClaimer::ClaimReward() {
  GameObject* p = rewordedPanel.get();
  // Paid once per opening: a second press (or one after the panel went) credits nothing.
  if (p && p->activeInHierarchy() && isPanelShow) {
    PanelSupport::Sound("btnClick");
    if (Animator* a = animator.get()) a->Play("Claim");
    // Copied and cleared before anything is credited, so a call that arrives during the payment
    // finds only zeros.
    StoreRewardValue r = reward;
    reward = {};
    if (r.coin > 0) MetaRewards::AddStoredCoins(r.coin);
    // Pairs each booster kind with its amount; the storage key comes from the booster's table row,
    // and zero amounts are skipped.
    const std::pair<BoosterKind, int> boosters[] = {{BoosterKind::Magnet, r.p_Magnet},
                                                    {BoosterKind::Shuffle, r.p_Shuffle},
                                                    {BoosterKind::TimeFreeze, r.p_TimeFreeze},
                                                    {BoosterKind::Magic, r.p_Magic},
                                                    {BoosterKind::AddTime, r.p_AddTime}};
    for (auto [kind, n] : boosters)
      if (n > 0) MetaRewards::AddBoosterCount(BoosterRow(kind).countKey, n);
    if (r.infiniteTime > 0 && !MetaRewards::GiveInfiniteLife(r.infiniteTime))
      Debug::LogWarning("reward claim panel: no lives controller for the infinite lives");
    isPanelShow = false;
  }
  // Outside the condition on purpose of order: the shown counts are refreshed after the credits,
  // and also on a press that paid nothing.
  MetaRewards::RefreshCounts();
}

RewardClaimer* RewardClaimer::CreateGameClaimer() {
  // The claimer outlives scene changes, so later calls return the one already registered and build
  // nothing.
  if (RewardClaimer* kept = Service<RewardClaimer>::Get()) return kept;
  auto* root = GameObject::Create("RewardClaimerCanvas");
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>()->sortingOrder = kCanvasOrder;
  auto* claimer = root->AddComponent<RewardClaimer>();
  // Awake may have given way to another claimer. In that case the registered one is returned and
  // no panel is built on this object.
  if (!claimer->IsAlive() || Service<RewardClaimer>::Get() != claimer) return Service<RewardClaimer>::Get();
  GameObject* card = nullptr;
  Vector2 size{900, 820};
  GameObject* panel = MetaUi::Panel("RewardClaimPanel", &root->transform(), size, &card);
  claimer->rewordedPanel = panel;
  if (auto* layer = panel->GetComponent<Canvas>())
    layer->sortingOrder = kCanvasOrder;  // over the other panels
  claimer->coin = MetaUi::RewardPicture("coin");
  claimer->addTime = MetaUi::RewardPicture("addTime");
  claimer->magic = MetaUi::RewardPicture("magic");
  claimer->magnet = MetaUi::RewardPicture("magnet");
  claimer->shuffle = MetaUi::RewardPicture("shuffle");
  claimer->freeze = MetaUi::RewardPicture("freeze");
  claimer->infiniteLife = MetaUi::RewardPicture("infiniteLife");
  Transform* ct = &card->transform();
  MetaUi::Keyed(CreateUiObject("Title", ct, {0, 320}, {780, 110}), "reward_title", 70, Palette::kPanelTitle);
  // Three slots at x = -260, 0 and 260, each 220 wide, which leaves gaps of 40. Their number is
  // the limit of rewards one opening can show.
  for (int i = 0; i < 3; ++i) {
    auto* slot =
        CreateUiObject("RewardSlot" + std::to_string(i + 1), ct, {-260.f + i * 260.f, 60}, {220, 300});
    auto* img = CreateUiObject("Picture", &slot->transform(), {0, 40}, {180, 180});
    auto* im = img->AddComponent<Image>();
    im->raycastTarget = false;
    auto* label = CreateUiObject("Amount", &slot->transform(), {0, -100}, {240, 80});
    auto* c = slot->AddComponent<CommonRewardAnimationContainer>();
    slot->AddComponent<ObjectAnimation>();  // each reward pops in with a squash as the panel opens
    c->rewardImage = im;
    c->rewardText = MetaUi::Dynamic(label, 52, Color::white());
    // Hidden until SetUpReward fills it, so an opening with fewer than three rewards shows no
    // empty slots.
    slot->SetActive(false);
    claimer->rewardContaintList.emplace_back(c);
  }
  // The callbacks hold this Ref and test it before use, because they can run after the claimer is
  // gone.
  Ref<RewardClaimer> r = claimer;
  Button* claim = MetaUi::KeyedButton("RewardClaimButton", ct, {0, -270}, {480, 140}, "claim",
                                      {0.18f, 0.5f, 0.16f, 1}, [r] {
                                        if (r) r->ClaimReward();
                                      });
  auto* anim = card->AddComponent<Animator>();
  // Unscaled time lets the closing animation finish even while the game's time is stopped.
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  Ref<GameObject> panelRef = panel;
  // The rewards are taken: the card shrinks away and the panel hides.
  anim->AddState("Claim", 0.3f, false,
                 [](GameObject& g, float t) {
                   // The scale falls from 1 to 0 in width and height as t goes from 0 to 1; the
                   // depth stays 1.
                   float k = 1 - t;
                   g.transform().SetLocalScale({k, k, 1});
                 })
      .AddEvent(1, "onAnimationComplete", [r, panelRef] {
        if (!r) return;
        for (auto& s : r->rewardContaintList)
          if (s) s->onAnimationComplete();
        if (panelRef) panelRef->SetActive(false);
      });
  claimer->animator = anim;
  // Replaces the animation's list, leaving the claim button as its one entry, so it cannot be
  // pressed while the card pops in.
  if (auto* pa = card->GetComponent<PanelAnimation>()) pa->clickable = {claim};
  return claimer;
}

}  // namespace sw
