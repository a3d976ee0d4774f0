#pragma once
// Until the level complete and failed panels exist, an ended level moves on by itself once its
// panel has been up for a moment: the level manager has already done a won level's bookkeeping, so
// the fresh gameplay scene opens on the next level after a win and on the same level after a loss.
// Onboarding levels follow each other on their own board. A kept object of the loading scene.
#include "platform/GameObject.h"

namespace sw {

class LevelEndAdvance : public Component {
 public:
  static inline Ref<LevelEndAdvance> instance;
  float panelSeconds = 2.5f;  // real seconds the ended level's panel stays up

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  double endedAt_ = -1;
};

}  // namespace sw
