// Booster controller: the boosters made from the table, start, presses, the buttons, the purchase,
// the lock toast and the use logs.
#include "boosters/PowerUpManager.h"

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "boosters/BoosterTiming.h"
#include "boosters/PowerUpSupport.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/GameManager.h"
#include "services/DeveloperMode.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

using namespace powerups;

// The boosters pressed in the level, in button order, one per row of the table that has one (the
// add-time booster is only chosen before a level).
PowerUpManager::PowerUpManager() {
  for (const BoosterInfo& row : kBoosters) {
    std::unique_ptr<Booster> b;
    switch (row.kind) {
      case BoosterKind::Magnet:
        b = std::make_unique<MagnetBooster>(*this);
        break;
      case BoosterKind::Shuffle:
        b = std::make_unique<ShuffleBooster>(*this);
        break;
      case BoosterKind::TimeFreeze:
        b = std::make_unique<TimeFreezeBooster>(*this);
        break;
      case BoosterKind::Magic:
        b = std::make_unique<MagicBooster>(*this);
        break;
      case BoosterKind::AddTime:
        break;
    }
    if (b) boosters_.push_back(std::move(b));
  }
  // The casts rely on the switch above making exactly this class for each kind. Get gives nullptr
  // for a kind without a row, and the accessors dereference these pointers unchecked, so the table
  // must keep a row for all four.
  magnet_ = static_cast<MagnetBooster*>(Get(BoosterKind::Magnet));
  shuffle_ = static_cast<ShuffleBooster*>(Get(BoosterKind::Shuffle));
  freeze_ = static_cast<TimeFreezeBooster*>(Get(BoosterKind::TimeFreeze));
  magic_ = static_cast<MagicBooster*>(Get(BoosterKind::Magic));
}

PowerUpManager::~PowerUpManager() = default;

Booster* PowerUpManager::Get(BoosterKind kind) const {
  for (auto& b : boosters_)
    if (b->Kind() == kind) return b.get();
  return nullptr;
}

bool PowerUpManager::ExclusiveRunning() const {
  // Asked of the boosters at each call; no copy of the state is kept here that could go stale.
  for (auto& b : boosters_)
    if (b->ExcludesOthers()) return true;
  return false;
}

void PowerUpManager::Provide(SceneContext* context, PowerUpManager* manager) {
  if (!context || !manager) return;
  // One object is registered under three types, so the level and the board can find it by
  // interface without knowing this class. Level() searches the context kept at the end, so it
  // depends on this call.
  context->Provide<PowerUpManager>(manager);
  context->Provide<LevelBoosters>(manager);
  context->Provide<BoardBoosters>(manager);
  manager->context = context;
}

GameManager* PowerUpManager::Level() const { return SceneContext::Of<GameManager>(context.get()); }

void PowerUpManager::Start() {
  // The order matters: developer unlocks and the first gift are written before Restore runs on
  // each booster, and the badges are refreshed last. Developer mode skips the gift.
  bool dev = DeveloperMode::isDeveloperMode;
  if (dev) {
    for (const BoosterInfo& b : kBoosters)
      if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
    Prefs::SetInt(kMagicMsgKey, 1);
  }
  // A first start gives one use of each counted booster.
  if (!dev && !Prefs::HasKey(BoosterRow(BoosterKind::Magnet).countKey))
    for (auto& b : boosters_)
      if (b->Counted()) b->SetCount(1);
  for (auto& b : boosters_) b->Restore(dev);
  PowerUpAddUpdate("");
}

void PowerUpManager::Press(BoosterKind kind, bool clickSound) {
  // A kind without a pressed booster, such as AddTime, is ignored.
  if (Booster* b = Get(kind)) b->Press(clickSound);
}

void PowerUpManager::PowerUpAddUpdate(const std::string& name) {
  // All badges are refreshed before the press, so they already show a newly bought use when the
  // booster reacts.
  for (auto& b : boosters_) b->ShowCount();
  for (auto& b : boosters_)
    if (b->Counted() && name == b->Row().key) b->Press(false);
}

void PowerUpManager::OpenPurchase(const Booster& booster) {
  PowerupPurchasePanel* p = PowerupPurchasePanel::instance.get();
  if (!p) return;
  const BoosterInfo& row = booster.Row();
  // The callback keeps a Ref and its own copy of the key, so it holds no reference to the booster
  // while the panel is open.
  Ref<PowerUpManager> self = this;
  std::string key = row.key;
  // The two identifiers differ in use: row.name selects price and stored count in the panel, while
  // row.key selects the booster whose press is repeated.
  p->PowerUpPurchasePanelOpen(row.name, Localized(row.titleKey), booster.view.picture, Localized(row.msgKey),
                              [self, key] {
                                if (self) self->PowerUpAddUpdate(key);
                              });
}

void PowerUpManager::CheckPowerUpLock() {
  for (auto& b : boosters_) b->ShowLock();
}

void PowerUpManager::PowerUpUseLog(const std::string& eventName, const std::string& kind) {
  // The first two logs carry the level as a parameter, the third has it in the event name: level
  // 12 with kind "Magic" gives "Level_No_12" with Booster = Magic.
  std::string n = std::to_string(CurrentLevel());
  BoardFeedback::LogEvent(eventName, {{"Level_No", n}});
  ProductAnalyticsManager::Custom(eventName, {{"Level_No", n}});
  ProductAnalyticsManager::LevelCustom("Level_No_" + n, {{"Booster", kind}});
}

void PowerUpManager::InGamePowerupUse() {
  // The two choices are independent; if both were made, both are applied, the added time first.
  if (Global::isAddTimerPowerUp) {
    PowerUpUseLog("AddTime_Booster_Used", "AddTime");
    // The level controller's add-time animation adds the 60 s, starts the timer and frees the input.
    if (GameManager* gm = Level()) gm->TimerAddAnimation();
  }
  if (Global::isAddMagicPowerUp) {
    PowerUpUseLog("Magic_Booster_Used", "Magic");
    magic_->Reveal();
  }
}

void PowerUpManager::DisablePowerUPBtn() {
  isPowerUpBtnDisabled = true;
  // A booster that holds its button manages that button itself, so it is passed over here and in
  // ButtonsOn alike. The flag is set regardless, for LevelPlaced to read.
  for (auto& b : boosters_)
    if (!b->HoldsButton()) b->SetInteractable(false);
  SetActive(pauseBtn.get(), false);
}

void PowerUpManager::EnablePowerUPBtn() {
  Ref<PowerUpManager> self = this;
  // The flag stays set during this wait, so a LevelPlaced that comes earlier still switches the
  // buttons on at once.
  Wait(this, BoosterTiming::kButtonsBack, [self] {
    if (self) self->ButtonsOn();
  });
}

void PowerUpManager::ButtonsOn() {
  isPowerUpBtnDisabled = false;
  for (auto& b : boosters_)
    if (!b->HoldsButton()) b->SetInteractable(true);
  SetActive(pauseBtn.get(), true);
}

void PowerUpManager::LevelPlaced() {
  // Without the test, each placed level would switch on buttons that this controller had not
  // switched off.
  if (isPowerUpBtnDisabled) ButtonsOn();
}

void PowerUpManager::PowerUpLockClick(const std::string& name) {
  // Matches the table key, not the display name; an unknown name does nothing.
  for (auto& b : boosters_)
    if (b->Counted() && name == b->Row().key) b->ShowLockMessage();
}

}  // namespace sw
