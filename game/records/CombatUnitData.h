// The saved snapshot of one village unit. Member order is the save file's member order.
#pragma once

#include <optional>
#include <string>

#include "game/records/Enums.h"
#include "game/records/FirstPosition.h"

namespace hf {

struct CombatUnitData {
  std::optional<std::string> uniqId;        ///< the unit's id
  std::optional<std::string> uniqLeaderId;  ///< its leader's id, absent without a leader
  float x = 0, y = 0, z = 0;                ///< world position
  float xw = 0, yw = 0, zw = 0, w = 0;      ///< world rotation (x, y, z, w)
  EWarriorType warriorType = EWarriorType::Player;
  EPlayerType playerType = EPlayerType::Friend;
  ERace race = ERace::Human;
  float energy = 0;                          ///< stored only
  float mana = 0;                            ///< stored only
  bool isStatic = false;
  bool showIndicator = false;
  std::optional<FirstPosition> firstPosition;  ///< absent when the unit had none
};

}  // namespace hf
