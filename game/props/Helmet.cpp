/*
 * Spins the helmet and reports it to the director once, when the player's village leader touches
 * it.
 */
#include "game/props/Helmet.h"

#include "game/units/CombatUnit.h"
#include "game/units/UnitDirector.h"
#include "platform/core/Scene.h"

namespace hf {

void Helmet::Update(float dt) { transform().Rotate(kUp, kSpinDegreesPerSecond * dt, ESpace::Self); }

void Helmet::OnTriggerEnter(GameObject& other) {
  if (mTaken) return;
  const CombatUnit* unit = other.GetComponent<CombatUnit>();
  if (!unit || unit->playerType != EPlayerType::Friend || unit->warriorType != EWarriorType::CrowdPlayer) return;
  // From here the helmet is used up, even if no director is there to receive it.
  mTaken = true;
  if (UnitDirector* d = canvasUI.get()) d->WinHelmet();
  scene().Destroy(gameObject());
}

}  // namespace hf
