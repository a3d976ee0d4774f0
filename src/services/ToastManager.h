#pragma once
// The game's one toast line. Every short notice ("No video available..!!", a booster's lock message)
// goes through ShowToast here, whichever scene asks: the line is kept across scene changes on a
// canvas of its own in front of every other layer, along the top edge of the screen, where the
// header sits and no shelf is. A message that names a key of the strings table shows in the player's
// language; any other text shows as it is.
#include <string>

#include "platform/GameObject.h"
#include "services/Toast.h"

namespace sw {

class Animator;
class CanvasGroup;
class Text;

class ToastManager : public Component, public Toast {
 public:
  static inline Ref<ToastManager> instance;
  static constexpr int kCanvasOrder = 1000;  // over every panel and the focus highlight
  static constexpr float kShowSeconds = 2.2f;

  Ref<Animator> toastAnimator;  // state "ShowToast": the line fades in, stays and fades out
  Ref<Text> messagePrinter;
  Ref<GameObject> toastLine;  // the shown line ("Toast")

  void Awake() override;
  void OnDestroy() override;

  void ShowToast(const std::string& Message) override;

  // The toast of the run (made once, kept across scenes).
  static ToastManager* CreateGameToast();
};

}  // namespace sw
