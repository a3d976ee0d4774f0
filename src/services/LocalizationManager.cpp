/*
 * Keeps the interface language as a name in the stored preferences and turns it into an index that
 * selects texts, fonts and glyph hints. Awake stores a default on a first run and LoadStrings
 * fills the table. Lookups read the stored name afresh on each call, so a new language must be
 * stored before OnApply announces it. OnApply runs the label callbacks first and the listeners
 * after them. The listener list is static, so it does not depend on a manager being there.
 */
#include "services/LocalizationManager.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>

#include "platform/AssetRoot.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/device/Locale.h"
#include "platform/store/Prefs.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

// The cases follow the order of kLanguages and must change together with it. The result refers to
// a field of this record, or to a static empty string, so it must not outlive the record.
const std::string& PreLocalized::ForLanguage(int index) const {
  static const std::string empty;
  switch (index) {
    case 0:
      return English;
    case 1:
      return Japanese;
    case 2:
      return Korean;
    case 3:
      return German;
    case 4:
      return French;
    case 5:
      return Portugese;
    case 6:
      return Spanish;
    case 7:
      return Vietnamese;
    case 8:
      return Chinese;
    case 9:
      return Italian;
    case 10:
      return Russian;
    default:
      return empty;
  }
}

int LocalizationManager::LanguageIndex(const std::string& name) {
  for (size_t i = 0; i < kLanguages.size(); ++i)
    if (name == kLanguages[i]) return static_cast<int>(i);
  return -1;
}

std::string LocalizationManager::DefaultLanguageFor(const std::string& systemLanguage) {
  // Only the generic Chinese value maps to Chinese; Simplified and Traditional fall to English.
  static const std::pair<const char*, const char*> kMap[] = {
      {"Chinese", "Chinese"},      {"French", "French"},     {"German", "German"},
      {"Italian", "Italian"},      {"Japanese", "Japanese"}, {"Korean", "Korean"},
      {"Portuguese", "Portugese"}, {"Russian", "Russian"},   {"Spanish", "Spanish"},
      {"Vietnamese", "Vietnamese"}};
  for (auto& [system, stored] : kMap)
    if (systemLanguage == system) return stored;
  return "English";
}

// Indexes 1, 2 and 8 are Japanese, Korean and Chinese, which by default share one CJK font.
std::string LocalizationManager::TextLanguageHint(int languageIndex) {
  switch (languageIndex) {
    case 1:
      return "ja";
    case 2:
      return "ko";
    case 8:
      return "zh-Hans";
    default:
      return "";
  }
}

void LocalizationManager::Awake() {
  // Before the single-instance check, so it happens once per install whichever copy comes first.
  if (!Prefs::HasKey(kSelectedLanguageKey)) {
    std::string system = DeviceLocale::SystemLanguage();
    Debug::LogVerbose("SYSTEM LANGUAGE === " + system);
    std::string language = DefaultLanguageFor(system);
    Prefs::SetString(kSelectedLanguageKey, language);
    GameAnalyzer::LogTheEvent("Default_Selected_Language", "Language", language);
  }
  ClaimSingleInstance(this, instance);
}

std::string LocalizationManager::GetLanguage() const { return Prefs::GetString(kSelectedLanguageKey); }

std::string LocalizationManager::GetLocalizedText(const std::string& key) const {
  int index = LanguageIndex(GetLanguage());
  std::string result;
  if (index < 0) return result;
  // The scan does not stop at a match, so the last record with the key decides, even when its text
  // in this language is empty.
  for (auto& record : preLocalizeds)
    if (record.key == key) result = record.ForLanguage(index);
  return result;
}

void LocalizationManager::OnApply() {
  // A copy: a callback may register or unregister labels (by enabling or disabling objects).
  auto callbacks = changeLanguage;
  for (auto& cb : callbacks) SafeCall("language change of a label", cb.action);
  // Also a copy, so a listener that adds or removes registrations cannot invalidate the loops
  // below.
  std::vector<LanguageListener*> listeners = LanguageListeners();
  // The service's listener goes to the front unless the list already holds it, so registering both
  // ways does not get it called twice.
  if (LanguageListener* l = Service<LanguageListener>::Get();
      l && std::find(listeners.begin(), listeners.end(), l) == listeners.end())
    listeners.insert(listeners.begin(), l);
  for (LanguageListener* l : listeners)
    SafeCall("after a language change", [l] { l->UpdateLocalizationString(); });
  // A separate pass, so the text refreshes of all listeners come before the first panel closes.
  for (LanguageListener* l : listeners) {
    // A listener removed by an earlier one is not called.
    auto& now = LanguageListeners();
    // The service's listener may never have been in the static list, so it is compared with its
    // own slot instead.
    if (l != Service<LanguageListener>::Get() && std::find(now.begin(), now.end(), l) == now.end()) continue;
    SafeCall("after a language change", [l] { l->LanguagePanelClose(); });
  }
}

std::string LocalizationManager::TextOr(const std::string& key, const std::string& fallback) {
  LocalizationManager* l = instance.get();
  std::string s = l ? l->GetLocalizedText(key) : std::string();
  // A record whose text is empty in this language also gives the fallback.
  return s.empty() ? fallback : s;
}

void LocalizationManager::UseLanguageFont(Text* label) {
  if (!label) return;
  int index = LanguageIndex(Prefs::GetString(kSelectedLanguageKey));
  // An unknown stored name counts as English here, whereas GetLocalizedText returns an empty text
  // for it.
  if (index < 0) index = 0;
  // Without a manager the label keeps its font and only the glyph hint is set.
  if (LocalizationManager* l = instance.get()) label->font = l->FontFor(index);
  label->language = TextLanguageHint(index);
}

// Built on first use, so listeners can register whatever the order of static initialisation.
std::vector<LanguageListener*>& LocalizationManager::LanguageListeners() {
  static std::vector<LanguageListener*> listeners;
  return listeners;
}

// Null and repeated registrations are ignored. The list holds plain pointers and owns nothing, so
// a listener must be removed before it is destroyed.
void LocalizationManager::AddLanguageListener(LanguageListener* listener) {
  auto& all = LanguageListeners();
  if (listener && std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
}

void LocalizationManager::RemoveLanguageListener(const LanguageListener* listener) {
  std::erase(LanguageListeners(), listener);
}

const std::string& LocalizationManager::FontFor(int languageIndex) const {
  // The order here is that of kLanguages, not that in which the font fields are declared: index 3
  // is German, index 6 Spanish.
  const std::string* fonts[] = {&englishFont, &japaneseFont,  &koreanFont,  &germanFont,
                                &frenchFont,  &portugeseFont, &spanishFont, &vietnameseFont,
                                &chineseFont, &italianFont,   &russianFont};
  if (languageIndex < 0 || languageIndex > 10) return englishFont;
  return *fonts[languageIndex];
}

bool LocalizationManager::LoadStrings(const std::filesystem::path& file) {
  std::string error;
  auto parsed = ReadJsonFile(file, &error);
  if (!parsed) {
    Debug::LogError("strings table: " + error);
    return false;
  }
  const Json& root = *parsed;
  if (!root.is_object() || !root.contains("texts") || !root["texts"].is_array()) {
    Debug::LogError("strings table: " + file.string() + " is not a strings table");
    return false;
  }
  // Records are gathered apart from the live table, which is replaced only once the whole file has
  // been read.
  std::vector<PreLocalized> texts;
  for (auto& item : root["texts"]) {
    PreLocalized record;
    // An item that is not an object leaves the key empty and is skipped below; a record with field
    // problems is logged but kept if it has a key.
    if (item.is_object())
      for (auto& problem : FromJson(item, record)) Debug::LogError("strings table: " + problem);
    if (record.key.empty()) {
      Debug::LogError("strings table: a record without a key is skipped");
      continue;
    }
    texts.push_back(std::move(record));
  }
  preLocalizeds = std::move(texts);
  return true;
}

std::filesystem::path LocalizationManager::DefaultStringsFile() {
  return AssetRoot::Path("strings/strings.json");
}

LocalizationManager* LocalizationManager::CreateGameLocalization() {
  if (instance) return instance.get();
  auto* go = GameObject::Create("LocalizationManager");
  auto* manager = go->AddComponent<LocalizationManager>();
  if (!instance) return nullptr;
  // A failed load still returns the manager; its lookups then give empty texts, and TextOr uses
  // its fallbacks.
  manager->LoadStrings(DefaultStringsFile());
  return manager;
}

}  // namespace sw
