#include "progression/LevelCompletePanel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "board/BoardFeedback.h"
#include "platform/Animator.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/LevelFlow.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/PanelAnimation.h"
#include "progression/PanelSupport.h"
#include "services/GamePreferences.h"
#include "services/analytics/AttributionManager.h"

namespace sw {

namespace {
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

// Where a canvas object's pivot sits in the canvas units of `space` (the flying coins' layer).
Vector2 CanvasPointIn(RectTransform* space, GameObject* target) {
  auto* rt = target ? target->GetComponent<RectTransform>() : nullptr;
  // A missing layer or target gives the layer's own origin, so the flight still has an end point.
  if (!space || !rt) return {0, 0};
  Canvas* canvas = nullptr;
  if (auto* g = space->GetComponent<Graphic>()) canvas = g->GetComponentInParentCanvas();
  float k = canvas ? canvas->scaleFactor() : 1;
  // Keeps the division below valid. At scale 1.5, a screen distance of 300 becomes 200 canvas
  // units.
  if (k <= 0) k = 1;
  return (rt->ScreenPosition() - space->ScreenPosition()) / k;
}
}  // namespace

LevelCoins* LevelCompletePanel::Coins() const { return SceneContext::Of<LevelCoins>(context.get()); }

int LevelCompletePanel::EarnedCoins() const { return Coins() ? Coins()->Earned() : 0; }

void LevelCompletePanel::LeaveToHome() const {
  PanelSupport::LeaveToHome(SceneContext::Of<GameManager>(context.get()));
}

int LevelCompletePanel::Multiplied(int coins, int value) { return LevelCoins::Multiplied(coins, value); }

// Created at first use, so a panel opened before its Start still has a wallet.
InGameCurrency& LevelCompletePanel::Wallet() {
  if (!inGameCurrency) inGameCurrency = std::make_unique<InGameCurrency>();
  return *inGameCurrency;
}

void LevelCompletePanel::Start() { Wallet(); }

// While a video is showing, isChoiceMade is still false, so these disabled buttons are what hold
// off the other choices.
void LevelCompletePanel::SetChoiceButtons(bool on) {
  for (Button* b : {nextLevel.get(), watchAds.get(), homeBtn.get()})
    if (b) b->interactable = on;
}

void LevelCompletePanel::SetSliderSpeed(float speed) {
  if (!levelComplatePanel) return;
  if (auto* anim = levelComplatePanel->GetComponent<Animator>()) anim->speed = speed;
}

// ---------------------------------------------------------------- opening

void LevelCompletePanel::LevelCompletePanelOpen(bool threeTimes) {
  is3X = threeTimes;
  isChoiceMade = false;
  creditedCoins = -1;
  int coins = EarnedCoins();
  SetText(LevelCompletePanelCoinText, "+ " + std::to_string(coins));
  SetText(GameCoinText, std::to_string(Wallet().CurrentCurrencyAmount()));
  bool streakEvent = Prefs::GetInt("magicTool") == 1;
  // Without the streak row the coin row sits 50 units lower (from its place in the template, so a
  // panel opened again does not sink further).
  if (auto* rt = rewordCoin ? rewordCoin->GetComponent<RectTransform>() : nullptr) {
    if (!rewordCoinRestY) rewordCoinRestY = rt->anchoredPosition.y;
    rt->anchoredPosition = {0, *rewordCoinRestY - (streakEvent ? 0.f : 50.f)};
  }
  if (rewordObject) rewordObject->SetActive(streakEvent);
  PanelSupport::Sound("levelComplete");
  if (levelComplatePanel) {
    levelComplatePanel->SetActive(true);  // the popup animation pops it in
    if (auto* anim = levelComplatePanel->GetComponent<Animator>()) {
      anim->speed = 1;
      if (anim->HasState("open")) anim->Play("open");
    }
  }
  SetChoiceButtons(true);
  if (is3X) {
    SetText(RewordMultiplierCoinText, std::to_string(Multiplied(coins, 3)));
  } else if (multiplier <= 0) {
    // Until the slider reaches its first mark the offer reads its lowest multiplier.
    RewordMultiplierUpdate(2);
  }
  if (streakEvent) {
    int streak = GamePreferences::WinStreak() + 1;
    GamePreferences::SetWinStreak(streak);
    PanelSupport::ShowWinStreak(levelCompletewinStreakCount.get(), levelCompleteEventSliderFill.get(),
                                FillSize_x, streak);
  }
  if (collectBtn) collectBtn->gameObject().SetActive(false);
  Ref<LevelCompletePanel> self = this;
  Wait(this, 3, [self] {
    if (self) self->ShowCollectButton();
  });
}

void LevelCompletePanel::ShowCollectButton() {
  CanvasGroup* g = collectBtn.get();
  if (!g) return;
  // Set before the object is activated, so the button does not flash at full strength.
  g->alpha = 0;
  g->gameObject().SetActive(true);
  Tween::Float(
      g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1, 0.7f)
      .SetUpdate(true);
}

void LevelCompletePanel::RewordMultiplierUpdate(int value) {
  multiplier = value;
  SetText(RewordMultiplierCoinText, std::to_string(Multiplied(EarnedCoins(), value)));
}

void RewordSliderAnimation::RewordMultiplier(int value) {
  // Only over a level (the panel's own scene has its level controller).
  auto* panel = GetComponent<LevelCompletePanel>();
  if (panel && SceneContext::Of<GameManager>(panel->context.get())) panel->RewordMultiplierUpdate(value);
}

// ---------------------------------------------------------------- the offers

void LevelCompletePanel::StartVideo(const char* variant) {
  if (isChoiceMade) return;
  PanelSupport::Sound("btnClick");
  SetChoiceButtons(false);
  PanelSupport::LogBoth("Level_Complete_Slider_Multiply_Coin",
                        {{"Level_No", std::to_string(PanelSupport::CurrentLevel())}, {"Variant", variant}});
  Ref<LevelCompletePanel> self = this;
  BoardFeedback::ShowRewardedVideo(kVideoPlacement, [self](bool rewarded) {
    // The panel may have been destroyed, or a choice made, while the video ran.
    if (!self || self->isChoiceMade) return;
    if (!rewarded) {
      // No reward leaves everything open: the slider was never stopped and each choice can be
      // taken again.
      self->SetChoiceButtons(true);
      return;
    }
    self->ApplyVideoReward();
  });
}

// The variant string only labels the log entry; is3X, set at opening, decides how the coins are
// multiplied.
void LevelCompletePanel::WatchAdsToMultiplierCoin() { StartVideo("1"); }
void LevelCompletePanel::WatchAdTo_3x_Reward() { StartVideo("2"); }

void LevelCompletePanel::ApplyVideoReward() {
  SetSliderSpeed(0);
  // The slider's mark is kept as a number: reading it back from its text would not hold a total
  // beyond what the text parser takes.
  int factor = is3X ? 3 : multiplier > 0 ? multiplier : 1;
  int coins = Coins() ? Coins()->Multiply(factor) : 0;
  SetText(LevelCompletePanelCoinText, "+ " + std::to_string(coins));
  NextLevel({});
}

void LevelCompletePanel::CollectClick() {
  if (isChoiceMade) return;
  PanelSupport::Sound("btnClick");
  SetChoiceButtons(false);
  SetSliderSpeed(0);
  NextLevel({});
}

void LevelCompletePanel::LevelCompleteToHome() {
  if (isChoiceMade) return;
  PanelSupport::Sound("btnClick");
  SetChoiceButtons(false);
  if (LevelBoosters* boosters = SceneContext::Of<LevelBoosters>(context.get())) boosters->DisablePowerUPBtn();
  // The panel closes and the player goes home: a finished board has nothing left to play.
  Ref<LevelCompletePanel> self = this;
  NextLevel([self] {
    if (self) self->LeaveToHome();
  });
}

// ---------------------------------------------------------------- crediting and leaving

void LevelCompletePanel::NextLevel(std::function<void()> callBack) {
  if (isChoiceMade) return;  // one credit per panel, however the choices race
  isChoiceMade = true;
  SetChoiceButtons(false);
  int coins = EarnedCoins();
  int level = PanelSupport::CurrentLevel();
  creditedCoins = coins;
  AttributionManager::Event("af_level_achieved",
                            {{"af_level", std::to_string(level)}, {"af_score", std::to_string(coins)}});
  Wallet().AddCurrency(coins, "On_Level_Complete", "On_Level_Complete", level - 1, nullptr);
  Ref<LevelCompletePanel> self = this;
  bool leave = !callBack;
  StartCoroutine(LevelCompleteSpawnCoin(gameCoinTarget_To, gameCoinTarget_From, kFlyingCoins,
                                        [self, cb = std::move(callBack), leave]() mutable {
                                          if (!self) return;
                                          self->LevelCompletePanelClose(std::move(cb));
                                          // Home as the last coin lands: the panel closes under
                                          // the fade.
                                          if (leave) self->LeaveToHome();
                                        }));
}

void LevelCompletePanel::LevelCompletePanelClose(std::function<void()> callBack) {
  Ref<LevelCompletePanel> self = this;
  Wait(this, 0, [self, cb = std::move(callBack)]() mutable {
    if (!self || !self->levelComplatePanel) return;
    GameObject* card = self->levelComplatePanel.get();
    if (auto* anim = card->GetComponent<Animator>(); anim && anim->HasState("close")) anim->Play("close");
    auto run = [cb = std::move(cb)] {
      if (cb) cb();
    };
    if (auto* pop = card->GetComponent<PanelAnimation>())
      pop->ClosePanel(std::move(run));
    else
      run();
  });
  Wait(this, PanelAnimation::kCloseSeconds + 0.1f, [self] {
    if (self && self->levelComplatePanel) self->levelComplatePanel->SetActive(false);
  });
}

Routine LevelCompletePanel::LevelCompleteSpawnCoin(Ref<GameObject> to, Ref<GameObject> from, int coinCount,
                                                   std::function<void()> onComplete) {
  auto* space = GetComponent<RectTransform>();
  // Canvas units per world unit, so the spread matches the board's (-1.5..1 units across).
  float unit = 100;
  if (Camera* cam = Camera::main(); cam && space && cam->worldWidth() > 0)
    unit = space->size().x / cam->worldWidth();
  Vector2 toP = CanvasPointIn(space, to.get());
  // The wallet counter counts up by the credit as the coins land and ends on the balance.
  int64_t balance = Wallet().CurrentCurrencyAmount();
  int64_t credit = creditedCoins > 0 ? creditedCoins : 0;
  auto landed = std::make_shared<int>(0);
  // onComplete runs as the last coin lands (or at once when there is no coin to fly).
  auto flying = std::make_shared<int>(0);
  auto done = std::make_shared<std::function<void()>>(std::move(onComplete));
  auto land = [flying, done] {
    if (--*flying == 0 && *done) std::exchange(*done, nullptr)();
  };
  ++*flying;  // held until every coin is launched
  for (int i = 0; i < coinCount; ++i) {
    GameObject* coin = i < static_cast<int>(coinPictures.size()) ? coinPictures[i].get() : nullptr;
    if (coin) {
      auto* rt = coin->GetComponent<RectTransform>();
      Transform* t = &coin->transform();
      Vector2 start{Random::Range(-1.5f, 1.f) * unit, toP.y + Random::Range(-0.3f, 0.3f) * unit};
      if (rt) rt->anchoredPosition = start;
      t->SetLocalScale({0, 0, 1});
      t->SetLocalRotation(0);
      coin->SetActive(true);
      Ref<GameObject> c = coin;
      Ref<LevelCompletePanel> self = this;
      ++*flying;
      Tween::Scale(t, 1.f, 0.1f)
          .SetUpdate(true)
          .OnComplete([c, self, from, start, landed, balance, credit, coinCount, land] {
            if (!c || !self) return;
            auto* crt = c->GetComponent<RectTransform>();
            Vector2 end = CanvasPointIn(self->GetComponent<RectTransform>(), from.get());
            // A curved flight: a random sideways bend, eased in and out.
            Vector2 mid = (start + end) * 0.5f;
            Vector2 d = end - start;
            Vector2 normal{-d.y, d.x};
            float len = std::sqrt(normal.x * normal.x + normal.y * normal.y);
            if (len > 0) normal = normal / len;
            Vector2 bend =
                mid + normal * (Random::Range(0.15f, 0.35f) * len * (Random::Range(0, 2) ? 1.f : -1.f));
            Tween::Value(c.get(), 0, 1, 0.5f,
                         [crt, start, bend, end](float u) {
                           float s = MoveObjectWithAnimation::GetAnimatedT(
                               u, MoveObjectWithAnimation::AnimationType::Linear);
                           Vector2 p = start * ((1 - s) * (1 - s)) + bend * (2 * (1 - s) * s) + end * (s * s);
                           if (crt) crt->anchoredPosition = p;
                         })
                .SetUpdate(true)
                .OnComplete([c, self, landed, balance, credit, coinCount, land] {
                  if (!self) return;
                  if (Text* t = self->GameCoinText.get()) {
                    Transform* tt = &t->transform();
                    Tween::Kill(&t->gameObject());
                    tt->SetLocalScale({1, 1, 1});
                    auto seq = Tween::Sequence();
                    seq.Append(Tween::Scale(tt, 1.4f, 0.1f).SetUpdate(true))
                        .Append(Tween::Scale(tt, 1.f, 0.1f).SetUpdate(true));
                    int k = std::min(++*landed, coinCount);
                    t->text = std::to_string(balance - credit + credit * k / coinCount);
                  }
                  PanelSupport::SoundOverlapping("coin1");
                  if (c) c->SetActive(false);
                  land();
                });
          });
    }
    co_await RealSeconds{0.1f};
  }
  land();
  // A flight cut short (its coin gone) lands no coin: the panel goes on when the flights are over.
  Wait(this, 0.7f, [done] {
    if (*done) std::exchange(*done, nullptr)();
  });
}

}  // namespace sw
