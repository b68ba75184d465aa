// A village spawn marker: which unit to make there. No behaviour of its own.
#pragma once

#include <string>

#include "game/records/Enums.h"
#include "platform/core/Component.h"

namespace hf {

class CapsuleWarrior : public ComponentT<CapsuleWarrior> {
 public:
  EWarriorType warriorType = EWarriorType::CrowdSword;  ///< the role of the unit made here
  bool isStatic = false;                                ///< copied to the unit
  bool isNotTransform = false;  ///< the marker has no place of its own: its transform is never read
  std::string uniqId;           ///< copied to the unit; ties the unit to its marker
};

}  // namespace hf
