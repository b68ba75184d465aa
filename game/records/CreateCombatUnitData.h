// One row of an army recipe (not saved).
#pragma once

#include <cstdint>

#include "game/records/Enums.h"

namespace hf {

class CombatUnit;

struct CreateCombatUnitData {
  const CombatUnit* prefabUnit = nullptr;  ///< template the row's units are copied from
  EWarriorType warriorType = EWarriorType::Player;
  int32_t count = 0;
};

}  // namespace hf
