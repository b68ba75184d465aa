#include "game/units/Arrow.h"

#include "game/units/CombatUnit.h"
#include "game/units/UnitConstants.h"
#include "platform/core/Scene.h"

namespace hf {

void Arrow::SetShooter(CombatUnit& shooter) {
  currentCombatUnit = shooter;
  mShooterSide = shooter.playerType;
  mShooterArrowPower = shooter.arrowPower;
  mLaunched = true;
}

void Arrow::OnTriggerEnter(GameObject& other) {
  if (!mLaunched || mSpent) return;  // one hit per arrow
  CombatUnit* hit = other.GetComponent<CombatUnit>();
  if (!hit || hit->playerType == mShooterSide) return;  // not a unit, or a friend: fly on
  mSpent = true;
  scene().Destroy(gameObject());
  hit->damage += scene().random().Range(kStrikeMinFactor * mShooterArrowPower, mShooterArrowPower);
}

}  // namespace hf
