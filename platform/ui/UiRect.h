// An axis-aligned rectangle in UI units: reference pixels in a rectangle's local frame, or screen pixels.
#pragma once

#include "platform/core/Math.h"

namespace hf {

struct UiRect {
  Vec2 min{0, 0};  ///< lower-left corner
  Vec2 max{0, 0};  ///< upper-right corner

  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  /// Edges included, so neighbouring rectangles share their border.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace hf
