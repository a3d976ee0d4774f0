/*
 * Decides which packs the player owns and presents new ones. After a delay, Start runs a check
 * that walks `Packs` and grants at most one new pack. A pack with a reveal goes through
 * UnlockObjectPacks to the animation, whose callback, RewardClaim, closes the panel and switches
 * tabs. The stored value under the pack's name is the shared record of ownership, read by both the
 * check and PackClick.
 */
#include "home/PacksManager.h"

#include "content/GameResourcesManager.h"
#include "home/GoodsPackUnlockAnimation.h"
#include "platform/Animator.h"
#include "platform/store/Prefs.h"
#include "play/ExtendedBehavior.h"
#include "progression/PanelSupport.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "services/Toast.h"

namespace sw {

void PacksManager::OnDestroy() {
  if (GameResourcesManager* r = GameResourcesManager::instance.get()) r->packUnlockLevels.clear();
}

void PacksManager::Start() {
  if (GameResourcesManager* r = GameResourcesManager::instance.get()) {
    r->packUnlockLevels = UnlockLevels();
    // The look-ahead counts from the player's level.
    if (!r->currentLevel) r->currentLevel = [] { return static_cast<int>(GamePreferences::CurrentLevel()); };
  }
  Ref<PacksManager> self = this;
  ExtendedBehavior::Wait(this, checkDelay, [self] {
    if (self) self->CheckObjectPacksUnlock();
  });
}

std::vector<int> PacksManager::UnlockLevels() const {
  std::vector<int> levels;
  levels.reserve(Packs.size());
  for (const auto& p : Packs) levels.push_back(p.packUnlockLevel);
  return levels;
}

bool PacksManager::IsUnlocked(int index) const {
  return index >= 0 && index < static_cast<int>(Packs.size()) && Prefs::GetInt(Packs[index].packName) == 1;
}

// With unlock levels 1, 5 and 10, a player at level 10 who owns just the first gets the second
// revealed now and the third at a later check. The break leaves the loop alone, so the download
// check at the end still runs.
void PacksManager::CheckObjectPacksUnlock() {
  int level = GamePreferences::CurrentLevel();
  GameResourcesManager* loader = GameResourcesManager::instance.get();
  for (int i = 0; i < static_cast<int>(Packs.size()); ++i) {
    ObjectPackInfo& p = Packs[i];
    bool unlocked = IsUnlocked(i);
    if (p.packUnlockLevel == 1 && !unlocked) {
      // A pack every player owns: no reveal, one per visit. Its tile shows it owned at once.
      Prefs::SetInt(p.packName, 1);
      if (GameObject* g = p.packLockObject.get()) g->SetActive(false);
      if (GameObject* g = p.packUnlockObject.get()) g->SetActive(true);
      break;
    }
    // Revealed at its level, or on the first visit after it when that level's visit never came (a
    // level entered by number, a program stopped between a win and the home screen): a level the
    // player has passed never leaves its pack locked.
    if (p.packUnlockLevel <= level && !unlocked) {
      UnlockObjectPacks(i);
      break;
    }
    if (unlocked) {
      if (GameObject* g = p.packLockObject.get()) g->SetActive(false);
      if (GameObject* g = p.packUnlockObject.get()) g->SetActive(true);
      // The loader counts packs from 1, so index 0 loads pack 1.
      if (loader) loader->LoadPackResources(i + 1);
    }
  }
  if (loader) loader->DownloadObjectResourcesCheck();
}

void PacksManager::UnlockObjectPacks(int index) {
  if (index < 0 || index >= static_cast<int>(Packs.size())) return;
  ObjectPackInfo& p = Packs[index];
  isPanelOpen = true;
  if (GameObject* panel = newPackUnlockPanel.get()) panel->SetActive(true);
  Ref<PacksManager> self = this;
  if (GoodsPackUnlockAnimation* reveal = unlockAnimation.get())
    reveal->Open(PanelSupport::Localized(p.packName), p.packIntroObject, packTabButton.get(), [self] {
      if (self) self->RewardClaim();
    });
  // Stored as the reveal opens, not when it is claimed: a program stopped in between leaves the
  // pack owned, and it is not revealed again.
  Prefs::SetInt(p.packName, 1);
  if (GameObject* g = p.packLockObject.get()) g->SetActive(false);
  if (GameObject* g = p.packUnlockObject.get()) g->SetActive(true);
}

void PacksManager::RewardClaim() {
  if (GameObject* panel = newPackUnlockPanel.get()) panel->SetActive(false);
  // Cleared before the tab switch, so code run by openPacksTab already sees the reveal as closed.
  isPanelOpen = false;
  if (openPacksTab) openPacksTab();
}

void PacksManager::PackClick(int index) {
  if (index < 0 || index >= static_cast<int>(Packs.size())) return;
  if (!IsUnlocked(index)) {
    Toast::Show(LocalizationManager::TextOr("opens_at_level", "Opens at level") + " " +
                std::to_string(Packs[index].packUnlockLevel));
    return;
  }
  // The tap is optional: a tile without an Animator or a "Tap" state still opens its goods.
  if (GameObject* g = Packs[index].packUnlockObject.get())
    if (auto* a = g->GetComponent<Animator>(); a && a->HasState("Tap")) a->Play("Tap");
  if (showGoods) showGoods(index);
}

}  // namespace sw
