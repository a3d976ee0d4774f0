#include "services/ToastManager.h"

#include <algorithm>

#include "platform/Animator.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw {

void ToastManager::Awake() {
  if (!ClaimSingleInstance(this, instance)) return;
  Service<Toast>::Register(this);
}

void ToastManager::OnDestroy() {
  Service<Toast>::Unregister(this);
  if (instance.get() == this) instance.reset();
}

void ToastManager::ShowToast(const std::string& Message) {
  Animator* anim = toastAnimator.get();
  Text* label = messagePrinter.get();
  if (!anim || !label) return;
  std::string text = Message;
  if (LocalizationManager* l = LocalizationManager::instance.get()) {
    bool keyed = std::any_of(l->preLocalizeds.begin(), l->preLocalizeds.end(),
                             [&](const PreLocalized& p) { return p.key == Message; });
    if (keyed) text = l->GetLocalizedText(Message);
  }
  anim->Stop();
  label->text = text;
  // The font and glyph forms of the player's language (the text is set above).
  if (auto* view = label->GetComponent<LocalizedTextView>()) view->ChangeLanguage();
  anim->Play("ShowToast");
}

ToastManager* ToastManager::CreateGameToast() {
  if (instance) return instance.get();
  auto* root = GameObject::Create("ToastCanvas");
  // Kept for the run from the start: a scene built in the background wakes its objects only when it
  // comes on screen, and the manager below must wake now to be built whole.
  SceneManager::DontDestroyOnLoad(root);
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kCanvasOrder - 1;
  auto* manager = root->AddComponent<ToastManager>();
  if (!manager || !manager->IsAlive() || instance.get() != manager) return instance.get();

  // Along the top edge, over the header: the board's shelves are never under it.
  auto* line = CreateUiObject("Toast", &root->transform(), {0, -120}, {920, 140}, {0.5f, 1});
  auto* own = line->AddComponent<Canvas>();
  own->overrideSorting = true;
  own->sortingOrder = kCanvasOrder;
  own->receivesPresses = false;
  auto* back = AddUiImage(
      line, SlicedBorders(Sprite::RoundedRect("toastBg", 96, 64, 28, {0.2f, 0.12f, 0.06f, 0.92f}), 28),
      Color::white(), ImageType::Sliced);
  back->raycastTarget = false;
  auto* group = line->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  group->alpha = 0;
  auto* textGo = CreateUiObject("Text", &line->transform(), {0, 0}, {880, 124});
  Text* label =
      AddUiText(textGo, "", 46, Color::white(), TextAnchor::MiddleCenter, {0.36f, 0.2f, 0.1f, 1}, 3);
  label->bestFit = true;
  auto* view = textGo->AddComponent<LocalizedTextView>();
  view->Updater = label;
  view->CopyOnlyFont = true;
  line->SetActive(false);

  auto* anim = root->AddComponent<Animator>();
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;  // also over a paused game
  Ref<GameObject> lineRef = line;
  Ref<CanvasGroup> groupRef = group;
  anim->AddState("ShowToast", kShowSeconds, false, [lineRef, groupRef](GameObject&, float t) {
    if (!lineRef || !groupRef) return;
    float s = t * kShowSeconds;
    float a = s < 0.2f ? s / 0.2f : s > kShowSeconds - 0.3f ? (kShowSeconds - s) / 0.3f : 1.f;
    groupRef->alpha = std::clamp(a, 0.f, 1.f);
    lineRef->SetActive(t < 1);
  });
  manager->toastAnimator = anim;
  manager->messagePrinter = label;
  manager->toastLine = line;
  return manager;
}

}  // namespace sw
