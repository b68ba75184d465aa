// A picture or a plain coloured rectangle filling the element's rectangle.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class UiImage : public ComponentT<UiImage> {
 public:
  std::string sprite;  ///< picture name the renderer resolves; empty draws a plain rectangle
  Colour colour;       ///< tint and opacity

  /// The colour as drawn: alpha times every canvas group above.
  Colour drawnColour() const;
};

}  // namespace hf
