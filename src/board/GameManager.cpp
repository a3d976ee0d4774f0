/*
 * Runs a level's clock, combo, coins and outcome. SetLevelCompleteTime resets the level state,
 * then Update drains the timer and the combo frame by frame. Both stand still while
 * Global::isStopDrag is set, which a loss or a regular win does. GoodsItemsObject is the shared
 * list behind progress, release and the win test; dead entries must be pruned before that test,
 * since it asks for an empty list.
 */
#include "board/GameManager.h"

#include <cmath>
#include <cstdio>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/Global.h"
#include "board/ItemReferance.h"
#include "board/LevelManager.h"
#include "board/ObjectPooling.h"
#include "board/OnBording.h"
#include "board/PowerUpManager.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {

void GameManager::Awake() { instance = this; }

void GameManager::ShowTime() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
  timeText = buf;
}

void GameManager::SetLevelCompleteTime(float secondsLeft) {
  isCombo = false;
  comboCount = 0;
  Levelcoin = 0;
  LevelcoinText = "0";
  currentTime = secondsLeft;
  levelPlayTime = 0;
  // The fraction is cut off before the split: 125.8 becomes 125, so minutes is 2, seconds is 5 and
  // the text reads "02:05".
  intTime = static_cast<int>(secondsLeft);
  minutes = intTime / 60;
  seconds = intTime % 60;
  ShowTime();
  levelResult.clear();
  lastFailFlag.clear();
  Global::isStopDrag = false;
  LevelManager* lm = LevelManager::instance.get();
  if (lm && lm->IsInOnBording()) {
    Global::isStopDrag = true;
    isLevelOnBording = true;
    // Zeroing comes after ShowTime, so the text keeps the level's time. The zero does not lose the
    // level, because Update skips the clock while isLevelOnBording is set.
    currentTime = 0;
    if (OnBording* ob = OnBording::instance.get()) {
      ob->LevelTutorialsEnable();
      ob->moveIndex = 0;
    }
  } else {
    isLevelOnBording = false;
  }
  Ref<GameManager> self = this;
  // The total is taken half a second later, so items that join the list in the meantime are
  // counted too. The reference is tested again because this object may be gone by then.
  Wait(this, 0.5f, [self] {
    if (!self) return;
    self->totalItems = static_cast<int>(self->GoodsItemsObject.size());
    self->ItemCollectionProgress();
  });
}

void GameManager::Update() {
  float dt = Time::deltaTime;
  PowerUpManager* pm = PowerUpManager::instance.get();
  bool frozen = pm && pm->isFreezeTime;
  if (startTimer && !Global::isStopDrag && !frozen && !isLevelOnBording) {
    levelPlayTime += dt;
    currentTime -= dt;
    intTime = static_cast<int>(currentTime);
    minutes = intTime / 60;
    seconds = intTime % 60;
    // Rounding ends the level about half a second before true zero: 0.9 rounds to 1 and play goes
    // on, 0.4 rounds to 0 and the level is lost. The timer is stopped first, so this branch runs
    // once.
    if (Mathf::Round(currentTime) <= 0) {
      startTimer = false;
      LevelFailed("time");
      TimeAlertDisable();
      DisableRedBorderAlert();
      StopAlertSound();
      return;
    }
    // Below one second the cast gives 0, so held items are sent back shortly before the loss at
    // about half a second.
    if (static_cast<int>(currentTime) <= 0) ReleaseObject();
    if (currentTime <= 30 && !isTimeAlert) TimeAlertEnable();
    // isRedTimeAlert makes this a one-time start. The first sound comes after 0.4 s, then
    // StartRepeatingAlert takes over; any earlier routine is stopped first so that two chains
    // never overlap.
    if (currentTime <= 15 && !isRedTimeAlert) {
      EnableRedBorderAlert();
      StopAlertSound();
      Ref<GameManager> self = this;
      alertRoutine_ = Wait(this, 0.4f, [self] {
        if (!self) return;
        self->PlayAlertSound();
        self->alertRoutine_ = StartRepeatingAlert(self.get());
      });
    }
    ShowTime();
  }
  if (isCombo && !Global::isStopDrag) {
    // The meter drains more slowly as it empties: full speed down to half of comboCompleteTime,
    // 0.7 of it down to a quarter, then 0.4. With 6.4 s on the meter that takes 3.2 s, about 2.3 s
    // and 4 s, roughly 9.5 s in all. A time above comboCompleteTime falls to the last branch and
    // drains at full speed.
    float t = comboTime, c = comboCompleteTime;
    if (t >= c / 2 && t <= c)
      t -= dt;
    else if (t >= c / 4 && t < c / 2)
      t -= 0.7f * dt;
    else if (t <= c / 4)
      t -= 0.4f * dt;
    else
      t -= dt;
    comboTime = t;
    comboSliderFill = c > 0 ? t / c : 0;
    if (t <= 0) {
      isCombo = false;
      comboCount = 0;
      comboSliderText.clear();
      // The magic meter's restart comes with the magic booster.
    }
  }
  if (isSessionStart) GamePlaySession += dt;
}

// Schedules a single sound 1.2 s ahead, which then schedules the next. Each new id goes into
// alertRoutine_, so StopAlertSound can cancel the pending one; clearing isRedTimeAlert also ends
// the chain at its next turn.
RoutineId GameManager::StartRepeatingAlert(GameManager* gm) {
  Ref<GameManager> self = gm;
  return Wait(gm, 1.2f, [self] {
    if (!self || !self->isRedTimeAlert) return;
    self->PlayAlertSound();
    self->alertRoutine_ = StartRepeatingAlert(self.get());
  });
}

void GameManager::StopAlertSound() {
  if (alertRoutine_) Routines::Stop(alertRoutine_);
  alertRoutine_ = {};
}

// A running combo counts up, an idle one starts again at 1. Sounds exist by count up to "combo9",
// which also serves higher counts.
int GameManager::ComboEnable() {
  if (!isCombo) {
    comboTime = static_cast<float>(ComboActiveSecond);
    comboCount = 1;
    BoardFeedback::Play("combo1");
  } else {
    comboCount += 1;
    BoardFeedback::Play(comboCount <= 9 ? "combo" + std::to_string(comboCount) : std::string("combo9"));
    int n = comboCount;
    float a = static_cast<float>(ComboActiveSecond);
    // Higher counts leave less time within a band. With ComboActiveSecond at 7, count 2 gives 6.4
    // s, count 6 gives 5.2 s and count 14 gives 3.5 s. The new band at 15 has a smaller factor, so
    // it starts at 4 s.
    if (n <= 6)
      comboTime = a - 0.3f * n;
    else if (n <= 14)
      comboTime = a - 0.25f * n;
    else if (n <= 21)
      comboTime = a - 0.2f * n;
    // The refilled time becomes the full length against which Update measures the slider and the
    // drain bands.
    comboCompleteTime = comboTime;
  }
  comboSliderFill = 1;
  comboSliderText = "Combo x" + std::to_string(comboCount);
  isCombo = true;
  return comboCount;
}

void GameManager::ComboDisable() {
  isCombo = false;
  comboCount = 0;
  comboSliderFill = 0;
  comboSliderText.clear();
}

void GameManager::SpawnCoin(Vector3 position, int coins) {
  if (isLevelOnBording) return;
  ObjectPooling* pool = ObjectPooling::instance.get();
  for (int i = 0; i < coins; ++i) {
    // The coin is awarded before its picture is fetched, so an empty pool costs the player
    // nothing.
    Levelcoin += 1;
    float flight = Random::Range(0.5f, 0.7f);
    GameObject* coin = pool ? pool->GetCoinObject() : nullptr;
    if (!coin) continue;
    coin->transform().SetPosition(position);
    coin->transform().SetLocalScale({0.45f, 0.45f, 1});
    coin->transform().SetRotation(0);
    coin->SetActive(true);
    // Each coin first scatters up to 0.7 units per axis, then flies to CoinTarget, or 4 units
    // upwards if there is none.
    Vector3 burst = position + Vector3{Random::Range(-0.7f, 0.7f), Random::Range(-0.7f, 0.7f), 0};
    Vector3 target = CoinTarget ? CoinTarget->transform().position() : position + Vector3{0, 4, 0};
    Ref<GameObject> c = coin;
    Ref<GameManager> self = this;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(&coin->transform(), burst, Random::Range(0.15f, 0.3f)).SetEase(Ease::OutQuad))
        .Append(Tween::Move(&coin->transform(), target, flight).SetEase(Ease::Linear))
        .AppendCallback([c, self] {
          // The text changes as a coin lands and shows the whole award so far, including coins
          // still in flight.
          if (c) c->SetActive(false);
          if (self) self->LevelcoinText = std::to_string(self->Levelcoin);
        });
  }
}

// Dead references are skipped, so the text is right even before pruning: 30 items in total with 27
// alive reads "3 / 30".
void GameManager::ItemCollectionProgress() {
  int live = 0;
  for (auto& r : GoodsItemsObject)
    if (r) ++live;
  coutText = std::to_string(totalItems - live) + " / " + std::to_string(totalItems);
}

// Erasing shifts the later entries, so the scan starts over after each removal and ends with a
// pass that finds nothing dead. The remaining items keep their order.
void GameManager::RemoveItemReferance() {
  bool removed = true;
  while (removed) {
    removed = false;
    for (size_t i = 0; i < GoodsItemsObject.size(); ++i)
      if (!GoodsItemsObject[i]) {
        GoodsItemsObject.erase(GoodsItemsObject.begin() + static_cast<long>(i));
        removed = true;
        break;
      }
  }
  ItemCollectionProgress();
}

void GameManager::CheckLevelComplated() {
  if (!GoodsItemsObject.empty()) return;
  LevelManager* lm = LevelManager::instance.get();
  // A tutorial level reports zero seconds, opens no complete panel and moves on after one second.
  if (isLevelOnBording) {
    if (OnBording* ob = OnBording::instance.get()) ob->LevelTutorialsDisable();
    if (lm) lm->CurrentLevelComplete(0);
    Ref<LevelManager> lmRef = lm;
    Wait(this, 1.f, [lmRef] {
      if (lmRef) lmRef->OnBordingNextLevel();
    });
    levelResult = "won";
    return;
  }
  Ref<GameManager> self = this;
  // The ending waits 0.2 s, and LevelCompletePanelOpen adds 0.5 s, so the panel appears about 0.7
  // s after the test succeeds.
  Wait(this, 0.2f, [self] {
    if (!self) return;
    GameManager* gm = self.get();
    gm->TimeAlertDisable();
    gm->DisableRedBorderAlert();
    gm->StopAlertSound();
    gm->GoodsItemsObject.clear();
    gm->ComboDisable();
    if (PowerUpManager* pm = PowerUpManager::instance.get()) pm->DisableFreezeTime();
    Global::isStopDrag = true;
    gm->LevelCompletePanelOpen();
    if (LevelManager* l = LevelManager::instance.get())
      l->CurrentLevelComplete(gm->GetCurrentlevelPlayingSecond());
  });
}

void GameManager::LevelFailed(const std::string& flag) {
  Debug::Log("Level failed panel open...");
  BoardFeedback::Play("levelFaild");
  // Once input is locked, the stored result and the panel stay as they are, so a second loss
  // cannot replace the first reason.
  if (Global::isStopDrag) return;
  int level = LevelManager::instance ? LevelManager::instance->currentLevel : 0;
  BoardFeedback::LogEvent("Level_Failed", {{"Level_No", std::to_string(level)}});
  Global::isStopDrag = true;
  levelResult = flag;
  lastFailFlag = flag;
  if (levelFailedMain) levelFailedMain->SetActive(true);
  // The continue offer on the failed panel comes with the result panels.
}

void GameManager::LevelFailPanelCloseForceFully() {
  if (levelFailedMain) levelFailedMain->SetActive(false);
}

void GameManager::LevelCompletePanelOpen() {
  Global::isStopDrag = true;
  levelResult = "won";
  // The panel and its variant choice come with the result panels; it opens 0.5 s from now.
  Ref<GameManager> self = this;
  Wait(this, 0.5f, [self] {
    if (self && self->levelComplatePanel) self->levelComplatePanel->SetActive(true);
  });
}

// Skips dead entries and items without a dragAndDrop, so it may run before the list is pruned.
void GameManager::ReleaseObject() {
  for (auto& r : GoodsItemsObject)
    if (r && r->dragAndDrop) r->dragAndDrop->StopMoving();
}

void GameManager::TimeAlertEnable() { isTimeAlert = true; }
void GameManager::TimeAlertDisable() { isTimeAlert = false; }
void GameManager::EnableRedBorderAlert() { isRedTimeAlert = true; }
void GameManager::DisableRedBorderAlert() { isRedTimeAlert = false; }
void GameManager::PlayAlertSound() { BoardFeedback::Play("time_alert"); }

void GameManager::GetGameplayBottomMaxValue() {
  // An active floor counts as already placed. Otherwise only its height is taken from BottomMaxY;
  // x and z stay.
  if (!bottomCollider || bottomCollider->activeSelf()) return;
  bottomCollider->SetActive(true);
  if (BottomMaxY) {
    Vector3 p = bottomCollider->transform().position();
    bottomCollider->transform().SetPosition({p.x, BottomMaxY->transform().position().y, p.z});
  }
}

int GameManager::GetCurrentlevelPlayingSecond() const { return static_cast<int>(levelPlayTime); }

}  // namespace sw
