/*
 * Turns pointer input into content offsets, places grid cells and switches the looks of toggles
 * and tabs. ScrollRect stores no scroll position of its own: each update reads the offset from the
 * content's anchoredPosition, changes it and writes it back. While a press is held, Move shifts
 * the content and the speed is measured; after the release the same Update uses up that speed or
 * springs back. Toggles and tabs change their state first and then call outside callbacks.
 */
#include "platform/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {

namespace {
// Walks up the parents; root counts as under itself, and a null t gives false.
bool IsUnder(const Transform* t, const Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}
}  // namespace

// ---------------------------------------------------------------- ScrollRect

void ScrollRect::Awake() {
  if (!GetComponent<RectMask2D>()) gameObject().AddComponent<RectMask2D>();
  Pin();
}

// With anchors and pivot in the top-left corner, anchoredPosition is the distance between the two
// corners, which offset relies on. Update repeats this because content is public and can be set or
// replaced at any time.
void ScrollRect::Pin() {
  RectTransform* c = content.get();
  if (!c) return;
  c->anchorMin = c->anchorMax = {0, 1};
  c->pivot = {0, 1};
}

float ScrollRect::CanvasScale() const {
  auto* canvas = gameObject().GetComponentInParent<Canvas>();
  float k = canvas ? canvas->scaleFactor() : 1;
  // A scale of zero or less counts as 1, since Update divides by it.
  return k > 0 ? k : 1;
}

Vector2 ScrollRect::offset() const {
  RectTransform* c = content.get();
  // Scrolling right moves the content left, scrolling down moves it up, so only x changes sign:
  // position (-30, 50) is offset (30, 50).
  return c ? Vector2{-c->anchoredPosition.x, c->anchoredPosition.y} : Vector2{};
}

Vector2 ScrollRect::maxOffset() const {
  RectTransform* c = content.get();
  auto* view = GetComponent<RectTransform>();
  if (!c || !view) return {};
  Vector2 cs = c->size(), vs = view->size();
  // Content 1000 high in a view 600 high gives 400; content that fits, or an axis switched off,
  // gives 0.
  return {horizontal ? std::max(0.f, cs.x - vs.x) : 0, vertical ? std::max(0.f, cs.y - vs.y) : 0};
}

Vector2 ScrollRect::Overshoot(Vector2 o) const {
  Vector2 m = maxOffset();
  // The sign tells which end was passed: with a maximum of 400, -20 gives -20, 430 gives 30 and
  // 100 gives 0.
  auto past = [](float v, float hi) { return v < 0 ? v : v > hi ? v - hi : 0.f; };
  return {past(o.x, m.x), past(o.y, m.y)};
}

void ScrollRect::SetOffset(Vector2 o) {
  RectTransform* c = content.get();
  if (!c) return;
  Pin();
  Vector2 m = maxOffset();
  o = {std::clamp(o.x, 0.f, m.x), std::clamp(o.y, 0.f, m.y)};
  c->anchoredPosition = {-o.x, o.y};
  velocity = {};
}

float ScrollRect::verticalNormalizedPosition() const {
  float m = maxOffset().y;
  // Content that fits counts as at the top, which also avoids dividing by zero. Offset 100 of 400
  // gives 0.75.
  return m <= 0 ? 1 : 1 - std::clamp(offset().y / m, 0.f, 1.f);
}

void ScrollRect::Move(Vector2 delta) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 o = offset();
  // Past an end the content follows the finger at half speed, so the end is felt.
  Vector2 d{horizontal ? -delta.x : 0, vertical ? delta.y : 0};
  // Measured before the step, so the step that crosses an end still counts in full and only later
  // ones are halved.
  Vector2 past = Overshoot(o);
  if (past.x != 0) d.x *= 0.5f;
  if (past.y != 0) d.y *= 0.5f;
  o = o + d;
  c->anchoredPosition = {-o.x, o.y};
}

void ScrollRect::Update() {
  RectTransform* c = content.get();
  auto* view = GetComponent<RectTransform>();
  if (!c || !view) return;
  Pin();
  float dt = Time::unscaledDeltaTime;
  Vector2 pointer = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) {
    // Only a press that lands on this list (nothing drawn over it took it) starts a scroll.
    GameObject* hit = Input::HitTest(pointer);
    bool inside = view->ContainsScreenPoint(pointer) && (!hit || IsUnder(&hit->transform(), &transform()));
    // Decided once per press: a finger that comes down elsewhere and slides in does not scroll.
    tracking_ = inside;
    dragging_ = false;
    pressAt_ = last_ = pointer;
    // Touching moving content stops it.
    if (inside) velocity = {};
  }
  if (tracking_ && Input::GetMouseButton(0)) {
    if (!dragging_) {
      Vector2 moved = pointer - pressAt_;
      // With one axis enabled only movement along it counts, so a sideways slip on a vertical list
      // stays a tap.
      float along = vertical && !horizontal   ? std::fabs(moved.y)
                    : horizontal && !vertical ? std::fabs(moved.x)
                                              : moved.Magnitude();
      if (along > dragThreshold) {
        dragging_ = true;
        // Goes back to the press point, so the first Move includes the distance spent reaching the
        // threshold.
        last_ = pressAt_;
        // The press is a scroll now, not a tap: the button under it lets go without a click.
        if (GameObject* pressed = Input::pressedObject())
          if (auto* b = pressed->GetComponent<Button>()) b->PointerUp(false);
      }
    }
    if (dragging_) {
      // The pointer moves in screen pixels, offsets are in canvas units: at scale 2, 10 pixels
      // scroll 5 units.
      float k = CanvasScale();
      Vector2 delta = (pointer - last_) * (1 / k);
      Move(delta);
      if (dt > 0) {
        Vector2 now{horizontal ? -delta.x / dt : 0, vertical ? delta.y / dt : 0};
        // From rest, a steady 100 units per second reads 80, then 96. A finger held still cuts the
        // speed to a fifth on each update, so lifting it after a rest gives no fling.
        velocity = velocity * 0.2f + now * 0.8f;  // smoothed over the last few updates
      }
      last_ = pointer;
    }
    // Neither momentum nor spring acts while the press is held, even before it becomes a drag.
    return;
  }
  if (tracking_) {  // the finger went up
    tracking_ = false;
    if (!inertia) velocity = {};
  }
  dragging_ = false;
  if (dt <= 0) return;
  Vector2 o = offset();
  Vector2 past = Overshoot(o);
  for (int axis = 0; axis < 2; ++axis) {
    float& v = axis == 0 ? velocity.x : velocity.y;
    float& pos = axis == 0 ? o.x : o.y;
    float over = axis == 0 ? past.x : past.y;
    if (over != 0) {
      // Spring back towards the end it passed; the speed dies at once.
      v = 0;
      // About 5% of the overshoot is left after elasticity seconds, whatever the update length.
      // The lower bound keeps an elasticity of 0 from dividing by zero.
      float keep = std::exp(-dt / std::max(elasticity, 1e-3f) * 3);
      float back = over * (1 - keep);
      // The last half unit is covered in one step, as the exponential would only creep towards the
      // end.
      pos -= std::fabs(over) < 0.5f ? over : back;
    } else if (v != 0) {
      // Raising the rate to dt makes the slowdown independent of update length: at 0.135, half a
      // second keeps about 0.37 of the speed.
      v *= std::pow(decelerationRate, dt);
      if (std::fabs(v) < 1) v = 0;
      pos += v * dt;
      Vector2 m = maxOffset();
      float hi = axis == 0 ? m.x : m.y;
      // Momentum that runs past an end stops a little beyond it and springs back from there.
      if (pos < 0 || pos > hi) v *= 0.5f;
    }
  }
  c->anchoredPosition = {-o.x, o.y};
}

// ---------------------------------------------------------------- GridLayout

void GridLayout::Arrange(RectTransform* parent, Vector2 cell, Vector2 spacing, int columns, Vector2 padding) {
  // The column count is a divisor below, so it must be positive.
  if (!parent || columns <= 0) return;
  int n = 0;
  for (Transform* child : parent->transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    auto* rt = child->gameObject().GetComponent<RectTransform>();
    if (!rt) continue;
    // Only placed children are counted, so skipped ones leave no gap. With 3 columns the fifth
    // placed child, n = 4, gets row 1, column 1.
    int row = n / columns, col = n % columns;
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->sizeDelta = cell;
    rt->anchoredPosition = {padding.x + col * (cell.x + spacing.x),
                            -(padding.y + row * (cell.y + spacing.y))};
    ++n;
  }
  // Rounds up: 7 cells in 3 columns need (7 + 2) / 3 = 3 rows.
  int rows = (n + columns - 1) / columns;
  // There is one gap fewer than rows: 3 rows of 360 with spacing 24 make 1128. No rows must give
  // 0, not a negative gap.
  float height = rows == 0 ? 0 : rows * cell.y + (rows - 1) * spacing.y;
  parent->sizeDelta.y = padding.y * 2 + height;
}

// ---------------------------------------------------------------- ToggleButton

void ToggleButton::Awake() {
  auto* b = GetComponent<Button>();
  if (!b) b = gameObject().AddComponent<Button>();
  Ref<ToggleButton> self = this;
  b->AddListener([self] {
    if (self) self->Flip();
  });
  // Brings the looks in line with the initial state without calling listeners.
  SetIsOn(isOn_);
}

void ToggleButton::SetIsOn(bool on) {
  isOn_ = on;
  if (GameObject* g = onLook.get()) g->SetActive(on);
  if (GameObject* g = offLook.get()) g->SetActive(!on);
}

void ToggleButton::Flip() {
  SetIsOn(!isOn_);
  auto listeners = onValueChanged;  // a listener may change the list
  Ref<ToggleButton> self = this;
  for (auto& f : listeners) {
    // A listener may destroy this toggle, so it is checked before isOn_ is read again.
    if (!self) return;
    // If a listener changes the state, those after it receive the new value.
    if (f) f(isOn_);
  }
}

// ---------------------------------------------------------------- TabBar

void TabBar::Show(int index) {
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  current = index;
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    Tab& t = tabs[i];
    bool open = i == index;
    if (GameObject* g = t.selected.get()) g->SetActive(open);
    if (GameObject* g = t.unselected.get()) g->SetActive(!open);
    // Each tab other than the chosen one gets its hideContent call, even if it was never open.
    if (open ? static_cast<bool>(t.showContent) : static_cast<bool>(t.hideContent))
      open ? t.showContent() : t.hideContent();
  }
  RectTransform* sel = selector.get();
  Button* b = tabs[index].button.get();
  if (sel && b)
    if (auto* brt = b->GetComponent<RectTransform>()) sel->anchoredPosition.x = brt->anchoredPosition.x;
}

bool TabBar::Select(int index) {
  if (index == current || index < 0 || index >= static_cast<int>(tabs.size())) return false;
  // The public current may lie outside the list; then there is no tab to close.
  if (current >= 0 && current < static_cast<int>(tabs.size())) {
    Tab& old = tabs[current];
    if (GameObject* g = old.selected.get()) g->SetActive(false);
    if (GameObject* g = old.unselected.get()) g->SetActive(true);
    if (old.hideContent) old.hideContent();
  }
  current = index;
  Tab& tab = tabs[index];
  GameObject* pic = tab.selected.get();
  if (pic) pic->SetActive(true);
  if (GameObject* g = tab.unselected.get()) g->SetActive(false);
  RectTransform* sel = selector.get();
  Button* b = tab.button.get();
  if (sel && b)
    if (auto* brt = b->GetComponent<RectTransform>()) {
      // Ends a glide still under way, so that two tweens do not both write x.
      Tween::Kill(sel);
      Ref<RectTransform> s = sel;
      Tween::Float(
          sel, [s] { return s ? s->anchoredPosition.x : 0.f; },
          [s](float x) {
            if (s) s->anchoredPosition.x = x;
          },
          brt->anchoredPosition.x, selectorSeconds)
          .SetUpdate(true);
    }
  if (tab.showContent) tab.showContent();
  // The tab has changed even without a picture to animate.
  if (!pic) return true;
  Tween::Kill(pic);
  if (auto* img = pic->GetComponent<Image>()) {
    // The fade's target is the Image and the scale's is the object, so each needs its own Kill.
    Tween::Kill(img);
    // The tween reads its start value when it starts, so this makes the fade run from 0.
    img->color.a = 0;
    Ref<Image> im = img;
    Tween::Float(
        img, [im] { return im ? im->color.a : 1.f; },
        [im](float a) {
          if (im) im->color.a = a;
        },
        1, tab.fadeSeconds)
        .SetUpdate(true);
  }
  Transform* t = &pic->transform();
  // An interrupted squash may have left the picture distorted.
  t->SetLocalScale({1, 1, 1});
  // The steps take 0.48 s together; the middle one sets no ease and uses the default OutQuad.
  Tween::Sequence()
      .Append(Tween::Scale(t, {1.2f, 0.75f, 1}, 0.24f).SetEase(Ease::InOutSine))
      .Append(Tween::Scale(t, {0.97f, 1.1f, 1}, 0.12f))
      .Append(Tween::Scale(t, {1, 1, 1}, 0.12f).SetEase(Ease::OutSine))
      .SetUpdate(true);
  return true;
}

}  // namespace sw
