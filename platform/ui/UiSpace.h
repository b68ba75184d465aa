// The frame of a UI element on the screen: where its local origin (the pivot) lies in screen pixels,
// how it is turned and how many screen pixels one reference pixel covers.
#pragma once

#include <cmath>
#include <optional>

#include "platform/core/Math.h"

namespace hf {

struct UiSpace {
  Vec2 origin{0, 0};  ///< the local origin [screen pixels from the bottom-left]
  float angle = 0;    ///< counter-clockwise turn of the local axes [radians]
  float scale = 1;    ///< screen pixels per local unit

  /// Local point to screen pixels.
  Vec2 ToScreen(Vec2 local) const { return origin + RotateBy(local, angle) * scale; }
  /// Local direction (no origin) to screen pixels.
  Vec2 VectorToScreen(Vec2 local) const { return RotateBy(local, angle) * scale; }
  /// Screen pixels to a local point; empty when the frame is degenerate (zero or invalid scale).
  std::optional<Vec2> ToLocal(Vec2 screen) const {
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(screen.x) || !std::isfinite(screen.y))
      return std::nullopt;
    return RotateBy(screen - origin, -angle) / scale;
  }

  static Vec2 RotateBy(Vec2 v, float radians) {
    if (radians == 0) return v;
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
  }
};

}  // namespace hf
