/*
 * Rebuilds the saved unit list from snapshots of live units, leaving out the dead and copying the
 * rest field by field.
 */
#include "game/records/UnitSnapshot.h"

namespace hf {

void SnapshotCombatUnits(std::span<const UnitSnapshot> units, RecordList<CombatUnitData>& combatUnitDatas) {
  combatUnitDatas.clear();
  for (const UnitSnapshot& unit : units) {
    // Negated so that a NaN energy, for which the comparison is false, is skipped along with 0 and
    // negative values.
    if (!(unit.energy > 0)) continue;
    CombatUnitData d;
    d.uniqId = unit.uniqId;
    d.uniqLeaderId = unit.leaderUniqId;
    d.x = unit.position.x;
    d.y = unit.position.y;
    d.z = unit.position.z;
    d.xw = unit.rotation.x;
    d.yw = unit.rotation.y;
    d.zw = unit.rotation.z;
    d.w = unit.rotation.w;
    d.warriorType = unit.warriorType;
    d.playerType = unit.playerType;
    d.race = unit.race;
    d.energy = unit.energy;
    d.mana = unit.mana;
    d.isStatic = unit.isStatic;
    d.showIndicator = unit.showIndicator;
    if (unit.firstPosition)
      d.firstPosition = FirstPosition{unit.firstPosition->x, unit.firstPosition->y, unit.firstPosition->z};
    combatUnitDatas.push_back(std::move(d));
  }
}

}  // namespace hf
