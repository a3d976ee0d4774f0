#pragma once
// The faded scene change: a full-screen cover with turning light rays and an animated "Loading"
// text. One instance (`Instance`) made by the loading scene and kept across every scene change; a
// later copy destroys its own object at once.
//
// Its animator has "FadeIn" (the cover comes up) and "FadeOut" (the cover goes and, at its end, the
// text loop and the rays stop). While the cover is up it takes every press. The next scene is built in
// the background from the moment the cover starts to come up and opens as soon as the cover is up:
// a change is the fade alone. Only a scene that is not ready by then shows the "Loading" text and
// the turning rays under the cover until it is.
#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class Animator;
class CanvasGroup;
class Text;
struct AsyncOperation;

class SceneTransition : public Component {
 public:
  static inline Ref<SceneTransition> Instance;

  Ref<GameObject> bgRay;        // template: the rays picture
  Ref<Animator> animator;       // template: "FadeIn" / "FadeOut"
  Ref<Text> loadingText;        // template
  Ref<CanvasGroup> cover;       // template: the fade's group (alpha, presses)
  std::string uid;              // tag of the text loop
  float fadeInSeconds = 0.5f;   // template
  float fadeOutSeconds = 0.5f;  // template

  void Awake() override;
  void OnDestroy() override;

  // Fades to `sceneName` (see Resolve); a call while a change is under way is ignored (logged).
  void LoadSceneWithFade(const std::string& sceneName);
  // The closing animation.
  void FadeOut();
  // The "Loading" text loop on loadingText, tagged with uid.
  void ChangeTextContinuously();
  // Stops the text loop and the rays.
  void KillDo();
  void UpdateText(const std::string& newText);

  bool isTransitioning() const { return transitioning_; }
  // The cover is up and takes every press.
  bool isCovering() const;
  // The scene a request opens: every scene by its own name ("Loading", "HomeScreen", "GamePlay").
  // The one place a scene name could be substituted.
  static std::string Resolve(const std::string& sceneName);
  const std::string& targetScene() const { return target_; }

 private:
  Routine LoadBehindTheCover(std::string sceneName);
  bool transitioning_ = false;
  std::string target_;
  RoutineId textLoop_;
};

// The "Loading" text loop shared by the loading scene and the fade: base, base + ".", "..", "...",
// 0.3 s each, for ever.
Routine LoadingTextLoop(Ref<Text> text, std::string baseText);
// The base text: the localized "loading" when localization exists, else "Loading".
std::string LoadingBaseText();

}  // namespace sw
