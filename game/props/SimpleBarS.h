// The holder of a unit's floating energy bar: the root of the bar templates, with a reference to its bar
// widget. It places itself on the HUD where the unit asks.
#pragma once

#include <memory>

#include "game/units/UnitBar.h"
#include "platform/core/Ref.h"

namespace hf {

class UiBar;

class SimpleBarS : public UnitBar {
 public:
  Ref<UiBar> bar;  ///< the bar widget, inside the template

  std::unique_ptr<Component> Clone() const override { return std::make_unique<SimpleBarS>(*this); }
  void OnCloned(const CloneMap& map) override;

  void SetValue(float current, float maximum) override;
  void PlaceAt(Vec3 screenPoint) override;
};

}  // namespace hf
