/*
 * Gives the filled share of a bar: 30 of 120 is 0.25.
 */
#include "platform/ui/UiBar.h"

#include <algorithm>
#include <cmath>

namespace hf {

float UiBar::fraction() const {
  if (!(maxValue > 0) || !std::isfinite(maxValue) || !std::isfinite(value)) return 0;
  return std::clamp(value / maxValue, 0.0f, 1.0f);
}

}  // namespace hf
