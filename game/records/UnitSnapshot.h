// The village unit save: which live units go into the game record and what is kept of each.
// The director fills one UnitSnapshot per unit of its village list; this file holds the rule.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "game/records/GameData.h"
#include "platform/core/Math.h"

namespace hf {

/// What the save needs to know of one live village unit.
struct UnitSnapshot {
  std::optional<std::string> uniqId;
  std::optional<std::string> leaderUniqId;  ///< the leader's id; absent without a leader or once its object is gone
  Vec3 position{0};                         ///< world position [world units]
  Quat rotation = QuatIdentity();           ///< world rotation
  EWarriorType warriorType = EWarriorType::Player;
  EPlayerType playerType = EPlayerType::Friend;
  ERace race = ERace::Human;
  float energy = 0;
  float mana = 0;
  bool isStatic = false;
  bool showIndicator = false;         ///< the unit has an indicator whose object still exists
  std::optional<Vec3> firstPosition;  ///< [world units]
};

/// Replaces the entries of `combatUnitDatas` (the list keeps its capacity) with one entry per
/// unit whose energy is above 0, in the order given.
void SnapshotCombatUnits(std::span<const UnitSnapshot> units, RecordList<CombatUnitData>& combatUnitDatas);

}  // namespace hf
