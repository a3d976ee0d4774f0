#pragma once
// The reveal panel of a new pack: a title, the pack's picture and a claim button (the new booster's
// reveal, NewItemCollectAnimation, is the booster HUD's). Claim plays the
// closing state, whose end moves the thing to the target (0.5 s, in-back, scaling to `moveScale`),
// shrinks it away in 0.2 s, then runs the continuation and cleans up.
#include <functional>
#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace sw {

class Animator;
class Button;
class Image;
class Text;

class RevealPanel : public Component {
 public:
  Ref<Text> title;
  Ref<Button> claimButton;
  Ref<Animator> animator;        // has the open and close states
  Ref<GameObject> ItemMoveFrom;  // the target
  std::function<void()> CallBack;
  std::string openState, closeState;
  float moveScale = 1;

  // The claim button's action.
  void Claim();
  // Called at the end of the closing state.
  void MoveItems();
  bool isMoving() const { return moving_; }

 protected:
  void BeginOpen(const std::string& message, GameObject* target, std::function<void()> callBack);
  virtual GameObject* Shown() const = 0;
  virtual void CleanUp() = 0;

 private:
  bool moving_ = false;
};

class GoodsPackUnlockAnimation : public RevealPanel {
 public:
  Ref<GameObject> packsParent;  // where the copy of the pack's picture is made
  Ref<GameObject> shown;        // that copy while the panel is up

  GoodsPackUnlockAnimation();
  void Open(const std::string& message, const std::function<GameObject*(Transform*)>& introObject,
            GameObject* target, std::function<void()> callBack);

 protected:
  GameObject* Shown() const override { return shown.get(); }
  void CleanUp() override;
};

}  // namespace sw
