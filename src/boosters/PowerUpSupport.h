#pragma once
// Small helpers shared by the booster controller's files (not part of its interface).
#include <string>
#include <utility>
#include <vector>

#include "board/Global.h"
#include "board/ItemReferance.h"
#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "services/LocalizationManager.h"

namespace sw::powerups {
using Params = std::vector<std::pair<std::string, std::string>>;

inline int CurrentLevel() { return Prefs::GetInt("CurrentLevel"); }
inline std::string Localized(const std::string& key) {
  LocalizationManager* l = LocalizationManager::instance.get();
  std::string s = l ? l->GetLocalizedText(key) : std::string();
  return s.empty() ? key : s;
}
inline void SetActive(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
// World position of a scene object or of a screen UI element.
inline Vector3 WorldOf(GameObject* go) {
  if (!go) return {};
  if (auto* rt = go->GetComponent<RectTransform>()) return rt->WorldPosition();
  return go->transform().position();
}
inline std::string SpriteName(const ItemReferance* ir) {
  if (!ir || !ir->spriteRenderer || !ir->spriteRenderer->sprite) return {};
  return ir->spriteRenderer->sprite->name;
}
// A booster is done with the board: its hold ends; the level's end keeps the board if the level was
// decided meanwhile (the booster emptied the board, or the wand's last trail made the last match).
inline void ReleaseInput(GameManager* level, std::string_view booster) {
  InputLock::Release(booster);
  if (level && level->IsLevelDecided()) InputLock::Take(InputHolder::kLevelEnd);
}
inline bool Alive(const ItemReferance* ir) {
  return ir && ir->IsAlive() && !ir->gameObject().isPendingDestroy();
}
}  // namespace sw::powerups
