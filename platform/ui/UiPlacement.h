// Where a UI element is: its frame on the screen and its rectangle in that frame.
#pragma once

#include "platform/ui/UiRect.h"
#include "platform/ui/UiSpace.h"

namespace hf {

struct UiPlacement {
  UiSpace space;          ///< local frame, origin at the pivot
  Vec2 size{0, 0};        ///< rectangle size [local units], never negative
  Vec2 pivot{0.5f, 0.5f}; ///< pivot as a fraction of the size, from the lower-left corner

  /// The rectangle in the local frame (the origin is the pivot).
  UiRect rect() const {
    const Vec2 min = -pivot * size;
    return {min, min + size};
  }
};

}  // namespace hf
