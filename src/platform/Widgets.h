#pragma once
// UI widgets above the drawing layer: a scroll view with momentum that clips its content, a grid
// layout for its tiles, a two-look toggle button and a tab bar with its change-over animation.
//
//   auto* scroll = viewportGo->AddComponent<ScrollRect>();   // the viewport gets a RectMask2D
//   scroll->content = contentGo->GetComponent<RectTransform>();
//   GridLayout::Arrange(scroll->content.get(), {300, 360}, {24, 24}, 3);
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

// A vertical (or horizontal) scroll view. The content hangs from the viewport's top-left corner
// (its anchors and pivot are set so) and is dragged by the finger that pressed inside the
// viewport; a release keeps the finger's speed and slows down (`decelerationRate` of the speed is
// left after one second), and content pulled past its ends springs back. A press that moves more
// than `dragThreshold` pixels becomes a scroll: the button it pressed is let go without a click.
// Runs on real time.
class ScrollRect : public Component {
 public:
  Ref<RectTransform> content;
  bool vertical = true, horizontal = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  float elasticity = 0.1f;          // seconds the spring takes to bring overscrolled content back
  float dragThreshold = 12;         // screen pixels
  Vector2 velocity;                 // canvas units per second

  void Awake() override;  // adds the RectMask2D and pins the content's corner
  void Update() override;

  // The scroll offset in canvas units: 0 at the top (left), maxOffset at the bottom (right).
  Vector2 offset() const;
  Vector2 maxOffset() const;
  void SetOffset(Vector2 offset);  // clamped; stops any motion
  // 1 at the top, 0 at the bottom (vertical); 0 at the left, 1 at the right (horizontal).
  float verticalNormalizedPosition() const;
  bool isDragging() const { return dragging_; }

 private:
  void Pin();
  float CanvasScale() const;
  Vector2 Overshoot(Vector2 offset) const;  // how far past the ends an offset is
  void Move(Vector2 delta);                 // adds to the offset (screen directions)
  bool tracking_ = false;                   // a press began inside the viewport
  bool dragging_ = false;                   // that press became a scroll
  Vector2 pressAt_, last_;
};

// Places the children of a rectangle in rows of `columns` cells from its top-left corner and sets
// its height to hold them all. Inactive children take no cell.
struct GridLayout {
  static void Arrange(RectTransform* parent, Vector2 cell, Vector2 spacing, int columns,
                      Vector2 padding = {});
};

// A button that shows one of two looks (objects) for its state. A click flips the state and tells
// the listeners; `SetIsOn` changes the look without telling anyone (for showing stored values).
class ToggleButton : public Component {
 public:
  Ref<GameObject> onLook, offLook;
  std::vector<std::function<void(bool)>> onValueChanged;

  void Awake() override;  // wires the object's Button
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void Flip();  // as a click

 private:
  bool isOn_ = true;
};

// Tabs with a moving selector. Each tab has a button, a selected and an unselected picture, and
// callbacks that show and hide its content. Select(i) of the open tab does nothing; otherwise the
// open tab closes, this one's selected picture shows, the selector glides to the button in
// `selectorSeconds`, the picture becomes transparent at once and the content shows, the picture
// fades back in over the tab's `fadeSeconds` and squashes and stretches: (1.2, 0.75) in 0.24 s
// (in-out sine), (0.97, 1.1) in 0.12 s, then (1, 1) in 0.12 s (out sine). Runs on real time.
class TabBar : public Component {
 public:
  struct Tab {
    Ref<Button> button;
    Ref<GameObject> selected, unselected;
    float fadeSeconds = 0.2f;
    std::function<void()> showContent, hideContent;
  };
  std::vector<Tab> tabs;
  Ref<RectTransform> selector;
  float selectorSeconds = 0.2f;
  int current = 0;

  // Shows tab `index` as open without any animation (the screen's first look).
  void Show(int index);
  // Opens a tab; false (and nothing happens) when it is open already or out of range.
  bool Select(int index);
};

}  // namespace sw
