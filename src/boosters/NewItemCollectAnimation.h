#pragma once
// The booster reveal panel: shows the new booster's picture, and on claim flies it to its button
// before the continuation (the teaching focus) runs.
#include <functional>
#include <string>

#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class NewItemCollectAnimation : public Component {
 public:
  Ref<Text> title;
  Ref<Text> boosterName;  // the new booster's name, under the title
  Ref<Text> description;  // one line on what it does
  Ref<Button> claimButton;
  Ref<Image> itemImg;
  Ref<GameObject> ItemMoveFrom;  // where the picture flies on claim
  std::function<void()> CallBack;
  Ref<Animator> panelAnimator;  // states "NewItemPanelOpen" and "NewItemPanelClose"
  Vector3 itemRestPosition;     // the picture's local position when the panel opens

  void Start() override;
  // Shows the picture with the booster's name and what it does, remembers target and continuation,
  // plays the opening. An empty message keeps the title.
  void NewItemCollectPanelOpen(const std::string& message, SpritePtr picture, GameObject* target,
                               std::function<void()> callBack, const std::string& name = {},
                               const std::string& what = {});
  // The claim button: plays the closing, whose end moves the picture.
  void OnClaim();
  // Flies the picture to the target, shrinks it, then runs the continuation and hides the panel.
  void MoveItems();

 private:
  void BindClaim();     // the claim button calls OnClaim (bound again at every opening)
  Vector2 restAnchor_;  // the picture's place in the card, taken at the first opening
  bool hasRestAnchor_ = false;
};

}  // namespace sw
