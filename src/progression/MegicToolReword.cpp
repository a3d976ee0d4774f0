/*
 * Runs a gift chest from opening to payout and hiding, and builds its card from code.
 * OpenForWinStreak shows the panel and calls OpenReward, which restores the slots, draws a booster
 * and credits everything through Credit and MetaRewards. The claim button only starts "GiftClose";
 * the event at that animation's end calls RewordCollect, which sends the pictures off and later
 * returns the state to Closed. The picture a slot carries decides both what Credit pays and where
 * Collect sends it, so the tests in those two methods have to stay in step.
 */
#include "progression/MegicToolReword.h"

#include "board/Palette.h"
#include "platform/Animator.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/ExtendedBehavior.h"
#include "play/PanelAnimation.h"
#include "progression/MetaRewards.h"
#include "progression/MetaUi.h"
#include "progression/PanelSupport.h"
#include "services/GamePreferences.h"
#include "services/InGameCurrency.h"

namespace sw {

namespace {
// The amounts on the card are separate texts in Build ("+100" and "30" minutes), so a change to
// either constant needs the same change there.
constexpr int kChestCoins = 100;
constexpr double kChestLifeHours = 0.5;
constexpr const char* kSource = "Magic_Tool_Reward";
// Slot 2's boosters in draw order.
constexpr BoosterKind kDraw[] = {BoosterKind::Magnet, BoosterKind::Shuffle, BoosterKind::TimeFreeze,
                                 BoosterKind::AddTime, BoosterKind::Magic};

// Compares sprites by name, so two separate sprite objects with one name count as the same
// picture. A missing slot or picture matches nothing.
bool Is(const Image* slot, const SpritePtr& pic) {
  return slot && slot->sprite && pic && slot->sprite->name == pic->name;
}
}  // namespace

// A streak of 5 is the first that opens the chest; at 4 or less the streak is left as it is.
bool MegicToolReword::OpenForWinStreak(MegicToolReword* chest) {
  // Without a chest to open the streak is kept for the next visit.
  if (!chest || GamePreferences::WinStreak() <= 4) return false;
  GamePreferences::SetWinStreak(0);
  if (GameObject* p = chest->rewardPanel.get()) p->SetActive(true);
  chest->OpenReward();
  return true;
}

void MegicToolReword::OpenReward() {
  if (state != State::Closed) return;  // one booster per opening
  state = State::Opened;
  // A chest opened again starts from its rest look (the last collect flew the slots away).
  Image* slots[] = {r1_Image.get(), r2_Image.get(), r3_Image.get()};
  for (int i = 0; i < 3; ++i) {
    auto* rt = slots[i] ? slots[i]->GetComponent<RectTransform>() : nullptr;
    if (!rt) continue;
    // Recorded on the first opening only: after a collect the current position is where the flight
    // ended, not the slot's place in the card.
    if (!rest_[i]) rest_[i] = rt->anchoredPosition;
    // Stops a flight still running on this slot, which would otherwise overwrite the position
    // restored next.
    Tween::Kill(&slots[i]->gameObject());
    rt->anchoredPosition = *rest_[i];
    slots[i]->transform().SetLocalScale({1, 1, 1});
  }
  if (Animator* a = chestAnimator.get()) a->Play("GiftOpen");
  // One index reads both kDraw and pics, so the two lists must keep the same order and length: 2
  // gives TimeFreeze and its picture.
  drawnBooster = Random::Range(0, 5);
  const BoosterInfo& b = BoosterRow(kDraw[drawnBooster]);
  SpritePtr pics[] = {magnet, shuffle, timeFreeze, addTime, magic};
  if (Image* slot = r2_Image.get()) {
    slot->sprite = pics[drawnBooster];
    slot->preserveAspect = true;  // the picture at its natural proportions
  }
  if (Text* t = r2_text.get()) t->text = "+1";
  Debug::LogVerbose(std::string("MAGIC TOOL REWARD ") + b.countKey);
  // Everything the chest shows is credited now, in the same update that started the streak over:
  // leaving before collecting, or a restart, loses none of it. Collecting only flies it home.
  Credit(r1_Image.get(), 1);
  // Slot 2 is paid directly from the drawn row, since Credit has no booster case for index 2.
  MetaRewards::AddBoosterCount(b.countKey, 1);
  Credit(r3_Image.get(), 3);
}

void MegicToolReword::RewordClaim() {
  if (state != State::Opened) return;
  // Set before the animation starts, so a second press finds Claimed and returns.
  state = State::Claimed;
  PanelSupport::Sound("btnClick");
  if (Animator* a = chestAnimator.get()) a->Play("GiftClose");
}

void MegicToolReword::RewordCollect() {
  if (state != State::Claimed) return;  // collected once, however often the scene asks
  state = State::Collected;
  Collect(r1_Image.get(), 1);
  Collect(r2_Image.get(), 2);
  Collect(r3_Image.get(), 3);
  MetaRewards::RefreshCounts();
  Ref<MegicToolReword> self = this;
  // The 0.9 s leave room for FlyTo's 0.5 s flight and 0.2 s shrink. Until they pass the state
  // stays Collected and OpenReward refuses to start again.
  ExtendedBehavior::Wait(this, 0.9f, [self] {
    if (!self) return;
    if (GameObject* p = self->rewardPanel.get()) p->SetActive(false);
    self->state = State::Closed;
  });
}

// Coins pay in whichever slot shows them, lives only in slot 3. With another picture, slot 1 pays
// a Magnet and slot 3 a Shuffle.
void MegicToolReword::Credit(Image* slot, int index) {
  if (!slot) return;
  if (Is(slot, coin)) {
    InGameCurrency().AddCurrency(kChestCoins, kSource, kSource, PanelSupport::CurrentLevel(), {});
    return;
  }
  if (index == 3 && Is(slot, lives)) {
    if (!MetaRewards::GiveInfiniteLife(kChestLifeHours))
      Debug::LogWarning("magic tool reward: no lives controller");
    return;
  }
  if (index == 1) MetaRewards::AddBoosterCount(BoosterRow(BoosterKind::Magnet).countKey, 1);
  if (index == 3) MetaRewards::AddBoosterCount(BoosterRow(BoosterKind::Shuffle).countKey, 1);
}

// Pays nothing. Without a home screen the target is null and FlyTo leaves the slot where it is.
void MegicToolReword::Collect(Image* slot, int index) {
  if (!slot) return;
  HomeRewardFeedback* home = MetaRewards::Home();
  if (Is(slot, coin))
    FlyTo(slot, home ? home->coinImg() : nullptr, false, false);
  else if (index == 3 && Is(slot, lives))
    FlyTo(slot, home ? home->livesImg() : nullptr, false, true);
  else
    FlyTo(slot, home ? home->playBtn() : nullptr, true, false);
}

void MegicToolReword::FlyTo(Image* slot, GameObject* target, bool booster, bool livesEffect) {
  auto* rt = slot->GetComponent<RectTransform>();
  auto* to = target ? target->GetComponent<RectTransform>() : nullptr;
  if (!rt || !to) return;
  Canvas* canvas = slot->GetComponentInParentCanvas();
  float k = canvas ? canvas->scaleFactor() : 1;
  if (k <= 0) k = 1;
  Vector2 start = rt->anchoredPosition;
  // Screen distance divided by the canvas scale gives canvas units: at scale 2, a target 600
  // pixels to the right is 300 units away.
  Vector2 end = start + (to->ScreenPosition() - rt->ScreenPosition()) / k;
  Ref<GameObject> s = &slot->gameObject();
  Ref<RectTransform> r = rt;
  // Tied to the slot's object, the same one OpenReward passes to Tween::Kill.
  Tween::Value(s.get(), 0, 1, 0.5f,
               [r, start, end](float u) {
                 // InBack dips below 0 at first, so the slot backs away from the target before
                 // flying to it.
                 if (r) r->anchoredPosition = start + (end - start) * u;
               })
      .SetEase(Ease::InBack)
      .SetUpdate(true)
      .OnComplete([s, booster, livesEffect] {
        if (!s) return;
        Tween::Scale(&s->transform(), 0.f, 0.2f).SetUpdate(true).OnComplete([booster, livesEffect] {
          // Looked up again, as the home screen may have gone during the flight. Lives trigger no
          // effect here.
          HomeRewardFeedback* home = MetaRewards::Home();
          if (!home) return;
          if (booster)
            home->PowerupAddEffect();
          else if (!livesEffect)
            home->CoinAddEffect();
        });
      });
}

MegicToolReword* MegicToolReword::Build(Transform* canvas) {
  GameObject* card = nullptr;
  Vector2 size{940, 1000};
  GameObject* panel = MetaUi::Panel("RewardPanel", canvas, size, &card);
  // The component sits on the card, while rewardPanel is the whole panel around it.
  auto* chest = card->AddComponent<MegicToolReword>();
  chest->rewardPanel = panel;
  chest->coin = MetaUi::RewardPicture("coin");
  chest->lives = MetaUi::RewardPicture("lives");
  chest->magnet = MetaUi::RewardPicture("magnet");
  chest->shuffle = MetaUi::RewardPicture("shuffle");
  chest->timeFreeze = MetaUi::RewardPicture("timeFreeze");
  chest->addTime = MetaUi::RewardPicture("addTime");
  chest->magic = MetaUi::RewardPicture("magic");
  Transform* ct = &card->transform();
  MetaUi::Keyed(CreateUiObject("Title", ct, {0, 400}, {800, 110}), "chest_title", 70, Palette::kPanelTitle);
  auto* box = CreateUiObject("Chest", ct, {0, 180}, {300, 300});
  auto* boxImg = box->AddComponent<Image>();
  boxImg->sprite = MetaUi::RewardPicture("chest");
  boxImg->preserveAspect = true;
  boxImg->raycastTarget = false;
  auto* anim = box->AddComponent<Animator>();
  // Keeps the chest moving when game time is stopped, which matters because collecting waits for
  // the end of "GiftClose".
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  // The chest bounces open; on closing it shrinks, and its end sends the rewards out.
  anim->AddState("GiftOpen", 0.6f, false, [](GameObject& g, float t) {
    // Half a sine wave: scale 1 at the start, 1.25 halfway, and 1 again at the end.
    float k = 1 + 0.25f * std::sin(t * 3.14159265f);
    g.transform().SetLocalScale({k, k, 1});
  });
  Ref<MegicToolReword> r = chest;
  anim->AddState("GiftClose", 0.4f, false,
                 [](GameObject& g, float t) {
                   float k = 1 - 0.3f * t;
                   g.transform().SetLocalScale({k, k, 1});
                 })
      .AddEvent(1, "RewordCollect", [r] {
        if (r) r->RewordCollect();
      });
  chest->chestAnimator = anim;
  Ref<Image>* images[] = {&chest->r1_Image, &chest->r2_Image, &chest->r3_Image};
  Ref<Text>* texts[] = {&chest->r1_text, &chest->r2_text, &chest->r3_text};
  // Slot 2 stays empty until OpenReward draws its booster.
  SpritePtr start[] = {chest->coin, nullptr, chest->lives};
  std::string amounts[] = {"+100", "", "30 " + PanelSupport::Localized("Min")};
  for (int i = 0; i < 3; ++i) {
    auto* slot = CreateUiObject("Reward" + std::to_string(i + 1), ct, {-270.f + i * 270.f, -120}, {200, 200});
    auto* img = slot->AddComponent<Image>();
    img->sprite = start[i];
    img->preserveAspect = true;
    img->raycastTarget = false;
    *images[i] = img;
    // A child of the card rather than of the slot, so the amount stays in place when the picture
    // flies off.
    auto* label = CreateUiObject("Amount", ct, {-270.f + i * 270.f, -260}, {240, 80});
    Text* t = MetaUi::Dynamic(label, 52, Color::white());
    t->text = amounts[i];
    *texts[i] = t;
  }
  Button* claim = MetaUi::KeyedButton("ChestClaimButton", ct, {0, -390}, {480, 140}, "claim",
                                      {0.18f, 0.5f, 0.16f, 1}, [r] {
                                        if (r) r->RewordClaim();
                                      });
  if (auto* pa = card->GetComponent<PanelAnimation>()) pa->clickable = {claim};
  return chest;
}

}  // namespace sw
