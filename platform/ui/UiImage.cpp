/*
 * Fades a copy, so the stored tint keeps its own alpha.
 */
#include "platform/ui/UiImage.h"

#include "platform/ui/CanvasGroup.h"

namespace hf {

Colour UiImage::drawnColour() const {
  Colour c = colour;
  c.a *= CanvasGroup::AlphaOf(gameObject());
  return c;
}

}  // namespace hf
