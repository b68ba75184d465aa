/*
 * Applies the group alpha to a copy, leaving the label's colour unchanged.
 */
#include "platform/ui/UiText.h"

#include "platform/ui/CanvasGroup.h"

namespace hf {

Colour UiText::drawnColour() const {
  Colour c = colour;
  c.a *= CanvasGroup::AlphaOf(gameObject());
  return c;
}

}  // namespace hf
