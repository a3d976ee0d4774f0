#include "progression/SceneTransition.h"

#include "ads/MediationAdsManager.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "services/AudioManager.h"
#include "services/LocalizationManager.h"

namespace sw {

std::string LoadingBaseText() {
  if (LocalizationManager* lm = LocalizationManager::instance.get()) {
    std::string t = lm->GetLocalizedText("loading");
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
  if (sceneName == "HomeScreen") {
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Stop("BG");
    if (MediationAdsManager* ads = MediationAdsManager::instance.get())
      ads->isRewardedAdPlayedFromGamePlay = false;
  }
  // Other scenes hide the lives header; it comes with the lives work and has no object yet.
  if (GameObject* ray = bgRay.get()) {
    Tween::KillById(uid);
    Tween::LocalRotate(&ray->transform(), -360, 5)
        .SetRelative()
        .SetEase(Ease::Linear)
        .SetLoops(-1)
        .SetUpdate(true)
        .SetId(uid);
  }
  if (Animator* a = animator.get()) a->Play("FadeIn");
  StartCoroutine(LoadAfterDelay(target_));
}

Routine SceneTransition::LoadAfterDelay(std::string sceneName) {
  co_await RealSeconds{loadDelay};
  if (!SceneManager::HasScene(sceneName)) {
    // Nothing would ever load: lift the cover rather than hold the player behind it.
    Debug::LogError("Scene change: no scene named '" + sceneName + "'");
    transitioning_ = false;
    FadeOut();
    co_return;
  }
  auto op = SceneManager::LoadSceneAsync(sceneName);
  while (op && !op->isDone) co_await NextFrame{};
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
