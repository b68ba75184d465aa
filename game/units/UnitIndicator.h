// What a unit needs of its on-screen indicator (game/props' Indicator implements it).
#pragma once

#include "platform/core/Component.h"

namespace hf {

class CombatUnit;

class UnitIndicator : public Component {
 public:
  /// Points the indicator at `unit` and takes its colour and name.
  virtual void SetUp(CombatUnit& unit) = 0;
  /// Shows `count` in decimal.
  virtual void SetCount(int count) = 0;
};

}  // namespace hf
