#include "play/GameManager.h"

#include <cmath>
#include <cstdio>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemReferance.h"
#include "platform/Animator.h"
#include "platform/FrameStats.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/LevelFlow.h"
#include "play/LevelPanels.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/InGameCurrency.h"
#include "services/LocalizationManager.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {
namespace {
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

int CurrentLevelNumber() {
  return LevelSequence::instance ? LevelSequence::instance->CurrentLevelNumber() : 0;
}

// Where a HUD object sits in the world (coins fly there).
Vector3 WorldPointOf(GameObject* go) {
  if (auto* rt = go->GetComponent<RectTransform>()) return rt->WorldPosition();
  return go->transform().position();
}
}  // namespace

// ---------------------------------------------------------------- scene start

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::Awake() {
  instance = this;
  BoardLevel::instance = this;
}

void GameManager::OnDestroy() {
  // Leaving the scene lets the screen sleep again.
  Screen::sleepAllowed = true;
  // Nothing of this level may keep the board of the next scene.
  InputLock::ReleaseAll("level left");
}

void GameManager::Start() {
  Global::isBackToGameplay = true;
  Screen::sleepAllowed = false;
  LevelSequence* lm = LevelSequence::instance.get();
  bool onboarding = lm && lm->IsInOnBording();
  if (header) header->SetActive(!onboarding);
  if (DeveloperMode::isDeveloperMode) {
    Prefs::SetInt("gamePlayTimer", 1);
    isLevelOnBording = false;
  }
  Ref<GameManager> self = this;
  Wait(this, 0, [self] {
    if (!self) return;
    self->StartGame();
    self->inGameCurrency = std::make_unique<InGameCurrency>();
  });
  ShowSwitchPictures();
  if (!Prefs::HasKey("gamePlayTimer")) Prefs::SetInt("gamePlayTimer", 0);
}

void GameManager::ShowLevelCaption() {
  SetText(levelText,
          LocalizationManager::TextOr("level_short", "Lv.") + " " + std::to_string(CurrentLevelNumber()));
  LocalizationManager::UseLanguageFont(levelText.get());
}

void GameManager::StartGame() {
  BoardFeedback::Play("BG");
  if (LevelSequence* lm = LevelSequence::instance.get()) lm->LoadLevel();
  ShowLevelCaption();
  if (levelTimeMain) levelTimeMain->SetActive(true);
}

// ---------------------------------------------------------------- level start

std::string GameManager::FormatTime(int m, int s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
  return buf;
}

void GameManager::ShowTime() { SetText(timeText, FormatTime(minutes, seconds)); }

void GameManager::ShowCoinCount() { SetText(LevelcoinText, std::to_string(Levelcoin)); }

void GameManager::SetLevelCompleteTime(float secondsLeft) {
  isCombo = false;
  comboCount = 0;
  Levelcoin = 0;
  ShowCoinCount();
  currentTime = secondsLeft;
  levelTimeAllowance = secondsLeft;
  levelPlayTime = 0;
  intTime = static_cast<int>(secondsLeft);
  minutes = intTime / 60;
  seconds = intTime % 60;
  ShowTime();
  levelResult.clear();
  winClosing_ = false;
  Global::isBackFromWin = false;  // this attempt has not been won (yet)
  lastFailFlag.clear();
  completeVariant = 0;
  alertSoundCount = 0;
  InputLock::ReleaseAll("level start");
  // The last level's end switched the booster buttons off; this level takes presses again.
  if (LevelBoosters* boosters = LevelBoosters::instance.get()) boosters->LevelPlaced();
  LevelSequence* lm = LevelSequence::instance.get();
  // Nothing of the last level stays on the HUD: its label and, once the new items have registered
  // (on the next update), the progress counter of this level.
  ShowLevelCaption();
  totalItems = 0;
  SetText(coutText, "0 / 0");
  {
    Ref<GameManager> self = this;
    Wait(this, 0, [self] {
      if (!self || self->totalItems != 0) return;
      std::erase_if(self->GoodsItemsObject, [](const Ref<ItemReferance>& r) { return !r; });
      self->totalItems = static_cast<int>(self->GoodsItemsObject.size());
      self->ItemCollectionProgress();
    });
  }
  bool onboarding = lm && lm->IsInOnBording();
  if (onboarding) {
    InputLock::Take(InputHolder::kOnboarding);
    isLevelOnBording = true;
    currentTime = 0;
    if (timeText) timeText->color = grayScaleMat;
    if (timerBase) timerBase->color = grayScaleMat;
    if (LevelTutorial* ob = LevelTutorial::instance.get()) {
      ob->LevelTutorialsEnable();
      ob->RestartMoves();
    }
  } else {
    isLevelOnBording = false;
    if (timeText) timeText->color.r = timeText->color.g = timeText->color.b = 1;
    if (timerBase) timerBase->color = Color::white();
  }
  Ref<GameManager> self = this;
  Wait(this, 0.5f, [self] {
    if (!self) return;
    if (Global::isLevelTesting) {
      for (const BoosterInfo& b : kBoosters)
        if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    } else if (LevelBoosters* pm = LevelBoosters::instance.get()) {
      pm->CheckPowerUpLock();
    }
    self->totalItems = static_cast<int>(self->GoodsItemsObject.size());
    self->ItemCollectionProgress();
  });
  if (Global::isAddTimerPowerUp || Global::isAddMagicPowerUp) {
    startTimer = false;
    // Each chosen booster takes the lock itself while it needs the board still.
    InputLock::Scoped choosing(InputHolder::kPreLevel);
    if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->InGamePowerupUse();
    // Applied once: a later level (a retry, the next level) starts without them unless chosen again.
    Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = false;
  }
  if (!Global::isLevelTesting && lm && lm->CurrentLevelNumber() == 1 && Prefs::GetInt("gamePlayTimer") == 0 &&
      !onboarding)
    StartTimerTutorial();
}

void GameManager::StartTimerTutorial() {
  InputLock::Take(InputHolder::kTimerTutorial);
  isTimerTutorial = true;
  Ref<GameManager> self = this;
  Wait(this, 0.2f, [self] {
    if (!self || Prefs::GetInt("gamePlayTimer") != 0 || !self->levelTimeMain) return;
    if (auto* focus = self->levelTimeMain->GetComponent<ObjectFocus>()) focus->EnableFocus("", false);
  });
}

void GameManager::GameTimerTutorials() {
  if (Prefs::GetInt("gamePlayTimer") != 0) return;
  Prefs::SetInt("gamePlayTimer", 1);
  if (levelTimeMain)
    if (auto* focus = levelTimeMain->GetComponent<ObjectFocus>()) focus->DisableFocus();
  isTimerTutorial = false;
  InputLock::Release(InputHolder::kTimerTutorial);
}

// ---------------------------------------------------------------- every update

void GameManager::Update() {
  if (Input::GetKeyDown(Input::kKeyEscape)) HandlePauseKey();
  float dt = Time::deltaTime;
  LevelBoosters* pm = LevelBoosters::instance.get();
  bool frozen = pm && pm->IsFreezeTime();
  if (startTimer && !IsGameHeld() && !frozen && !isLevelOnBording && !IsLevelDecided()) {
    levelPlayTime += dt;
    currentTime -= dt;
    intTime = static_cast<int>(currentTime);
    minutes = intTime / 60;
    seconds = intTime % 60;
    // Half a second or less left (0.5 rounds to 0: halves go to even) ends the level.
    if (std::nearbyint(currentTime) <= 0) {
      startTimer = false;
      LevelFailed("time");
      TimeAlertDisable();
      DisableRedBorderAlert();
      StopAlertSound();
      return;
    }
    if (static_cast<int>(currentTime) <= 0) ReleaseObject();
    if (currentTime <= 30 && !isTimeAlert) TimeAlertEnable();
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
  if (isCombo && !InputLock::Held()) {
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
    if (comboSliderFill) comboSliderFill->fillAmount = c > 0 ? std::max(0.f, t / c) : 0;
    if (t <= 0) {
      isCombo = false;
      comboCount = 0;
      FadeComboText(0);
      if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->MagicSliderRestart();
    }
  }
  if (isSessionStart) GamePlaySession += dt;
}

bool GameManager::IsGameHeld() { return InputLock::Held() || BoardFeedback::IsRewardedVideoPlaying(); }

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

// ---------------------------------------------------------------- combo

void GameManager::FadeComboText(float to) {
  Text* t = comboSliderText.get();
  if (!t) return;
  Tween::Kill(t);
  Tween::Float(
      t, [t] { return t->color.a; }, [t](float a) { t->color.a = a; }, to, 0.2f);
}

int GameManager::ComboEnable() {
  if (!isCombo) {
    comboTime = static_cast<float>(ComboActiveSecond);
    comboCount = 1;
    if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->MagicPowerupSliderFill();
    BoardFeedback::Play("combo1");
    FadeComboText(1);
  } else {
    comboCount += 1;
    BoardFeedback::Play(comboCount <= 9 ? "combo" + std::to_string(comboCount) : std::string("combo9"));
    int n = comboCount;
    float a = static_cast<float>(ComboActiveSecond);
    if (n <= 6)
      comboTime = a - 0.3f * n;
    else if (n <= 14)
      comboTime = a - 0.25f * n;
    else if (n <= 21)
      comboTime = a - 0.2f * n;
    comboCompleteTime = comboTime;
    if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->MagicPowerupSliderFill();
  }
  if (comboSliderFill) comboSliderFill->fillAmount = 1;
  SetText(comboSliderText, LocalizationManager::TextOr("combo", "Combo") + " x" + std::to_string(comboCount));
  LocalizationManager::UseLanguageFont(comboSliderText.get());
  isCombo = true;
  return comboCount;
}

void GameManager::ComboDisable() {
  isCombo = false;
  comboCount = 0;
  if (comboSliderFill) comboSliderFill->fillAmount = 0;
  FadeComboText(0);
  if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->MagicSliderRestart();
}

void GameManager::SliderFadeIn() {
  if (CanvasGroup* g = comboSliderMain.get())
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1, 0.2f);
}

void GameManager::SliderFadeOut() {
  if (CanvasGroup* g = comboSliderMain.get())
    Tween::Float(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0, 0.2f);
}

// ---------------------------------------------------------------- coins

void GameManager::ShowMatchEffect(Vector3 position, float rotation) {
  ObjectPooling* pool = ObjectPooling::instance.get();
  if (!pool) return;
  if (GameObject* fx = pool->GetMatchEffectObject()) {
    fx->transform().SetPosition(position);
    fx->transform().SetRotation(rotation);
    fx->SetActive(true);
    pool->ReturnObjectToPool(fx, MatchTiming::kBurst);
  }
}

void GameManager::SpawnCoin(Vector3 position, int coins) {
  if (isLevelOnBording) return;
  ObjectPooling* pool = ObjectPooling::instance.get();
  for (int i = 0; i < coins; ++i) {
    Levelcoin += 1;
    float flight = Random::Range(0.5f, 0.7f);
    GameObject* coin = pool ? pool->GetCoinObject() : nullptr;
    if (!coin) continue;
    coin->transform().SetPosition(position);
    coin->transform().SetLocalScale({0.45f, 0.45f, 1});
    coin->transform().SetRotation(0);
    coin->SetActive(true);
    Vector3 burst = position + Vector3{Random::Range(-0.7f, 0.7f), Random::Range(-0.7f, 0.7f), 0};
    Ref<GameObject> c = coin;
    Ref<GameManager> self = this;
    Tween::Move(&coin->transform(), burst, Random::Range(0.15f, 0.3f))
        .SetEase(Ease::OutQuad)
        .OnComplete([c, self, flight] {
          if (!c || !self) return;
          GameManager* gm = self.get();
          Vector3 target = gm->CoinTarget ? WorldPointOf(gm->CoinTarget.get()) : c->transform().position();
          auto landed = [c, self] {
            if (!self) return;
            if (Text* t = self->LevelcoinText.get()) {
              Transform* tt = &t->transform();
              Tween::Kill(&t->gameObject());
              tt->SetLocalScale({1, 1, 1});
              auto seq = Tween::Sequence();
              seq.Append(Tween::Scale(tt, 1.4f, 0.1f)).Append(Tween::Scale(tt, 1.f, 0.1f));
            }
            if (c) {
              Tween::Scale(&c->transform(), 0.f, 0.1f);
              c->SetActive(false);  // back in the pool at once
            }
            self->ShowCoinCount();
          };
          gm->StartCoroutine(MoveObjectWithAnimation::MoveObject(
              c.get(), target.x, target.y, flight, 0, MoveObjectWithAnimation::AnimationType::Linear, landed,
              false));
        });
  }
}

// ---------------------------------------------------------------- progress and the end of a level

void GameManager::ItemCollectionProgress() {
  int live = 0;
  for (auto& r : GoodsItemsObject)
    if (r) ++live;
  SetText(coutText, std::to_string(totalItems - live) + " / " + std::to_string(totalItems));
}

void GameManager::RemoveItemReferance() {
  std::erase_if(GoodsItemsObject, [](const Ref<ItemReferance>& r) { return !r; });
  ItemCollectionProgress();
}

void GameManager::CheckLevelComplated() {
  if (!GoodsItemsObject.empty()) return;
  // A level already lost stays lost (a continue clears the loss and asks again); a win already on
  // its way is not started twice.
  if (IsLevelDecided() && (levelResult != "won" || winClosing_)) return;
  levelResult = "won";
  startTimer = false;
  Global::isBackFromWin = true;
  FrameStats::Note("level won");
  LevelSequence* lm = LevelSequence::instance.get();
  if (isLevelOnBording) {
    if (LevelTutorial* ob = LevelTutorial::instance.get()) ob->LevelTutorialsDisable();
    if (lm) lm->CurrentLevelComplete(0);
    Ref<LevelSequence> lmRef = lm;
    Wait(this, 1.f, [lmRef] {
      if (lmRef) lmRef->OnBordingNextLevel();
    });
    winClosing_ = true;
    return;
  }
  winClosing_ = true;
  Ref<GameManager> self = this;
  Wait(this, 0.2f, [self] {
    if (!self) return;
    GameManager* gm = self.get();
    gm->TimeAlertDisable();
    gm->DisableRedBorderAlert();
    gm->StopAlertSound();
    gm->GoodsItemsObject.clear();
    gm->ComboDisable();
    if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->DisableFreezeTime();
    InputLock::Take(InputHolder::kLevelEnd);
    gm->LevelCompletePanelOpen();
    if (LevelSequence* l = LevelSequence::instance.get())
      l->CurrentLevelComplete(gm->GetCurrentlevelPlayingSecond());
  });
}

void GameManager::LevelFailed(const std::string& flag) {
  // A level has one outcome: a win on its way (or an earlier loss) is not lost again.
  if (IsLevelDecided()) return;
  Debug::LogVerbose("Level failed panel open...");
  BoardFeedback::Play("levelFaild");
  if (InputLock::Held()) return;
  BoardFeedback::LogEvent("Level_Failed", {{"Level_No", std::to_string(CurrentLevelNumber())}});
  ProductAnalyticsManager::Custom("Level_Failed", {{"Level_No", std::to_string(CurrentLevelNumber())}});
  InputLock::Take(InputHolder::kLevelEnd);
  FrameStats::Note("level lost: " + flag);
  levelResult = flag;
  lastFailFlag = flag;
  if (!levelFailedMain) return;
  levelFailedMain->SetActive(true);
  if (auto* offer = levelFailedMain->GetComponent<LevelContinueOffer>()) offer->LevelContinuePanelOpen(flag);
}

void GameManager::LevelFailPanelCloseForceFully() {
  if (levelFailedMain) levelFailedMain->SetActive(false);
}

void GameManager::LastMatchMade() {
  if (IsLevelDecided()) return;
  levelResult = "won";
  startTimer = false;
  Global::isBackFromWin = true;
  LevelFailPanelCloseForceFully();
}

void GameManager::LevelCompletePanelOpen() {
  InputLock::Take(InputHolder::kLevelEnd);
  levelResult = "won";
  Ref<GameManager> self = this;
  Wait(this, 0.5f, [self] {
    if (!self) return;
    GameManager* gm = self.get();
    int variant = 1;
    try {
      if (gm->getLevelCompleteVariant)
        variant = gm->getLevelCompleteVariant();
      else if (QuorvelManager* q = QuorvelManager::instance.get())
        variant = q->GetLevelCompleteVariant();
    } catch (...) {
      Debug::LogError("complete-panel variant lookup failed; showing variant 1");
    }
    gm->completeVariant = variant == 1 ? 1 : 2;
    EventParams shown{{"Level_No", std::to_string(CurrentLevelNumber())},
                      {"ShowVariant", std::to_string(gm->completeVariant)}};
    BoardFeedback::LogEvent("Level_Complete_Panel_Show_Variant", shown);
    ProductAnalyticsManager::Custom("Level_Complete_Panel_Show_Variant", shown);
    GameObject* show =
        gm->completeVariant == 1 ? gm->levelComplatePanel.get() : gm->levelComplatePanelVariant.get();
    GameObject* hide =
        gm->completeVariant == 1 ? gm->levelComplatePanelVariant.get() : gm->levelComplatePanel.get();
    if (hide) hide->SetActive(false);
    // Without a separate variant object the one complete panel stands for both.
    if (!show) show = gm->levelComplatePanel.get();
    if (!show) return;
    show->SetActive(true);
    if (auto* panel = show->GetComponent<LevelCompletePanelOpener>())
      panel->LevelCompletePanelOpen(gm->completeVariant != 1);
  });
}

void GameManager::ReleaseObject() {
  for (auto& r : GoodsItemsObject)
    if (r && r->dragAndDrop) r->dragAndDrop->StopMoving();
}

// ---------------------------------------------------------------- add time

void GameManager::TimerAddAnimation() {
  Ref<GameManager> self = this;
  auto finish = [self] {
    if (!self) return;
    self->currentTime += 60;
    if (self->addTimer) self->addTimer->SetActive(false);
    InputLock::Release(InputHolder::kAddTime);
    if (self->IsLevelDecided()) return;  // the board was emptied meanwhile (the level's end holds it)
    self->startTimer = true;
  };
  InputLock::Take(InputHolder::kAddTime);
  GameObject* badge = addTimer.get();
  if (!badge) {
    finish();
    return;
  }
  Transform* t = &badge->transform();
  badge->SetActive(true);
  t->SetLocalScale({1, 1, 1});
  auto* rt = badge->GetComponent<RectTransform>();
  auto* group = badge->GetComponent<CanvasGroup>();
  // On a canvas the badge moves in canvas units from the centre; in the world, in world units.
  auto setY = [rt, t](float y) {
    if (rt)
      rt->anchoredPosition.y = y;
    else
      t->SetLocalPosition({t->localPosition().x, y / 100.f, 0});
  };
  auto getY = [rt, t] { return rt ? rt->anchoredPosition.y : t->localPosition().y * 100.f; };
  if (rt)
    rt->anchoredPosition = {0, 0};
  else
    t->SetPosition({0, 0, 0});
  auto fade = [group, badge](float to, float s) {
    if (group)
      return Tween::Float(
          badge, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, to, s);
    return Tween::DelayedCall(badge, s, [] {});
  };
  if (group) group->alpha = 0;
  Tween::Float(badge, getY, setY, 100, 0.2f).SetEase(Ease::InQuad);
  auto seq = Tween::Sequence();
  seq.Append(fade(1, 0.2f))
      .Append(Tween::Float(badge, getY, setY, 200, 1.f))
      .Append(Tween::Scale(t, 0.7f, 0.3f).SetEase(Ease::OutQuad))
      .Join(Tween::Value(
          badge, 0, 1, 0.3f,
          [self, rt, t, from = std::make_shared<Vector3>(), to = std::make_shared<Vector3>(),
           started = std::make_shared<bool>(false)](float u) {
            // The timer's place is read when this step starts: the HUD may have moved meanwhile.
            if (!*started) {
              *started = true;
              *from = rt ? Vector3{rt->anchoredPosition.x, rt->anchoredPosition.y, 0} : t->position();
              *to = *from;
              GameObject* timer = self ? self->levelTimeMain.get() : nullptr;
              if (timer) {
                auto* trt = timer->GetComponent<RectTransform>();
                Canvas* canvas = rt ? rt->GetComponent<Graphic>()
                                          ? rt->GetComponent<Graphic>()->GetComponentInParentCanvas()
                                          : nullptr
                                    : nullptr;
                if (rt && trt) {
                  float k = canvas ? canvas->scaleFactor() : 1;
                  Vector2 d = (trt->ScreenPosition() - rt->ScreenPosition()) / (k > 0 ? k : 1);
                  *to = {from->x + d.x, from->y + d.y, 0};
                } else if (!rt) {
                  *to = WorldPointOf(timer);
                }
              }
            }
            Vector3 p = *from + (*to - *from) * Evaluate(Ease::OutQuad, u);
            if (rt)
              rt->anchoredPosition = {p.x, p.y};
            else
              t->SetPosition(p);
          }))
      .Append(fade(0, 0.2f))
      .AppendCallback(finish);
}

// ---------------------------------------------------------------- alerts

void GameManager::TimeAlertEnable() {
  isTimeAlert = true;
  if (levelTimeMain)
    if (auto* anim = levelTimeMain->GetComponent<Animator>()) {
      anim->SetEnabled(true);
      anim->Play("enable");
    }
  if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->TimeFreezeHighlighteEnable();
}

void GameManager::TimeAlertDisable() {
  isTimeAlert = false;
  if (levelTimeMain)
    if (auto* anim = levelTimeMain->GetComponent<Animator>(); anim && anim->HasState("disable"))
      anim->Play("disable");
  if (LevelBoosters* pm = LevelBoosters::instance.get()) pm->TimeFreezeHighlighteDisable();
}

void GameManager::EnableRedBorderAlert() {
  isRedTimeAlert = true;
  if (timeAlert) timeAlert->SetActive(true);
}

void GameManager::DisableRedBorderAlert() {
  isRedTimeAlert = false;
  if (timeAlert) timeAlert->SetActive(false);
}

void GameManager::PlayAlertSound() {
  ++alertSoundCount;
  BoardFeedback::Play("time_alert");
}

void GameManager::GetGameplayBottomMaxValue() {
  if (!bottomCollider || bottomCollider->activeSelf()) return;
  bottomCollider->SetActive(true);
  if (BottomMaxY) {
    Vector3 p = bottomCollider->transform().position();
    bottomCollider->transform().SetPosition({p.x, BottomMaxY->transform().position().y, p.z});
  }
}

int GameManager::GetCurrentlevelPlayingSecond() const { return static_cast<int>(levelPlayTime); }

}  // namespace sw
