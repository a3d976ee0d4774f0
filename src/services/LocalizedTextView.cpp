/*
 * Puts a label's text and font into the stored language and keeps them so while the view is
 * enabled. Enabling adds a callback to the manager's list, and disabling or destroying takes it
 * out. That callback, Start and a later enabling all lead to ChangeLanguage, which reads the
 * stored language afresh each time.
 */
#include "services/LocalizedTextView.h"

#include <algorithm>

#include "platform/store/Prefs.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"

namespace sw {

void LocalizedTextView::FindLabel() {
  if (!Updater) Updater = gameObject().GetComponentInChildren<Text>(true);
}

void LocalizedTextView::Start() {
  FindLabel();
  ChangeLanguage();
  started_ = true;
}

void LocalizedTextView::OnEnable() {
  // A label hidden while the language changed missed the change: it catches up as it shows again.
  if (started_) ChangeLanguage();
  auto* manager = LocalizationManager::instance.get();
  // The flag keeps repeated enabling from adding a second callback.
  if (!manager || isRegistered) return;
  manager->changeLanguage.push_back({this, [this] { ChangeLanguage(); }});
  isRegistered = true;
}

void LocalizedTextView::OnDisable() {
  if (!isRegistered) return;
  // The callback captures this, so it must leave the list before the view dies. The manager may
  // already be gone, and the flag is cleared either way.
  if (auto* manager = LocalizationManager::instance.get())
    std::erase_if(manager->changeLanguage, [this](auto& cb) { return cb.owner == this; });
  isRegistered = false;
}

void LocalizedTextView::OnDestroy() { OnDisable(); }

const std::string& LocalizedTextView::TextFor(int languageIndex) const {
  // The order must match the language indices: 0 gives English, 4 French, 10 Russian.
  const std::string* texts[] = {&English, &Japanese,   &Korean,  &German,  &French, &Portugese,
                                &Spanish, &Vietnamese, &Chinese, &Italian, &Russian};
  static const std::string empty;
  return languageIndex < 0 || languageIndex > 10 ? empty : *texts[languageIndex];
}

void LocalizedTextView::SetTexts(const PreLocalized& t) {
  English = t.English, Japanese = t.Japanese, Korean = t.Korean, German = t.German, French = t.French;
  Portugese = t.Portugese, Spanish = t.Spanish, Vietnamese = t.Vietnamese, Chinese = t.Chinese;
  Italian = t.Italian, Russian = t.Russian;
}

void LocalizedTextView::ChangeLanguage() {
  FindLabel();
  Text* label = Updater.get();
  if (!label) return;
  int index = LocalizationManager::LanguageIndex(Prefs::GetString(LocalizationManager::kSelectedLanguageKey));
  if (index < 0) return;
  if (!CopyOnlyFont) {
    label->text = TextFor(index);
  } else if (isLevelText) {
    // The label's own text is kept; remember it so the level number is added to it only once.
    if (!hasOwnText_) ownText_ = label->text, hasOwnText_ = true;
    // Starting from the saved text makes a second pass give "Level 7" again, not "Level 7 7".
    label->text = ownText_;
  }
  if (index == 4) alignByGeometry = true;
  if (auto* manager = LocalizationManager::instance.get()) label->font = manager->FontFor(index);
  label->language = LocalizationManager::TextLanguageHint(index);
  if (isLevelText) {
    label->text += ' ';
    label->text += std::to_string(GamePreferences::CurrentLevel());
  }
}

}  // namespace sw
