#pragma once
// The popup animation every panel shares: it pops in from scale 0 with an out-back curve while its
// buttons stay disabled, and shrinks away with an in-back curve before the caller's continuation.
// It sits on the panel's own object (or a child that is the visible panel) and scales that object.
//
//   panel->GetComponentInChildren<PanelAnimation>()->ClosePanel([panel] { panel->SetActive(false); });
//
// Both animations run on real time so a panel still pops while the game's time is stopped.
#include <functional>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

namespace sw {

class PanelAnimation : public Component {
 public:
  static constexpr float kOpenSeconds = 0.5f;
  static constexpr float kCloseSeconds = 0.3f;

  std::vector<Ref<Button>> clickable;  // disabled while the panel pops in
  Ref<GameObject> closeBtn;            // the close button, if any
  Vector3 PanelScale{1, 1, 1};         // scale at rest (scene template)
  float openSeconds = kOpenSeconds;    // the pop-in's length (a panel on the way to play is quicker)

  // Panel shown: buttons off, transparent, then the pop at the end of the frame.
  void OnEnable() override;
  // Shrinks the panel away, then runs callBack (also when the panel is gone by then: not run).
  void ClosePanel(std::function<void()> callBack);
  // True while the pop-in runs.
  bool isOpening() const { return opening_; }

 private:
  static Routine PopIn(PanelAnimation* self);
  void FadeCloseButton(float to, float seconds, Ease ease);
  bool opening_ = false;
};

}  // namespace sw
