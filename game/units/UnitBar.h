// What a unit needs of its floating energy bar (game/props' SimpleBarS implements it).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class UnitBar : public Component {
 public:
  /// Shows `current` against `maximum`.
  virtual void SetValue(float current, float maximum) = 0;
  /// Puts the bar at a screen point [pixels from the bottom-left].
  virtual void PlaceAt(Vec3 screenPoint) = 0;
};

}  // namespace hf
