/*
 * Turns a trigger contact into a director call: the entering object must carry a CrowdPlayer unit,
 * and the trigger's own warriorType then picks the panel.
 */
#include "game/props/CuoeMission.h"

#include "game/units/CombatUnit.h"
#include "game/units/UnitDirector.h"
#include "platform/core/GameObject.h"

namespace hf {

void CuoeMission::OnTriggerEnter(GameObject& other) {
  const CombatUnit* unit = other.GetComponent<CombatUnit>();
  UnitDirector* d = canvasUI.get();
  if (!unit || unit->warriorType != EWarriorType::CrowdPlayer || !d) return;
  if (warriorType == EWarriorType::CrowdKing)
    d->ShowPnlWar();
  else if (warriorType == EWarriorType::CrowdCommander)
    d->ShowPnlBuySoldier();
}

}  // namespace hf
