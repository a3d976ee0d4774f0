/*
 * Runs one level from scene start to exit and joins the parts that do the detailed work: clock,
 * combo, coins, result and pause. Start has the level sequence load the level on the next update;
 * SetLevelCompleteTime then resets those parts and prepares the item count, onboarding and chosen
 * boosters. Update drives the clock and the combo, and the level ends through CheckLevelComplated
 * or LevelFailed, with `result` deciding the outcome. GoodsItemsObject holds the items still on
 * the board, and its size against totalItems gives the progress. Work put off with Wait holds a
 * Ref and checks it, since the object may be gone by then.
 */
#include "play/GameManager.h"

#include <cmath>
#include <cstdio>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemReferance.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/LevelFlow.h"
#include "play/LevelPanels.h"
#include "play/ObjectPooling.h"
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/InGameCurrency.h"
#include "services/LocalizationManager.h"
#include "services/SceneNames.h"

namespace sw {
namespace {
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

int CurrentLevelNumber() {
  return LevelSequence::instance ? LevelSequence::instance->CurrentLevelNumber() : 0;
}

// The level being played, for the session log (the stored one when no sequence runs).
int SessionLevel() {
  if (LevelSequence* seq = LevelSequence::instance.get()) return seq->CurrentLevelNumber();
  return GamePreferences::CurrentLevel();
}
}  // namespace

// ---------------------------------------------------------------- scene start

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

// Builds the manager with its parts on one object and registers each in the scene context, where
// other code looks them up by type. The manager is entered twice, as GameManager and as
// BoardLevel. Returns null when the component cannot be added; a null context skips the
// registration.
GameManager* GameManager::AddTo(GameObject* go, SceneContext* context) {
  auto* gm = go->AddComponent<GameManager>();
  if (!gm) return nullptr;
  gm->context = context;
  gm->clock = go->AddComponent<LevelClock>();
  gm->combo = go->AddComponent<ComboMeter>();
  gm->coins = go->AddComponent<LevelCoins>();
  gm->result = go->AddComponent<LevelResult>();
  gm->pause = go->AddComponent<LevelPause>();
  gm->clock->context = gm->combo->context = gm->coins->context = gm->pause->context = context;
  if (context) {
    context->Provide<GameManager>(gm);
    context->Provide<BoardLevel>(gm);
    context->Provide<LevelClock>(gm->clock.get());
    context->Provide<ComboMeter>(gm->combo.get());
    context->Provide<LevelCoins>(gm->coins.get());
    context->Provide<LevelResult>(gm->result.get());
    context->Provide<LevelPause>(gm->pause.get());
  }
  return gm;
}

LevelBoosters* GameManager::Boosters() const { return SceneContext::Of<LevelBoosters>(context.get()); }

LevelTutorial* GameManager::Tutorial() const { return SceneContext::Of<LevelTutorial>(context.get()); }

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
  // A stored "gamePlayTimer" of 1 keeps the timer tutorial in SetLevelCompleteTime from starting;
  // without developer mode a missing key becomes 0 at the end of Start.
  if (DeveloperMode::isDeveloperMode) {
    Prefs::SetInt("gamePlayTimer", 1);
    isLevelOnBording = false;
  }
  Ref<GameManager> self = this;
  // A wait of 0 runs on the next update, so the level loads after this Start has finished.
  Wait(this, 0, [self] {
    if (!self) return;
    self->StartGame();
    self->inGameCurrency = std::make_unique<InGameCurrency>();
  });
  if (pause) pause->ShowSwitchPictures();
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
  if (clock && clock->levelTimeMain) clock->levelTimeMain->SetActive(true);
}

// ---------------------------------------------------------------- level start

void GameManager::SetLevelCompleteTime(float secondsLeft) {
  // The parts are reset and all board locks dropped before anything below takes a lock or starts a
  // tutorial; done later, ReleaseAll would also drop the onboarding lock.
  if (combo) combo->Reset();
  if (coins) coins->Reset();
  if (clock) clock->Reset(secondsLeft);
  if (result) result->Reset();
  InputLock::ReleaseAll("level start");
  // The last level's end switched the booster buttons off; this level takes presses again.
  if (LevelBoosters* boosters = Boosters()) boosters->LevelPlaced();
  LevelSequence* lm = LevelSequence::instance.get();
  // Nothing of the last level stays on the HUD: its label and, once the new items have registered
  // (on the next update), the progress counter of this level.
  ShowLevelCaption();
  totalItems = 0;
  SetText(coutText, "0 / 0");
  {
    Ref<GameManager> self = this;
    Wait(this, 0, [self] {
      // A total that is no longer 0 has been counted already and is left alone. Dead references
      // are erased first, so the last level's destroyed items do not enter the new total.
      if (!self || self->totalItems != 0) return;
      std::erase_if(self->GoodsItemsObject, [](const Ref<ItemReferance>& r) { return !r; });
      self->totalItems = static_cast<int>(self->GoodsItemsObject.size());
      self->ItemCollectionProgress();
    });
  }
  bool onboarding = lm && lm->IsInOnBording();
  if (onboarding) {
    // Holds the board under the onboarding name and sets isLevelOnBording, which also stops the
    // clock in Update and coins in SpawnCoin.
    InputLock::Take(InputHolder::kOnboarding);
    isLevelOnBording = true;
    if (clock) clock->ShowOnboarding(true);
    if (LevelTutorial* ob = Tutorial()) {
      ob->LevelTutorialsEnable();
      ob->RestartMoves();
    }
  } else {
    isLevelOnBording = false;
    if (clock) clock->ShowOnboarding(false);
  }
  Ref<GameManager> self = this;
  // Half a second of real time later the total is taken again, so items that registered after the
  // first count are included.
  Wait(this, 0.5f, [self] {
    if (!self) return;
    if (Global::isLevelTesting) {
      for (const BoosterInfo& b : kBoosters)
        if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    } else if (LevelBoosters* pm = self->Boosters()) {
      pm->CheckPowerUpLock();
    }
    self->totalItems = static_cast<int>(self->GoodsItemsObject.size());
    self->ItemCollectionProgress();
  });
  if (Global::isAddTimerPowerUp || Global::isAddMagicPowerUp) {
    // The countdown stands still while the boosters chosen before the level are applied; the
    // callback in TimerAddAnimation is one place that starts it again.
    startTimer = false;
    // Each chosen booster takes the lock itself while it needs the board still.
    InputLock::Scoped choosing(InputHolder::kPreLevel);
    if (LevelBoosters* pm = Boosters()) pm->InGamePowerupUse();
    // Applied once: a later level (a retry, the next level) starts without them unless chosen again.
    Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = false;
  }
  // The timer tutorial belongs to level 1 alone, and only while "gamePlayTimer" is still 0,
  // outside level tests and onboarding.
  if (!Global::isLevelTesting && lm && lm->CurrentLevelNumber() == 1 && Prefs::GetInt("gamePlayTimer") == 0 &&
      !onboarding && clock)
    clock->StartTimerTutorial();
}

// ---------------------------------------------------------------- every update

void GameManager::Update() {
  if (Input::GetKeyDown(Input::kKeyEscape) && pause) pause->HandlePauseKey();
  float dt = Time::deltaTime;
  LevelBoosters* pm = Boosters();
  bool frozen = pm && pm->IsFreezeTime();
  // The countdown needs all of these at once. The freeze booster stops only the clock: the combo
  // below goes on draining unless the board is locked.
  if (clock && startTimer && !IsGameHeld() && !frozen && !isLevelOnBording && !IsLevelDecided()) {
    LevelClock::Step step = clock->Advance(dt);
    if (step == LevelClock::Step::Expired) {
      // Cleared before the level fails, so the clock cannot expire a second time. The return also
      // skips the combo and the session time for this update.
      startTimer = false;
      LevelFailed("time");
      clock->StopAlerts();
      return;
    }
    // Items being moved are let go in the last second, before the time runs out.
    if (step == LevelClock::Step::LastSecond) ReleaseObject();
  }
  if (combo) combo->Advance(dt);
  // Counts seconds of play for the session log in LeaveLevel, also while the clock is stopped.
  if (isSessionStart) GamePlaySession += dt;
}

bool GameManager::IsGameHeld() { return InputLock::Held() || BoardFeedback::IsRewardedVideoPlaying(); }

int GameManager::ComboEnable() { return combo ? combo->Enable() : 0; }

// ---------------------------------------------------------------- coins

void GameManager::ShowMatchEffect(Vector3 position, float rotation) {
  ObjectPooling* pool = SceneContext::Of<ObjectPooling>(context.get());
  if (!pool) return;
  if (GameObject* fx = pool->GetMatchEffectObject()) {
    // Placed and turned before it is activated, so the effect does not show at its previous spot;
    // the pool gets it back after kBurst.
    fx->transform().SetPosition(position);
    fx->transform().SetRotation(rotation);
    fx->SetActive(true);
    pool->ReturnObjectToPool(fx, MatchTiming::kBurst);
  }
}

void GameManager::SpawnCoin(Vector3 position, int n) {
  if (isLevelOnBording || !coins) return;
  coins->Spawn(position, n);
}

// ---------------------------------------------------------------- progress and the end of a level

void GameManager::ItemCollectionProgress() {
  // Destroyed items leave empty references in the list until they are erased, so only live ones
  // count. With a total of 30 and 27 live items the text is "3 / 30".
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
  // The list itself must be empty: a reference to a destroyed item still counts here, so
  // RemoveItemReferance has to run first.
  if (!GoodsItemsObject.empty() || !result) return;
  // Nothing below runs unless the result accepts the win.
  if (!result->DecideWin()) return;
  startTimer = false;
  LevelSequence* lm = LevelSequence::instance.get();
  // An onboarding level ends without a complete panel: it is reported with 0 seconds and the next
  // one follows after a second.
  if (isLevelOnBording) {
    if (LevelTutorial* ob = Tutorial()) ob->LevelTutorialsDisable();
    if (lm) lm->CurrentLevelComplete(0);
    Ref<LevelSequence> lmRef = lm;
    Wait(this, 1.f, [lmRef] {
      if (lmRef) lmRef->OnBordingNextLevel();
    });
    return;
  }
  Ref<GameManager> self = this;
  // The normal ending waits 0.2 seconds, then silences the alerts, combo and freeze before it
  // locks the board and opens the panel. That lock is dropped at the latest by ReleaseAll, when
  // the next level starts or the scene is left.
  Wait(this, 0.2f, [self] {
    if (!self) return;
    GameManager* gm = self.get();
    if (gm->clock) gm->clock->StopAlerts();
    gm->GoodsItemsObject.clear();
    if (gm->combo) gm->combo->Disable();
    if (LevelBoosters* pm = gm->Boosters()) pm->DisableFreezeTime();
    InputLock::Take(InputHolder::kLevelEnd);
    if (gm->result) gm->result->OpenCompletePanel();
    if (LevelSequence* l = LevelSequence::instance.get())
      l->CurrentLevelComplete(gm->clock ? gm->clock->GetCurrentlevelPlayingSecond() : 0);
  });
}

void GameManager::LevelFailed(const std::string& flag) {
  if (result) result->Lose(flag);
}

void GameManager::LevelFailPanelCloseForceFully() {
  if (result) result->CloseFailedPanel();
}

// Stops the clock as soon as the result accepts the last match, so time cannot run out while that
// match plays.
void GameManager::LastMatchMade() {
  if (!result || !result->DecideLastMatch()) return;
  startTimer = false;
}

void GameManager::ReleaseObject() {
  for (auto& r : GoodsItemsObject)
    if (r && r->dragAndDrop) r->dragAndDrop->StopMoving();
}

void GameManager::GetGameplayBottomMaxValue() {
  // An active collider has already been placed, so further calls change nothing.
  if (!bottomCollider || bottomCollider->activeSelf()) return;
  bottomCollider->SetActive(true);
  if (BottomMaxY) {
    // Takes only the height from BottomMaxY; x and z stay as they were.
    Vector3 p = bottomCollider->transform().position();
    bottomCollider->transform().SetPosition({p.x, BottomMaxY->transform().position().y, p.z});
  }
}

// ---------------------------------------------------------------- add time and leaving

void GameManager::TimerAddAnimation() {
  if (!clock) return;
  Ref<GameManager> self = this;
  // The clock restarts only in the callback, and not if the level was decided in the meantime.
  clock->AddTime([self] {
    if (!self || self->IsLevelDecided())
      return;  // the board was emptied meanwhile (the level's end holds it)
    self->startTimer = true;
  });
}

void GameManager::LeaveLevel() {
  // Ends the session count before it is logged. The level is logged one lower than its number:
  // level 5 goes out as 4.
  isSessionStart = false;
  if (QuorvelManager* q = QuorvelManager::instance.get())
    q->QuorvelSessionLog("CORE_GAMEPLAY", std::chrono::duration<double>(GamePlaySession), SessionLevel() - 1);
  // Without a scene transition the player stays in the level and only the error is logged.
  if (SceneExit* exit = Service<SceneExit>::Get())
    exit->LoadSceneWithFade(SceneName::kHomeScreen);
  else
    Debug::LogError("no scene transition: the level cannot be left");
}

}  // namespace sw
