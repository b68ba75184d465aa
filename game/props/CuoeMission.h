// A mission trigger of the village: the king's steps open the war panel, the recruiting banner opens
// the buy panel, whenever the player's village leader walks in. Other units open nothing; whether the
// panel really opens is the director's call.
#pragma once

#include "game/records/Enums.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class UnitDirector;

class CuoeMission : public ComponentT<CuoeMission> {
 public:
  EWarriorType warriorType = EWarriorType::Player;  ///< CrowdKing or CrowdCommander; anything else does nothing
  Ref<UnitDirector> canvasUI;                       ///< whose panels open

  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace hf
