#pragma once
// 2D physics on Box2D: rigid bodies with gravity scale and box colliders.
//
// A BoxCollider2D is always a touch target (see Input). It takes part in the simulation when its
// object has a RigidBody2D, or when isStatic is set (floors, walls). Bodies follow their transforms
// before each step; dynamic bodies write their result back after it.
#include <memory>

#include "platform/GameObject.h"

namespace sw {

enum class BodyType { Dynamic, Kinematic, Static };

class RigidBody2D : public Component {
 public:
  BodyType bodyType = BodyType::Dynamic;
  float gravityScale = 1;
  float mass = 1;
  bool simulated = true;
  bool freezeRotation = false;

  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  float angularVelocity() const;
  void AddForce(Vector2 f);
  bool isAwake() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  RigidBody2D();
  ~RigidBody2D() override;

  struct Impl;
  std::unique_ptr<Impl> impl;
  size_t registrySlot = Registry<RigidBody2D>::kNone;  // engine bookkeeping
};

class BoxCollider2D : public Component {
 public:
  Vector2 size{1, 1};
  Vector2 offset{0, 0};
  // A press target that pops in (grows from nothing) takes presses over its box at least at this
  // scale of its own (its parents' scale applied, rotation not), as it will at rest; 0: its box only.
  float minPressScale = 0;
  bool isTrigger = false;
  bool isStatic = false;  // a fixed physics body without a RigidBody2D
  float friction = 0.4f;
  float bounciness = 0.f;

  // The collider's box in world space contains the point (rotation and scale included).
  bool OverlapPoint(Vector2 world) const;
  void OnEnable() override;
  void OnDisable() override;
  BoxCollider2D();
  ~BoxCollider2D() override;

  static const std::vector<BoxCollider2D*>& All();

  struct Impl;
  std::unique_ptr<Impl> impl;
  size_t registrySlot = Registry<BoxCollider2D>::kNone;  // engine bookkeeping
};

class Physics2D {
 public:
  static inline Vector2 gravity{0, -9.81f};
  static void Step(float dt);  // the physics phase: fixed steps of Time::fixedDeltaTime
  static void Reset();
  static BoxCollider2D* OverlapPoint(Vector2 world);  // the first enabled collider there
};

}  // namespace sw
