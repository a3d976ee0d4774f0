#pragma once
// The language picker: one marker per language (selector order), the highlighted one shown.
#include <vector>

#include "platform/GameObject.h"

namespace sw {

class LanguageSelectionPanel : public Component {
 public:
  std::vector<Ref<GameObject>> Selector;  // eleven markers, in the order of kLanguages
  int index_ = 0;                         // the highlighted language

  void OnEnable() override;  // shows the marker of the stored language
  // Highlights a language (a click sound unless it is already highlighted).
  void SelectLanguage(int index);
  // Stores the highlighted language and re-labels the game.
  void OnApply();

 private:
  void ShowOnly(int index);
};

}  // namespace sw
