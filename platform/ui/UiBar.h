// A bar widget that shows a current value against a maximum (energy and mana bars).
// Drawn as a background rectangle with a fill growing from the left edge.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class UiBar : public ComponentT<UiBar> {
 public:
  float value = 100;                              ///< current value
  float maxValue = 100;                           ///< full bar
  Colour fillColour{0.2f, 0.8f, 0.2f, 1};         ///< the filled part
  Colour backgroundColour{0.1f, 0.1f, 0.1f, 0.6f};///< the empty part

  /// Sets the value and the maximum together.
  void UpdateBar(float current, float maximum) {
    value = current;
    maxValue = maximum;
  }
  /// Filled fraction in [0, 1]; 0 when the maximum is not positive or a value is invalid.
  float fraction() const;
};

}  // namespace hf
