#pragma once
// The looks of the pooled pictures, drawn in code: a spinning gold coin, a sparkle burst for a
// match and a glowing trail for the magic wand. The pool uses them when its scene gives no
// template of its own.
#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

// Turns its object about the vertical axis (a coin seen edge-on every half turn), on real time.
class CoinSpin : public Component {
 public:
  float turnsPerSecond = 1.5f;
  void Update() override;

 private:
  float angle_ = 0;
};

// Sparks fly out from the centre and fade each time the object is shown (game time).
class SparkleBurst : public Component {
 public:
  float duration = 0.6f;
  float reach = 0.9f;  // world units the sparks travel
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  float elapsed() const { return elapsed_; }

 private:
  std::vector<Ref<SpriteRenderer>> sparks_;
  std::vector<Vector2> directions_;
  Ref<SpriteRenderer> flash_;
  float elapsed_ = 0;
};

// A glowing head with fading after-images at its recent positions.
class GlowTrail : public Component {
 public:
  int length = 8;  // after-images
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  std::vector<Ref<GameObject>> ghosts_;
  std::vector<Vector3> history_;
};

class PoolLooks {
 public:
  static Prefab Coin();
  static Prefab MatchEffect();
  static Prefab MagicTrail();
  // The pictures (cached): a gold coin face, a four-pointed spark and a soft round glow.
  static SpritePtr CoinSprite();
  static SpritePtr SparkSprite();
  static SpritePtr GlowSprite();
};

}  // namespace sw
