// A text label drawn inside the element's rectangle.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/ETextAlignment.h"

namespace hf {

/// Default label size [reference pixels].
inline constexpr float kDefaultFontSize = 36;

class UiText : public ComponentT<UiText> {
 public:
  std::string text;                                 ///< UTF-8
  Colour colour{0, 0, 0, 1};                        ///< text colour and opacity
  float fontSize = kDefaultFontSize;                ///< line height [reference pixels]
  ETextAlignment alignment = ETextAlignment::Center;

  /// The colour as drawn: alpha times every canvas group above.
  Colour drawnColour() const;
};

}  // namespace hf
