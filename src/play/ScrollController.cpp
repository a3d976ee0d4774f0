/*
 * Scrolls by setting the content's vertical offset and derives the normalized position from that
 * same offset.
 */
#include "play/ScrollController.h"

#include <algorithm>

#include "platform/Render.h"

namespace sw {

void ScrollController::ScrollToBottom() {
  RectTransform* v = viewport.get();
  RectTransform* c = content.get();
  if (!v || !c) return;
  float overflow = std::max(0.f, c->size().y - v->size().y);
  // Top-anchored content: moving it up by its overflow shows its bottom.
  c->anchoredPosition.y = overflow;
}

float ScrollController::verticalNormalizedPosition() const {
  RectTransform* v = viewport.get();
  RectTransform* c = content.get();
  if (!v || !c) return 1;
  float overflow = c->size().y - v->size().y;
  if (overflow <= 0) return 1;
  // Content 900 high in a 600 viewport overflows by 300: offset 300 gives 0, 150 gives 0.5.
  return std::clamp(1 - c->anchoredPosition.y / overflow, 0.f, 1.f);
}

}  // namespace sw
