#include "boosters/FrostEffect.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/Animator.h"
#include "platform/GameRandom.h"
#include "platform/Render.h"

namespace sw {
namespace {
struct Flake {
  // Checked before each use, so a flake destroyed early is skipped.
  Ref<GameObject> go;
  Vector2 rest;  // where it settles, canvas units from the centre
  Vector2 from;  // where it drifts in from (off the nearest edge)
  float spin;    // degrees turned while settling
  float alpha;   // its settled opacity
};

// Half the width (canvas units from the centre) kept free of flakes over the header's timer.
constexpr float kTimerClearHalfWidth = 250;

// Eases in and out: 0.25 gives 0.156 and 0.5 gives 0.5. Clamping keeps the pose within its end
// points.
float SmoothStep(float t) {
  t = Mathf::Clamp01(t);
  return t * t * (3 - 2 * t);
}
}  // namespace

Prefab MakeFrostEffect() {
  return [](Transform* parent) -> GameObject* {
    auto* root = CreateUiObject("FreezeParticle", parent, {0, 0}, {1080, 1920});
    root->GetComponent<RectTransform>()->Stretch();
    static SpritePtr flakeSprite = Sprite::Emoji("snowflake", "\xE2\x9D\x84\xEF\xB8\x8F", 96);
    auto flakes = std::make_shared<std::vector<Flake>>();
    // Flakes gather along the edges and corners, leaving the board in the middle readable; along the
    // top they keep off the middle of the header, where the timer's digits are.
    for (int i = 0; i < 18; ++i) {
      float side = static_cast<float>(i % 4);
      float along = Random::Range(-0.5f, 0.5f);
      float topX = (along < 0 ? -1.f : 1.f) *
                   (kTimerClearHalfWidth + std::abs(along) * 2 * (500 - kTimerClearHalfWidth));
      Vector2 rest = side == 0   ? Vector2{topX, 880 - Random::Range(0.f, 90.f)}
                     : side == 1 ? Vector2{along * 1000, -880 + Random::Range(0.f, 90.f)}
                     : side == 2 ? Vector2{-480 + Random::Range(0.f, 70.f), along * 1700}
                                 : Vector2{480 - Random::Range(0.f, 70.f), along * 1700};
      Vector2 out = side == 0   ? Vector2{0, 260}
                    : side == 1 ? Vector2{0, -260}
                    : side == 2 ? Vector2{-260, 0}
                                : Vector2{260, 0};
      float size = Random::Range(50.f, 110.f);
      auto* go = CreateUiObject("Flake", &root->transform(), rest + out, {size, size});
      auto* img = go->AddComponent<Image>();
      img->sprite = flakeSprite;
      img->preserveAspect = true;
      img->raycastTarget = false;
      img->color = {1, 1, 1, 0};
      flakes->push_back({go, rest, rest + out, Random::Range(-90.f, 90.f), Random::Range(0.55f, 0.95f)});
    }
    auto pose = [flakes](float settle, float opacity) {
      for (auto& f : *flakes) {
        if (!f.go) continue;
        auto* rt = f.go->GetComponent<RectTransform>();
        rt->anchoredPosition = f.from + (f.rest - f.from) * settle;
        f.go->transform().SetLocalRotation(f.spin * (1 - settle));
        if (auto* img = f.go->GetComponent<Image>()) img->color.a = f.alpha * opacity;
      }
    };
    auto* anim = root->AddComponent<Animator>();
    anim->AddState("In", 0.6f, false, [pose](GameObject&, float t) {
      float s = SmoothStep(t);
      pose(s, s);
    });
    anim->AddState("Out", 1.0f, false, [pose](GameObject&, float t) { pose(1, 1 - SmoothStep(t)); });
    return root;
  };
}

}  // namespace sw
