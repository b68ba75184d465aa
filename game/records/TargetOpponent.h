// Result of an opponent search (not saved; dropped in the frame it was made).
#pragma once

namespace hf {

class CombatUnit;

struct TargetOpponent {
  float distance = 0;               ///< straight-line distance at the search [world units]
  CombatUnit* combatUnit = nullptr; ///< the found unit
};

}  // namespace hf
