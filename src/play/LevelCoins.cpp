/*
 * Keeps the coins earned in a level and flies one picture per coin to the HUD. Spawn credits each
 * coin immediately, while the label is refreshed as pictures land, so the total never depends on
 * an animation finishing. A landing prints the whole total, not one coin more.
 */
#include "play/LevelCoins.h"

#include <climits>
#include <cstdint>
#include <string>

#include "platform/GameRandom.h"
#include "platform/Tween.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectPooling.h"

namespace sw {
namespace {
// Where a HUD object sits in the world (coins fly there).
Vector3 HudPointOf(GameObject* go) {
  if (auto* rt = go->GetComponent<RectTransform>()) return rt->WorldPosition();
  return go->transform().position();
}
}  // namespace

void LevelCoins::ShowCount() {
  if (LevelcoinText) LevelcoinText->text = std::to_string(earned_);
}

void LevelCoins::Reset() {
  earned_ = 0;
  ShowCount();
}

void LevelCoins::Add(int coins) {
  earned_ += coins;
  ShowCount();
}

int LevelCoins::Multiplied(int coins, int factor) {
  // The product is formed in 64 bits, where two ints cannot overflow, and then clamped: 2000000000
  // times 3 gives 2147483647.
  int64_t v = static_cast<int64_t>(coins) * factor;
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The label is left as it was; only the total changes.
int LevelCoins::Multiply(int factor) {
  earned_ = Multiplied(earned_, factor);
  return earned_;
}

void LevelCoins::Spawn(Vector3 position, int coins) {
  ObjectPooling* pool = SceneContext::Of<ObjectPooling>(context.get());
  for (int i = 0; i < coins; ++i) {
    earned_ += 1;
    float flight = Random::Range(0.5f, 0.7f);
    GameObject* coin = pool ? pool->GetCoinObject() : nullptr;
    // The coin is already counted here, so a missing pool or picture costs the flight and not the
    // coin.
    if (!coin) continue;
    coin->transform().SetPosition(position);
    coin->transform().SetLocalScale({0.45f, 0.45f, 1});
    coin->transform().SetRotation(0);
    coin->SetActive(true);
    Vector3 burst = position + Vector3{Random::Range(-0.7f, 0.7f), Random::Range(-0.7f, 0.7f), 0};
    Ref<GameObject> c = coin;
    Ref<LevelCoins> self = this;
    Tween::Move(&coin->transform(), burst, Random::Range(0.15f, 0.3f))
        .SetEase(Ease::OutQuad)
        .OnComplete([c, self, flight] {
          if (!c || !self) return;
          LevelCoins* lc = self.get();
          // Without a target the coin flies to its own place, so the landing step still runs.
          Vector3 target = lc->CoinTarget ? HudPointOf(lc->CoinTarget.get()) : c->transform().position();
          auto landed = [c, self] {
            if (!self) return;
            if (Text* t = self->LevelcoinText.get()) {
              Transform* tt = &t->transform();
              // Coins can land in quick succession; ending the label's running tweens and starting
              // from scale 1 keeps the pulses from building on each other.
              Tween::Kill(&t->gameObject());
              tt->SetLocalScale({1, 1, 1});
              auto seq = Tween::Sequence();
              seq.Append(Tween::Scale(tt, 1.4f, 0.1f)).Append(Tween::Scale(tt, 1.f, 0.1f));
            }
            if (c) {
              Tween::Scale(&c->transform(), 0.f, 0.1f);
              c->SetActive(false);  // back in the pool at once
            }
            self->ShowCount();
          };
          lc->StartCoroutine(MoveObjectWithAnimation::MoveObject(
              c.get(), target.x, target.y, flight, 0, MoveObjectWithAnimation::AnimationType::Linear, landed,
              false));
        });
  }
}

}  // namespace sw
