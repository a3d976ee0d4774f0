#pragma once
// One keyed text in every language the game ships; the records of assets/strings/strings.json.
#include <string>

#include "platform/formats/JsonRecord.h"

namespace sw {

struct PreLocalized {
  std::string key;
  std::string English, Japanese, Korean, German, French, Portugese, Spanish, Vietnamese, Chinese, Italian,
      Russian;
  SW_RECORD(PreLocalized, key, English, Japanese, Korean, German, French, Portugese, Spanish, Vietnamese,
            Chinese, Italian, Russian)

  // The text for a language index of LocalizationManager::kLanguages; empty outside 0..10.
  const std::string& ForLanguage(int index) const;
};

}  // namespace sw
