/*
 * Keeps a Box2D world matched to the scene's transforms and answers point queries against box
 * colliders. Components join a registry when enabled; Step makes Box2D bodies for them when it
 * first meets them, copies moved transforms in, runs fixed steps and copies dynamic bodies back
 * out. Until that first Step a rigid body reads as motionless and ignores velocities and forces.
 * The world owns the bodies and components hold bare pointers, which must be cleared whenever a
 * body or the world goes. Point queries read transforms alone and need no world.
 */
#include "platform/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Time.h"

namespace sw {
namespace {
// Degrees per radian: transforms use degrees and Box2D radians, so angles are divided by it going
// in and multiplied coming out.
constexpr float kDeg = 180.f / 3.14159265358979f;
std::unique_ptr<b2World> gWorld;
Registry<RigidBody2D> gBodyList;
Registry<BoxCollider2D> gColliderList;
const std::vector<RigidBody2D*>& gBodies = gBodyList.items();
const std::vector<BoxCollider2D*>& gColliders = gColliderList.items();
float gAccumulator = 0;

b2World& World() {
  if (!gWorld) gWorld = std::make_unique<b2World>(b2Vec2(Physics2D::gravity.x, Physics2D::gravity.y));
  return *gWorld;
}
}  // namespace

struct RigidBody2D::Impl {
  b2Body* body = nullptr;
  // The transform's version at the last sync; a different one now means something else has moved
  // the object since.
  uint64_t writtenVersion = 0;
};
struct BoxCollider2D::Impl {
  b2Body* staticBody = nullptr;
  uint64_t writtenVersion = 0;
};

// The collider's scale is baked into the shape here. SetAsBox takes half sizes, so size 2 at scale
// 1.5 gives 1.5; the 0.005 floor keeps a flattened box from having no area.
static void AddBoxFixture(b2Body* body, BoxCollider2D* c, const Transform& bodyTransform, float density) {
  Vector3 s = c->transform().lossyScale();
  b2PolygonShape shape;
  float hx = std::max(0.005f, std::fabs(c->size.x * s.x) / 2),
        hy = std::max(0.005f, std::fabs(c->size.y * s.y) / 2);
  shape.SetAsBox(hx, hy, b2Vec2(c->offset.x * s.x, c->offset.y * s.y), 0);
  b2FixtureDef def;
  def.shape = &shape;
  def.density = density;
  def.friction = c->friction;
  def.restitution = c->bounciness;
  def.isSensor = c->isTrigger;
  body->CreateFixture(&def);
}

// ---------------------------------------------------------------- RigidBody2D

static void DestroyBody(RigidBody2D* rb) {
  if (rb->impl && rb->impl->body && gWorld) gWorld->DestroyBody(rb->impl->body);
  if (rb->impl) rb->impl->body = nullptr;
}

void RigidBody2D::OnEnable() { gBodyList.Add(this, registrySlot); }
// Harmless to repeat: after the first call the body is null and the slot is kNone, so OnDestroy
// and the destructor can both come through here.
void RigidBody2D::OnDisable() {
  DestroyBody(this);
  gBodyList.Remove(this, registrySlot, &RigidBody2D::registrySlot);
}
void RigidBody2D::OnDestroy() { OnDisable(); }
RigidBody2D::RigidBody2D() = default;
RigidBody2D::~RigidBody2D() { OnDisable(); }

Vector2 RigidBody2D::velocity() const {
  if (!impl || !impl->body) return {};
  auto v = impl->body->GetLinearVelocity();
  return {v.x, v.y};
}
void RigidBody2D::SetVelocity(Vector2 v) {
  if (impl && impl->body) impl->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}
float RigidBody2D::angularVelocity() const {
  return impl && impl->body ? impl->body->GetAngularVelocity() * kDeg : 0;
}
// Wakes the body. Box2D clears forces after each world step, so when one Step call runs several,
// only the first feels this.
void RigidBody2D::AddForce(Vector2 f) {
  if (impl && impl->body) impl->body->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}
bool RigidBody2D::isAwake() const { return impl && impl->body && impl->body->IsAwake(); }

// ---------------------------------------------------------------- BoxCollider2D

void BoxCollider2D::OnEnable() { gColliderList.Add(this, registrySlot); }
void BoxCollider2D::OnDisable() {
  if (impl && impl->staticBody && gWorld) gWorld->DestroyBody(impl->staticBody);
  if (impl) impl->staticBody = nullptr;
  gColliderList.Remove(this, registrySlot, &BoxCollider2D::registrySlot);
}
BoxCollider2D::BoxCollider2D() = default;
BoxCollider2D::~BoxCollider2D() { OnDisable(); }
const std::vector<BoxCollider2D*>& BoxCollider2D::All() { return gColliders; }

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
  const Affine2& m = transform().LocalToWorld();
  // Measured along the world axes around the box's centre, with the parent's axis lengths as
  // scale. With size 2, parent scale 1 and minPressScale 0.5, points within 0.5 of the centre
  // count even while the object's own scale is 0.
  if (minPressScale > 0) {
    float px = 1, py = 1;
    if (Transform* p = transform().parent()) {
      const Affine2& pm = p->LocalToWorld();
      px = std::hypot(pm.a, pm.b);
      py = std::hypot(pm.c, pm.d);
    }
    Vector2 c = m.Apply(offset);
    if (std::fabs(world.x - c.x) <= std::fabs(size.x) * px * minPressScale / 2 &&
        std::fabs(world.y - c.y) <= std::fabs(size.y) * py * minPressScale / 2)
      return true;
  }
  if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;  // scaled to nothing: no area to hit
  // Undoing rotation and scale on the point lets it be compared with the plain, unscaled box;
  // edges count as inside.
  Vector2 local = m.Inverse().Apply(world);
  Vector2 d = local - offset;
  return std::fabs(d.x) <= std::fabs(size.x) / 2 && std::fabs(d.y) <= std::fabs(size.y) / 2;
}

// ---------------------------------------------------------------- world

static b2BodyType ToB2(BodyType t) {
  return t == BodyType::Dynamic     ? b2_dynamicBody
         : t == BodyType::Kinematic ? b2_kinematicBody
                                    : b2_staticBody;
}

static void SyncBeforeStep() {
  for (auto* rb : gBodies) {
    // Losing the body loses its velocity too: a later one starts at rest from the transform.
    if (!rb->isActiveAndEnabled() || !rb->simulated) {
      DestroyBody(rb);
      continue;
    }
    if (!rb->impl) rb->impl = std::make_unique<RigidBody2D::Impl>();
    Transform& t = rb->transform();
    Vector3 p = t.position();
    if (!rb->impl->body) {
      b2BodyDef def;
      def.type = ToB2(rb->bodyType);
      def.position.Set(p.x, p.y);
      def.angle = t.rotation() / kDeg;
      def.gravityScale = rb->gravityScale;
      def.fixedRotation = rb->freezeRotation;
      rb->impl->body = World().CreateBody(&def);
      auto cols = rb->gameObject().GetComponents<BoxCollider2D>();
      // Box2D derives mass from area times density, so the mass is spread over the boxes: mass 6
      // on 2x1 and 1x1 gives density 2, hence 4 + 2 at scale 1.
      float area = 0;
      for (auto* c : cols) area += std::fabs(c->size.x * c->size.y);
      for (auto* c : cols)
        if (c->enabled()) AddBoxFixture(rb->impl->body, c, t, area > 0 ? rb->mass / area : 1);
      rb->impl->writtenVersion = t.version();
    } else {
      b2Body* b = rb->impl->body;
      // Type and gravity scale are refreshed on each pass; mass and freezeRotation are read only
      // when the body is created.
      b->SetType(ToB2(rb->bodyType));
      b->SetGravityScale(rb->gravityScale);
      if (t.version() != rb->impl->writtenVersion) {
        // Moved by game code since the last step: the body follows.
        b->SetTransform(b2Vec2(p.x, p.y), t.rotation() / kDeg);
        // SetTransform does not wake a sleeping body, which would otherwise hang where it was put.
        b->SetAwake(true);
        rb->impl->writtenVersion = t.version();
      }
    }
  }
  for (auto* c : gColliders) {
    // Beside a RigidBody2D the box is already a fixture of that body; a second, static one would
    // collide with it.
    if (!c->isStatic || c->gameObject().GetComponent<RigidBody2D>()) continue;
    if (!c->isActiveAndEnabled()) continue;
    if (!c->impl) c->impl = std::make_unique<BoxCollider2D::Impl>();
    Transform& t = c->transform();
    if (!c->impl->staticBody) {
      b2BodyDef def;
      def.type = b2_staticBody;
      Vector3 p = t.position();
      def.position.Set(p.x, p.y);
      def.angle = t.rotation() / kDeg;
      c->impl->staticBody = World().CreateBody(&def);
      AddBoxFixture(c->impl->staticBody, c, t, 0);
      c->impl->writtenVersion = t.version();
    } else if (t.version() != c->impl->writtenVersion) {
      Vector3 p = t.position();
      c->impl->staticBody->SetTransform(b2Vec2(p.x, p.y), t.rotation() / kDeg);
      c->impl->writtenVersion = t.version();
    }
  }
}

static void SyncAfterStep() {
  for (auto* rb : gBodies) {
    if (!rb->impl || !rb->impl->body || rb->bodyType != BodyType::Dynamic) continue;
    auto pos = rb->impl->body->GetPosition();
    Transform& t = rb->transform();
    Vector3 p = t.position();
    t.SetPosition({pos.x, pos.y, p.z});
    t.SetRotation(rb->impl->body->GetAngle() * kDeg);
    // Without this, the next SyncBeforeStep would take our own write for a move by game code.
    rb->impl->writtenVersion = t.version();
  }
}

void Physics2D::Step(float dt) {
  if (gBodies.empty()) return;
  World().SetGravity(b2Vec2(gravity.x, gravity.y));
  SyncBeforeStep();
  // Time short of a full step carries over: at a fixed step of 0.02, a dt of 0.05 runs two steps
  // and leaves 0.01.
  gAccumulator += dt;
  int steps = 0;
  while (gAccumulator >= Time::fixedDeltaTime && steps < 8) {
    World().Step(Time::fixedDeltaTime, 8, 3);
    gAccumulator -= Time::fixedDeltaTime;
    ++steps;
  }
  // After a long stall the backlog is dropped, so later frames don't keep running eight steps to
  // catch up.
  if (steps == 8) gAccumulator = 0;
  if (steps) SyncAfterStep();
}

void Physics2D::Reset() {
  for (auto* rb : gBodies) {
    if (rb->impl) rb->impl->body = nullptr;
    // Clear leaves the members' slots alone, and Add ignores an item whose slot is set, so a stale
    // slot would keep the component out for good.
    rb->registrySlot = Registry<RigidBody2D>::kNone;
  }
  for (auto* c : gColliders) {
    if (c->impl) c->impl->staticBody = nullptr;
    c->registrySlot = Registry<BoxCollider2D>::kNone;
  }
  gBodyList.Clear();
  gColliderList.Clear();
  gWorld.reset();
  gAccumulator = 0;
}

// Goes by registry order, which removals reshuffle; where colliders overlap, drawing order plays
// no part.
BoxCollider2D* Physics2D::OverlapPoint(Vector2 world) {
  for (auto* c : gColliders)
    if (c->isActiveAndEnabled() && c->OverlapPoint(world)) return c;
  return nullptr;
}

}  // namespace sw
