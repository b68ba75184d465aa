// What a pointer handler is told about a pointer.
#pragma once

#include "platform/core/Math.h"

namespace hf {

struct PointerEventData {
  int pointerId = -1;          ///< mouse (-1) or finger index
  Vec2 position{0, 0};         ///< where the pointer is now [screen pixels from the bottom-left]
  Vec2 pressPosition{0, 0};    ///< where it went down [screen pixels from the bottom-left]
  Vec2 delta{0, 0};            ///< movement since the previous event of this pointer [pixels]
  bool dragging = false;       ///< the pointer has moved far enough from its press to count as a drag
};

}  // namespace hf
