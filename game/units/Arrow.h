// An arrow in flight. FireBow launches a copy of the archer's arrow template; the arrow hurts the first
// opponent whose collider enters its trigger and passes through the shooter's friends. What the hit
// needs of the shooter (its side and arrow power) is copied at launch, so the arrow stays valid for its
// whole flight even when the shooter dies and is destroyed before it lands.
#pragma once

#include "game/records/Enums.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class CombatUnit;

class Arrow : public ComponentT<Arrow> {
 public:
  Ref<CombatUnit> currentCombatUnit;  ///< the unit that shot the arrow; reads none once it is destroyed

  /// Sets the shooter and copies its side and arrow power for the hit.
  void SetShooter(CombatUnit& shooter);
  /// The shooter's side at launch.
  EPlayerType shooterSide() const { return mShooterSide; }
  /// The shooter's arrow power at launch.
  float shooterArrowPower() const { return mShooterArrowPower; }
  /// False until SetShooter: such an arrow hurts nobody.
  bool launched() const { return mLaunched; }

  void OnTriggerEnter(GameObject& other) override;

 private:
  EPlayerType mShooterSide = EPlayerType::Friend;
  float mShooterArrowPower = 0;
  bool mLaunched = false;
  bool mSpent = false;  ///< it has hit; it goes away at the frame's end
};

}  // namespace hf
