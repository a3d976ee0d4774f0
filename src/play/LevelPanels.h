#pragma once
// What the level controller asks of the panels and controllers above it when a level ends or is
// left. The result panels (progression) implement the two panel interfaces and are found on the
// controller's panel objects. The lives controller registers as Service<LifeKeeper>, the gameplay
// scene's exit as Service<SceneExit>. With none, that step is skipped and logged.
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Service.h"

namespace sw {

// A level complete panel: fills and opens itself, with the three-times offer or the slider.
class LevelCompletePanelOpener {
 public:
  virtual ~LevelCompletePanelOpener() = default;
  virtual void LevelCompletePanelOpen(bool is3X) = 0;
};

// The first step of a lost level: the continue offer for the reason "time" or "shuffle".
class LevelContinueOffer {
 public:
  virtual ~LevelContinueOffer() = default;
  virtual void LevelContinuePanelOpen(const std::string& flag) = 0;
};

// The player's lives, as leaving or losing a level spends them.
class LifeKeeper : public Component {
 public:
  virtual void CutLife() = 0;                     // one life is spent
  virtual bool CheckIsLifeAvailable() const = 0;  // a life (or an unlimited-lives period) is left
  // The panel that offers more lives; onClose runs when it closes.
  virtual void OpenMoreLifePanel(std::function<void()> onClose) = 0;
};

// Leaving the gameplay scene for another one with the fade ("HomeScreen").
class SceneExit : public Component {
 public:
  virtual void LoadSceneWithFade(const std::string& sceneName) = 0;
};

}  // namespace sw
