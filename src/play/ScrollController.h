#pragma once
// Starts a vertical scroll view at its bottom (normalized position 0): the content, anchored to the
// top of its viewport, is moved up so that its last row sits at the viewport's bottom edge. Content
// shorter than the viewport stays at the top.
#include "platform/GameObject.h"

namespace sw {

class RectTransform;

class ScrollController : public Component {
 public:
  Ref<RectTransform> viewport, content;
  void Start() override { ScrollToBottom(); }
  void ScrollToBottom();
  // 0 at the bottom, 1 at the top (the vertical normalized position of the view).
  float verticalNormalizedPosition() const;
};

}  // namespace sw
