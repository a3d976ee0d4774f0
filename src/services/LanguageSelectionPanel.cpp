/*
 * Runs the language picker: opening it shows the marker of the stored language, selecting moves
 * only the highlight in index_, and applying stores that choice before the localization manager
 * re-labels the game from the store.
 */
#include "services/LanguageSelectionPanel.h"

#include "platform/store/Prefs.h"
#include "services/AudioManager.h"
#include "services/LocalizationManager.h"

namespace sw {

void LanguageSelectionPanel::ShowOnly(int index) {
  for (size_t i = 0; i < Selector.size(); ++i)
    if (auto* marker = Selector[i].get()) marker->SetActive(static_cast<int>(i) == index);
}

void LanguageSelectionPanel::OnEnable() {
  int stored =
      LocalizationManager::LanguageIndex(Prefs::GetString(LocalizationManager::kSelectedLanguageKey));
  ShowOnly(stored);                  // an unknown stored language shows no marker...
  if (stored >= 0) index_ = stored;  // ...and leaves the highlight where it was
}

void LanguageSelectionPanel::SelectLanguage(int index) {
  if (index == index_) return;
  if (auto* audio = AudioManager::Instance.get()) audio->Play("btnClick");
  index_ = index;
  ShowOnly(index);
}

void LanguageSelectionPanel::OnApply() {
  // kLanguages has indexes 0 to 10; with any other index the stored language stays, but the labels
  // are still refreshed.
  if (index_ >= 0 && index_ <= 10)
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, LocalizationManager::kLanguages[index_]);
  if (auto* manager = LocalizationManager::instance.get()) manager->OnApply();
}

}  // namespace sw
