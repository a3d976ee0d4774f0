/*
 * Paints three small pictures from formulas and builds the coin, match burst and trail prefabs
 * from them. Each picture is painted on first request and then shared through a function-local
 * static. A prefab is a function that creates an object tree under the parent it is given. The
 * burst and the trail create their children once in Awake, and OnEnable rewinds them so that the
 * same object can be shown again.
 */
#include "board/PoolLooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Time.h"

namespace sw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kPoolOrder = 40;  // above the board's items

uint32_t Pack(float r, float g, float b, float a) {
  auto c = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  // Channels are clamped before rounding, so the shine may push a colour past 1 without spilling
  // into the next byte.
  return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;  // RGBA bytes in memory
}

// Pixels of a size x size picture from a function of the centred coordinates (-1..1, y up).
template <class F>
std::vector<uint32_t> Paint(int size, F&& f) {
  std::vector<uint32_t> px(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Adding half samples pixel centres: at size 64, x = 0 gives u = -0.984, and row 0 is the
      // top with v = 0.984.
      float u = (x + 0.5f) / size * 2 - 1, v = 1 - (y + 0.5f) / size * 2;
      px[y * size + x] = f(u, v);
    }
  return px;
}

SpriteRenderer* AddPicture(GameObject* go, SpritePtr sprite, Color color, int order) {
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->color = color;
  r->sortingOrder = order;
  return r;
}

}  // namespace

SpritePtr PoolLooks::CoinSprite() {
  static SpritePtr sprite = Sprite::FromPixels(
      "Coin", 64, 64, Paint(64, [](float u, float v) {
        float d = std::hypot(u, v);
        // Fades the edge over 1/32 of the radius, one pixel at this size: d = 0.984 gives a cover
        // of 0.5.
        float cover = std::clamp((1 - d) * 32, 0.f, 1.f);
        float light = 0.85f + 0.25f * (v - u) * 0.5f;  // lit from the top left
        float r = 1.0f * light, g = 0.78f * light, b = 0.18f * light;
        if (d > 0.8f) r *= 0.8f, g *= 0.72f, b *= 0.6f;                            // the rim
        if (std::abs(d - 0.62f) < 0.04f) r *= 0.85f, g *= 0.75f, b *= 0.6f;        // the inner ring
        // The product is small near either axis, so this picks a cross with arms that narrow
        // outwards: at u = 0.3 it reaches |v| < 0.04.
        float star = std::abs(u) * std::abs(v) < 0.012f && d < 0.42f ? 1.f : 0.f;  // a raised cross
        r = std::min(1.f, r + 0.25f * star), g = std::min(1.f, g + 0.22f * star);
        float shine = std::max(0.f, 1 - std::hypot(u + 0.35f, v - 0.4f) / 0.25f);
        return Pack(r + 0.5f * shine, g + 0.5f * shine, b + 0.5f * shine, cover);
      }));
  return sprite;
}

SpritePtr PoolLooks::SparkSprite() {
  static SpritePtr sprite = Sprite::FromPixels("Spark", 32, 32, Paint(32, [](float u, float v) {
                                                 // Each term is a thin ridge along one axis, 1/7 wide
                                                 // to either side at the centre and ending at 1/1.1 =
                                                 // 0.91.
                                                 float arms =
                                                     std::max(0.f, 1 - std::abs(u) * 7 - std::abs(v) * 1.1f) +
                                                     std::max(0.f, 1 - std::abs(v) * 7 - std::abs(u) * 1.1f);
                                                 float core = std::max(0.f, 1 - std::hypot(u, v) * 2.5f);
                                                 float a = std::clamp(arms + core, 0.f, 1.f);
                                                 return Pack(1, 1, 1, a);
                                               }));
  return sprite;
}

SpritePtr PoolLooks::GlowSprite() {
  static SpritePtr sprite = Sprite::FromPixels("Glow", 48, 48, Paint(48, [](float u, float v) {
                                                 float d = std::hypot(u, v);
                                                 float a = std::pow(std::max(0.f, 1 - d), 2.2f);
                                                 return Pack(1, 1, 1, a);
                                               }));
  return sprite;
}

// ---- Behaviours -----------------------------------------------------------------------------------

void CoinSpin::Update() {
  angle_ += Time::unscaledDeltaTime * turnsPerSecond * 2 * kPi;
  // The height serves as the full width, because x is overwritten on every update and reading it
  // back would compound the shrinking. For the 0.6 face, x runs between 0.048 and 0.6.
  Vector3 s = transform().localScale();
  // Never quite edge-on, so the coin does not vanish for a frame.
  transform().SetLocalScale({std::max(0.08f, std::abs(std::cos(angle_))) * std::abs(s.y), s.y, s.z});
}

void SparkleBurst::Awake() {
  static const Color kColors[] = {{1, 0.95f, 0.5f, 1}, {1, 1, 1, 1}, {0.6f, 0.9f, 1, 1}, {1, 0.7f, 0.9f, 1}};
  const int count = 10;
  for (int i = 0; i < count; ++i) {
    auto* spark = GameObject::Create("Spark", &transform());
    sparks_.push_back(AddPicture(spark, PoolLooks::SparkSprite(), kColors[i % 4], kPoolOrder + 1));
    // Sparks sit 36 degrees apart; odd ones turn a further 17 degrees and fly 0.7 as far, which
    // breaks up the ring.
    float a = 2 * kPi * i / count + 0.3f * (i % 2);
    directions_.push_back(Vector2{std::cos(a), std::sin(a)} * (i % 2 ? 0.7f : 1.f));
  }
  auto* flash = GameObject::Create("Flash", &transform());
  flash_ = AddPicture(flash, PoolLooks::GlowSprite(), {1, 0.95f, 0.7f, 0.9f}, kPoolOrder);
  flash->transform().SetLocalScale({1.8f, 1.8f, 1});
}

void SparkleBurst::OnEnable() {
  elapsed_ = 0;
  // Applies the starting pose at once, so a reused burst does not show the faded end of its last
  // run.
  Update();
}

void SparkleBurst::Update() {
  // The duration must be above zero because it divides here. Halfway, at 0.3 of 0.6 s, t is 0.5
  // and out is 0.75, so an even spark is 0.675 units from the centre.
  float t = std::clamp(elapsed_ / duration, 0.f, 1.f);
  float out = 1 - (1 - t) * (1 - t);  // fast start, soft stop
  for (size_t i = 0; i < sparks_.size(); ++i) {
    SpriteRenderer* r = sparks_[i].get();
    if (!r) continue;
    Vector2 d = directions_[i] * (reach * out);
    r->transform().SetLocalPosition({d.x, d.y, 0});
    float s = 0.9f * (1 - t) + 0.2f;
    r->transform().SetLocalScale({s, s, 1});
    r->transform().SetLocalRotation(360 * t * (i % 2 ? 1 : -1));
    r->color.a = 1 - t;
  }
  // The flash is gone after a third of the duration, well before the sparks.
  if (flash_) flash_->color.a = 0.9f * std::max(0.f, 1 - t * 3);
  elapsed_ += Time::deltaTime;
}

void GlowTrail::Awake() {
  for (int i = 0; i < length; ++i) {
    // After-images live beside the head (not under it) so they stay where the head has been.
    Transform* parent = transform().parent();
    auto* ghost = GameObject::Create("TrailGhost", parent);
    // Falls with distance from the head: for 8 ghosts k goes from 0.89 to 0.11, shrinking both
    // size and opacity.
    float k = 1 - float(i + 1) / (length + 1);
    AddPicture(ghost, PoolLooks::GlowSprite(), {0.75f, 0.5f, 1, 0.7f * k}, kPoolOrder - 1);
    ghost->transform().SetLocalScale({0.3f + 0.5f * k, 0.3f + 0.5f * k, 1});
    ghost->SetActive(false);
    ghosts_.push_back(ghost);
  }
}

// Without this, a reused trail would place ghosts where it was last shown.
void GlowTrail::OnEnable() { history_.clear(); }

void GlowTrail::LateUpdate() {
  // The newest position goes first and entry 0 is the head's own, so ghost i takes entry i + 1.
  // Eight ghosts need nine entries, and they appear one per update as the list fills.
  history_.insert(history_.begin(), transform().position());
  if (history_.size() > ghosts_.size() + 1) history_.pop_back();
  for (size_t i = 0; i < ghosts_.size(); ++i) {
    GameObject* g = ghosts_[i].get();
    if (!g) continue;
    bool shown = i + 1 < history_.size();
    g->SetActive(shown);
    if (shown) g->transform().SetPosition(history_[i + 1]);
  }
}

// ---- Templates ------------------------------------------------------------------------------------

Prefab PoolLooks::Coin() {
  return [](Transform* parent) {
    auto* root = GameObject::Create("Coin", parent);
    auto* face = GameObject::Create("Face", &root->transform());
    AddPicture(face, CoinSprite(), Color::white(), kPoolOrder + 2);
    face->transform().SetLocalScale({0.6f, 0.6f, 1});
    // The spin sits on the child because it rewrites the x scale, leaving the root's scale free.
    face->AddComponent<CoinSpin>();
    return root;
  };
}

Prefab PoolLooks::MatchEffect() {
  return [](Transform* parent) {
    auto* root = GameObject::Create("MatchEffect", parent);
    root->AddComponent<SparkleBurst>();
    return root;
  };
}

Prefab PoolLooks::MagicTrail() {
  return [](Transform* parent) {
    // The head and its after-images share a holder, so hiding the holder hides them all.
    auto* holder = GameObject::Create("MagicTrail", parent);
    auto* head = GameObject::Create("Head", &holder->transform());
    AddPicture(head, GlowSprite(), {0.85f, 0.65f, 1, 1}, kPoolOrder);
    auto* core = GameObject::Create("Core", &head->transform());
    AddPicture(core, SparkSprite(), Color::white(), kPoolOrder + 1);
    core->transform().SetLocalScale({0.6f, 0.6f, 1});
    // The head is already under the holder, which GlowTrail::Awake uses as the ghosts' parent.
    head->AddComponent<GlowTrail>();
    return holder;
  };
}

}  // namespace sw
