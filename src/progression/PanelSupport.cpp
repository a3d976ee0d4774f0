/*
 * Connects the panels to sound, analytics, localization and scene changes through static helpers
 * that keep no state of their own. Where a helper looks up a service instance, it does so at each
 * call and checks for null, so a panel also works in a scene where that service is absent. The
 * fallback is then a stored value, the key itself, or simply no effect.
 */
#include "progression/PanelSupport.h"

#include <algorithm>

#include "board/BoardFeedback.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/LevelFlow.h"
#include "play/LevelPanels.h"
#include "services/AudioManager.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "services/SceneNames.h"
#include "services/analytics/ProductAnalyticsManager.h"

namespace sw {

void PanelSupport::Sound(const std::string& name) { BoardFeedback::Play(name); }

void PanelSupport::SoundOverlapping(const std::string& name) {
  if (AudioManager* a = AudioManager::Instance.get()) a->Play(name, AudioPlayType::Clone);
}

void PanelSupport::LogBoth(const std::string& name, const Params& params) {
  BoardFeedback::LogEvent(name, params);
  ProductAnalyticsManager::Custom(name, params);
}

int PanelSupport::CurrentLevel() {
  // The level manager keeps the level number (it raises it when a level is won).
  if (LevelSequence* seq = LevelSequence::instance.get()) return seq->CurrentLevelNumber();
  // Without a level sequence the number comes from the preferences.
  return GamePreferences::CurrentLevel();
}

std::string PanelSupport::Localized(const std::string& key) {
  LocalizationManager* l = LocalizationManager::instance.get();
  std::string s = l ? l->GetLocalizedText(key) : std::string();
  // An empty string covers both a missing manager and a key without text, so the label shows the
  // key and not a blank.
  return s.empty() ? key : s;
}

void PanelSupport::UseLanguageFont(Text* label) {
  if (!label) return;
  int index = LocalizationManager::LanguageIndex(Prefs::GetString(LocalizationManager::kSelectedLanguageKey));
  // A negative index means the stored language was not found; the first language is used instead.
  if (index < 0) index = 0;
  if (LocalizationManager* l = LocalizationManager::instance.get()) label->font = l->FontFor(index);
  label->language = LocalizationManager::TextLanguageHint(index);
}

void PanelSupport::ShowWinStreak(Text* count, Image* fill, float fullWidth, int streak) {
  if (count) count->text = std::to_string(streak) + "/5";
  if (!fill) return;
  // Only the bar is clamped: with fullWidth 484 a streak of 7 draws the full 484, while the count
  // shows the number as passed.
  if (auto* rt = fill->GetComponent<RectTransform>())
    rt->sizeDelta.x = fullWidth / 5 * static_cast<float>(std::clamp(streak, 0, 5));
}

void PanelSupport::LeaveToHome(GameManager* level) {
  // A level controller handles the whole exit, so the fade below is started only without one.
  if (GameManager* gm = level) {
    gm->LeaveLevel();
    return;
  }
  if (SceneExit* exit = Service<SceneExit>::Get())
    exit->LoadSceneWithFade(SceneName::kHomeScreen);
  else
    Debug::LogError("no scene transition: the level cannot be left");
}

}  // namespace sw
