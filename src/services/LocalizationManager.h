#pragma once
// The interface language. The selected language is the stored "SELECTED_LANGUAGE", one of the eleven
// names of kLanguages ("Portugese" is the stored spelling). Keyed texts come from the strings table;
// labels (LocalizedTextView) carry their own eleven texts and re-label themselves when OnApply runs.
//
// One long-lived controller (`instance`); a later copy destroys its own object at once. The first
// one ever created on a device stores a default language from the system language.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Service.h"
#include "services/PreLocalized.h"

namespace sw {

class Text;

// What a language change tells the screens above the services: the lives controller refreshes its
// texts, the home screen closes its language panel. Registered by them (Service<LanguageListener>).
class LanguageListener {
 public:
  virtual ~LanguageListener() = default;
  virtual void UpdateLocalizationString() {}  // the lives texts in the new language
  virtual void LanguagePanelClose() {}        // the language panel closes
};

class LocalizationManager : public Component {
 public:
  static inline Ref<LocalizationManager> instance;
  // Selector order; the index is a language's index everywhere.
  static constexpr std::array<const char*, 11> kLanguages = {"English", "Japanese",  "Korean",  "German",
                                                             "French",  "Portugese", "Spanish", "Vietnamese",
                                                             "Chinese", "Italian",   "Russian"};
  static constexpr const char* kSelectedLanguageKey = "SELECTED_LANGUAGE";

  std::vector<PreLocalized> preLocalizeds;  // later records with the same key win
  // Callbacks run when the language changes; owner identifies who registered it.
  struct ChangeLanguageCallback {
    const void* owner;
    std::function<void()> action;
  };
  std::vector<ChangeLanguageCallback> changeLanguage;

  // One font per language (names of Fonts): Noto Sans for Latin, Cyrillic and Vietnamese,
  // Noto Sans CJK for Japanese, Korean and Chinese.
  std::string englishFont = "NotoSans-Bold", spanishFont = "NotoSans-Bold", portugeseFont = "NotoSans-Bold",
              frenchFont = "NotoSans-Bold", germanFont = "NotoSans-Bold", koreanFont = "NotoSansCJK-Bold",
              japaneseFont = "NotoSansCJK-Bold", vietnameseFont = "NotoSans-Bold",
              chineseFont = "NotoSansCJK-Bold", italianFont = "NotoSans-Bold", russianFont = "NotoSans-Bold";

  void Awake() override;  // default language on first run, then the single-instance claim

  // The stored "SELECTED_LANGUAGE".
  std::string GetLanguage() const;
  // The keyed text in the selected language; empty for an unknown key or language.
  std::string GetLocalizedText(const std::string& key) const;
  // The keyed text of the game's localization, or `fallback` when there is none (no controller yet,
  // an unknown key or language).
  static std::string TextOr(const std::string& key, const std::string& fallback);
  // Gives a label whose text the code sets the font and glyph forms of the player's language.
  static void UseLanguageFont(Text* label);
  // Re-labels every registered label, then refreshes the lives texts and closes the language panel.
  void OnApply();
  // Screens told after a language change besides the registered Service<LanguageListener> (the home
  // screen and the lives controller can both be up; one registration slot would drop one of them).
  static void AddLanguageListener(LanguageListener* listener);
  static void RemoveLanguageListener(const LanguageListener* listener);
  // The font of a language index (the English font outside 0..10).
  const std::string& FontFor(int languageIndex) const;

  // Reads the strings table into preLocalizeds; false (logged, texts unchanged) when unusable.
  bool LoadStrings(const std::filesystem::path& file);
  static std::filesystem::path DefaultStringsFile();
  // The game's localization controller with the shipped strings; the existing one if there is one.
  static LocalizationManager* CreateGameLocalization();

  // Index of a stored language name in kLanguages, or -1.
  static int LanguageIndex(const std::string& name);
  // The stored name for a system language name ("Portuguese" -> "Portugese"; unknown -> "English").
  static std::string DefaultLanguageFor(const std::string& systemLanguage);
  // Glyph-form hint for the text renderer ("ja", "ko", "zh-Hans"; empty for the others).
  static std::string TextLanguageHint(int languageIndex);

 private:
  static std::vector<LanguageListener*>& LanguageListeners();
};

}  // namespace sw
