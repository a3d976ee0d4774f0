#pragma once
// A text label in the player's language. It carries the label's eleven texts and, whenever the
// language changes (LocalizationManager::OnApply), sets the label's text and font for it.
#include <string>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "services/PreLocalized.h"

namespace sw {

class LocalizedTextView : public Component {
 public:
  Ref<Text> Updater;  // the label; found on the object (or below it) when not set
  std::string English, Japanese, Korean, German, French, Portugese, Spanish, Vietnamese, Chinese, Italian,
      Russian;
  bool CopyOnlyFont = false;  // only swap the font, keep the label's own text
  bool isLevelText = false;   // append a space and the current level number
  bool isRegistered = false;  // its ChangeLanguage is in the manager's changeLanguage list
  // Set once a French text was shown: the label is laid out by its glyphs' geometry from then on.
  bool alignByGeometry = false;

  void Start() override;      // labels itself once (fields set after AddComponent are in by then)
  void OnEnable() override;   // registers for language changes (and re-labels a label shown again)
  void OnDisable() override;  // unregisters
  void OnDestroy() override;

  // Re-labels the text for the stored language; an unknown stored language leaves it as it is.
  void ChangeLanguage();
  // Takes the eleven texts of a keyed record of the strings table.
  void SetTexts(const PreLocalized& texts);
  // The view's text for a language index.
  const std::string& TextFor(int languageIndex) const;

 private:
  void FindLabel();
  std::string ownText_;  // with CopyOnlyFont: the label's text before any level number was added
  bool hasOwnText_ = false;
  bool started_ = false;
};

}  // namespace sw
