/*
 * Spins the coin and pays its gold through the director on a friendly unit's touch.
 */
#include "game/props/GoldCoinW.h"

#include "game/units/CombatUnit.h"
#include "game/units/UnitDirector.h"
#include "platform/core/Scene.h"

namespace hf {

void GoldCoinW::Update(float dt) { transform().Rotate(kForward, kSpinDegreesPerSecond * dt, ESpace::Self); }

void GoldCoinW::OnTriggerEnter(GameObject& other) {
  if (mTaken) return;
  const CombatUnit* unit = other.GetComponent<CombatUnit>();
  if (!unit || unit->playerType != EPlayerType::Friend) return;
  // Set before paying: a second friend touching it in the same frame returns at the top.
  mTaken = true;
  if (UnitDirector* d = canvasUI.get()) d->WinGold(gold);
  scene().Destroy(gameObject());
}

}  // namespace hf
