// The on-screen marker of an important unit: a count and the unit's leader name in the unit's colour.
// Its LocationIndicator keeps it above the unit, or on the screen edge toward it.
#pragma once

#include <memory>
#include <vector>

#include "game/units/UnitIndicator.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class CombatUnit;
class LocationIndicator;
class UiImage;
class UiText;

/// Where a new marker waits until it is first placed: off the top of the screen [pixels].
inline constexpr Vec2 kIndicatorParking{0, 8000};

class Indicator : public UnitIndicator {
 public:
  Ref<UiText> onScreenText;              ///< the count label
  Ref<UiText> onScreenName;              ///< the name label, in the unit's colour
  Ref<LocationIndicator> locationIndicator;
  Ref<CombatUnit> data;                  ///< the unit shown
  std::vector<Ref<UiImage>> imageRenders;///< tinted with the unit's colour

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Indicator>(*this); }
  void OnCloned(const CloneMap& map) override;
  /// Parks the marker off screen until its first placement.
  void Start() override;

  /// Shows `unit`: points the location indicator at it, takes its colour and name.
  void setUpIndicator(CombatUnit& unit);
  /// Tints every image, then the name label.
  void ChangeColor(Colour color);
  /// The name label shows the unit's leader name (empty without a unit).
  void UpdateText();
  /// Hides the marker.
  void OnDeath();

  void SetUp(CombatUnit& unit) override { setUpIndicator(unit); }
  void SetCount(int count) override;
};

}  // namespace hf
