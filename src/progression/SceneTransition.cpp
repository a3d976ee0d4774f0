#include "progression/SceneTransition.h"

#include "ads/MediationAdsManager.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "services/AudioManager.h"
#include "services/LocalizationManager.h"
#include "services/SceneNames.h"

namespace sw {

std::string LoadingBaseText() {
  if (LocalizationManager* lm = LocalizationManager::instance.get()) {
    std::string t = lm->GetLocalizedText("loading");
    // An empty translation counts as none, so the fallback below is used.
    if (!t.empty()) return t;
  }
  return "Loading";
}

Routine LoadingTextLoop(Ref<Text> text, std::string baseText) {
  static const char* const kDots[] = {"", ".", "..", "..."};
  for (;;) {
    for (const char* dots : kDots) {
      if (Text* t = text.get()) t->text = baseText + dots;
      co_await RealSeconds{0.3f};
    }
  }
}

std::string SceneTransition::Resolve(const std::string& sceneName) { return sceneName; }

void SceneTransition::Awake() {
  if (!ClaimSingleInstance(this, Instance)) return;
  uid = "SceneTransition-" + std::to_string(reinterpret_cast<uintptr_t>(this));
}

void SceneTransition::OnDestroy() {
  // A duplicate being destroyed leaves the pointer to the kept instance alone.
  if (Instance.get() == this) Instance.reset();
  Tween::KillById(uid);
}

void SceneTransition::LoadSceneWithFade(const std::string& sceneName) {
  if (transitioning_) {
    Debug::LogVerbose("Scene change to " + sceneName + " ignored: a change to " + target_ + " is under way");
    return;
  }
  transitioning_ = true;
  target_ = Resolve(sceneName);
  if (sceneName == SceneName::kHomeScreen) {
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Stop("BG");
    if (MediationAdsManager* ads = MediationAdsManager::instance.get())
      ads->isRewardedAdPlayedFromGamePlay = false;
  }
  // Other scenes hide the lives header; it comes with the lives work and has no object yet.
  // The rays stand still while the cover only passes; they turn while the player waits under it.
  Tween::KillById(uid);
  if (GameObject* ray = bgRay.get()) ray->transform().SetLocalRotation(0);
  if (Animator* a = animator.get()) a->Play("FadeIn");
  if (Text* t = loadingText.get()) t->gameObject().SetActive(false);
  StartCoroutine(LoadBehindTheCover(target_));
}

Routine SceneTransition::LoadBehindTheCover(std::string sceneName) {
  if (!SceneManager::HasScene(sceneName)) {
    co_await RealSeconds{fadeInSeconds};
    // Nothing would ever load: lift the cover rather than hold the player behind it.
    Debug::LogError("Scene change: no scene named '" + sceneName + "'");
    transitioning_ = false;
    FadeOut();
    co_return;
  }
  // Built while the cover comes up; opened once it is up.
  auto op = SceneManager::LoadSceneAsync(sceneName);
  op->allowSceneActivation = false;
  co_await RealSeconds{fadeInSeconds};
  if (op->progress < 0.9f) {
    // Not ready behind the full cover: the player is told so until it is.
    if (Text* t = loadingText.get()) t->gameObject().SetActive(true);
    ChangeTextContinuously();
    if (GameObject* ray = bgRay.get())
      Tween::LocalRotate(&ray->transform(), -360, 5)
          .SetRelative()
          .SetEase(Ease::Linear)
          .SetLoops(-1)
          .SetUpdate(true)
          .SetId(uid);
    while (op->progress < 0.9f) co_await NextFrame{};
  }
  op->allowSceneActivation = true;
  while (!op->isDone) co_await NextFrame{};
  transitioning_ = false;
  FadeOut();
}

bool SceneTransition::isCovering() const {
  CanvasGroup* g = cover.get();
  return g && g->blocksRaycasts && g->alpha > 0;
}

void SceneTransition::FadeOut() {
  if (Animator* a = animator.get()) a->Play("FadeOut");
}

void SceneTransition::ChangeTextContinuously() {
  // Stops the previous loop first, so that two loops don't write to the same text.
  StopCoroutine(textLoop_);
  textLoop_ = StartCoroutine(LoadingTextLoop(loadingText, LoadingBaseText()));
}

void SceneTransition::KillDo() {
  StopCoroutine(textLoop_);
  textLoop_ = {};
  Tween::KillById(uid);
}

void SceneTransition::UpdateText(const std::string& newText) {
  if (Text* t = loadingText.get()) t->text = newText;
}

}  // namespace sw
