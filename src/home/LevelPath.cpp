/*
 * Builds a row of level stops and fills it from the level manager. Build creates the objects and
 * keeps references to their changing parts in `stops`, from left to right. Start calls Refresh,
 * which has LevelPathStops work out plain data for that many levels and copies it onto the views
 * by index. The answer to Start's request for labels runs Refresh again, so Refresh has to be
 * repeatable.
 */
#include "home/LevelPath.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "home/HomeLooks.h"
#include "platform/Animator.h"
#include "platform/Render.h"

namespace sw {

using namespace home_looks;

namespace {

constexpr Color kNormalBlue{0.24f, 0.52f, 0.88f, 1};
constexpr const char* kSkull = "\xF0\x9F\x92\x80";
constexpr const char* kPin = "\xF0\x9F\x93\x8D";
constexpr float kToken = 112, kCurrentScale = 1.22f;

SpritePtr TokenPicture() {
  static SpritePtr s = Sprite::Circle("pathToken", 128, Color::white());
  return s;
}
SpritePtr RingPicture() {
  static SpritePtr s = Sprite::RoundedRect("pathRing", 128, 128, 64, Color::clear(), kGold, 12, false);
  return s;
}
SpritePtr LinePicture() {
  static SpritePtr s =
      Sprite::RoundedRect("pathLine", 64, 16, 8, {0.45f, 0.27f, 0.13f, 0.9f}, Color::clear(), 0, false);
  return s;
}

}  // namespace

// A level below 1 counts as 1: current 0 with count 4 gives levels 1, 2, 3 and 4, the first marked
// current. A count of zero or less gives an empty list. Calling an empty std::function throws, so
// without `label` the stops keep type Easy and known false.
std::vector<LevelPathStop> LevelPathStops(int current, int count,
                                          const std::function<std::optional<LevelType>(int)>& label) {
  std::vector<LevelPathStop> out;
  current = std::max(1, current);
  for (int i = 0; i < count; ++i) {
    LevelPathStop s;
    s.level = current + i;
    s.current = i == 0;
    if (auto t = label ? label(s.level) : std::nullopt) {
      s.type = *t;
      s.known = true;
    }
    out.push_back(s);
  }
  return out;
}

Color LevelPath::TokenColor(LevelType type) {
  switch (type) {
    case LevelType::Hard:
      return kOrange;
    case LevelType::Super_Hard:
      return kRed;
    default:
      return kNormalBlue;
  }
}

void LevelPath::Awake() {
  if (SceneContext* c = SceneContext::OfObject(gameObject())) c->Provide<LevelPath>(this);
}

void LevelPath::Start() {
  // This has to come before the request: it fills `shown`, whose first and last levels are the
  // range asked for.
  Refresh();
  LevelManager* lm = LevelManager::instance.get();
  if (!lm || shown.empty()) return;
  // The callback holds a Ref and tests it, because the answer can arrive after this component is
  // gone.
  Ref<LevelPath> self = this;
  lm->LearnLevelTypes(shown.front().level, shown.back().level, [self] {
    if (self) self->Refresh();
  });
}

void LevelPath::Refresh() {
  LevelManager* lm = LevelManager::instance.get();
  int current = lm ? lm->GetCurrentLevel() : 1;
  // The lambda may capture the raw manager pointer because LevelPathStops calls it before
  // returning and does not keep it.
  shown = LevelPathStops(current, static_cast<int>(stops.size()), [lm](int n) -> std::optional<LevelType> {
    if (!lm) return std::nullopt;
    return lm->KnownLevelType(n);
  });
  for (size_t i = 0; i < stops.size() && i < shown.size(); ++i) {
    const StopView& v = stops[i];
    const LevelPathStop& s = shown[i];
    if (Image* token = v.token.get()) token->color = TokenColor(s.type);
    if (Text* number = v.number.get()) number->text = std::to_string(s.level);
    if (Image* ring = v.ring.get()) ring->gameObject().SetActive(s.current);
    if (GameObject* g = v.hardLabel.get()) g->SetActive(s.type == LevelType::Hard);
    if (GameObject* g = v.superHardLabel.get()) g->SetActive(s.type == LevelType::Super_Hard);
    if (GameObject* g = v.skull.get()) g->SetActive(s.type == LevelType::Super_Hard);
    if (GameObject* root = v.root.get()) {
      float k = s.current ? kCurrentScale : 1.f;
      // Written for the other stops too, with 1, so a stop that is no longer current shrinks back.
      // The lookup relies on the name Build gives the disc.
      if (Transform* t = root->transform().Find("Disc")) t->SetLocalScale({k, k, 1});
    }
  }
}

LevelPath* LevelPath::Build(Transform* parent, Vector2 pos, float width) {
  const int n = kStops;
  const float pitch = width / n;
  auto* root = Ui("LevelPath", parent, pos, {width, 250});
  auto* path = root->AddComponent<LevelPath>();
  // The line runs from the first stop's centre to the last one's, behind the tokens.
  const float tokenY = 28;
  auto* line = Ui("PathLine", T(root), {0, tokenY}, {pitch * (n - 1), 16});
  Pic(line, LinePicture())->preserveAspect = false;
  for (int i = 0; i < n; ++i) {
    // Centres sit half a pitch in from the edges. With width 800 and 4 stops the pitch is 200, the
    // centres are -300, -100, 100 and 300, and the line is 600 long.
    float x = -width / 2 + pitch * (i + 0.5f);
    auto* stop = Ui("PathStop" + std::to_string(i), T(root), {x, 0}, {pitch, 250});
    // The disc (ring, token, number) grows for the current stop; the labels under it keep their size.
    auto* disc = Ui("Disc", T(stop), {0, tokenY}, {kToken + 16, kToken + 16});
    auto* ring = Ui("Ring", T(disc), {0, 0}, {kToken + 16, kToken + 16});
    Image* ringImg = Pic(ring, RingPicture());
    auto* token = Ui("Token", T(disc), {0, 0}, {kToken, kToken});
    Image* tokenImg = Pic(token, TokenPicture(), kNormalBlue);
    Text* number = Label(Ui("Number", T(disc), {0, 2}, {kToken - 14, kToken - 24}), "", 52, Color::white(),
                         kWoodDark, 4);
    // Under the disc: "Hard" or a skull over "Super hard" (up to two lines in the narrower scripts).
    auto* hard = Ui("HardLabel", T(stop), {0, -92}, {pitch - 8, 84});
    Keyed(hard, "hard", 34, {1.f, 0.86f, 0.55f, 1}, kOrangeDark, 4);
    hard->SetActive(false);
    auto* superHard = Ui("SuperHardLabel", T(stop), {0, -92}, {pitch - 8, 84});
    Keyed(superHard, "super_hard", 34, {1.f, 0.72f, 0.66f, 1}, kRedDark, 4);
    // A child of the disc, so it grows with the current stop. Its centre is at 112 / 2 - 8 = 48
    // both ways, on the token's upper right.
    auto* skull = Ui("Skull", T(disc), {kToken / 2 - 8, kToken / 2 - 8}, {48, 48});
    Pic(skull, Emoji("pathSkull", kSkull));
    skull->SetActive(false);
    superHard->SetActive(false);
    StopView v;
    v.root = stop;
    v.token = tokenImg;
    v.ring = ringImg;
    v.number = number;
    v.hardLabel = hard;
    v.superHardLabel = superHard;
    v.skull = skull;
    path->stops.push_back(v);
  }
  // The marker hovers over the first stop, which is always the current level.
  auto* marker =
      Ui("PathMarker", T(root), {-width / 2 + pitch / 2, tokenY + kToken * kCurrentScale / 2 + 20}, {56, 56});
  Pic(marker, Emoji("pathPin", kPin));
  {
    auto* anim = marker->AddComponent<Animator>();
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    // The same height as the marker's starting position: 28 + 112 * 1.22 / 2 + 20 = 116.32. Each
    // frame sets y from this fixed base, so the 6-unit swing cannot drift; change both sums
    // together.
    float baseY = tokenY + kToken * kCurrentScale / 2 + 20;
    anim->AddState("bob", 1.2f, true, [baseY](GameObject& g, float t) {
      if (auto* rt = g.GetComponent<RectTransform>())
        rt->anchoredPosition.y = baseY + 6 * std::sin(t * 6.2831853f);
    });
    anim->defaultState = "bob";
  }
  path->marker = marker;
  return path;
}

}  // namespace sw
