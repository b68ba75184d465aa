// The player's progress, saved in the game record file. Member order is the file's member order.
#pragma once

#include <cstdint>

#include "game/records/CombatUnitData.h"
#include "game/records/RecordList.h"

namespace hf {

struct GameData {
  int32_t gold = 300;            ///< may go negative through penalties
  int32_t warLevel = 1;          ///< level of the next war
  bool isCall = false;           ///< village followers follow the leader
  float gameTimerCrowd = 0;      ///< [s] since the roaming groups were re-spawned
  float unitsTimerCrowd = 0;     ///< [s] since the village units were saved
  float goldTimerCrowd = 0;      ///< [s] since the last gold income
  bool isHelmet2 = false;        ///< the second helmet was won
  RecordList<CombatUnitData> combatUnitDatas;  ///< snapshot of the living village units
};

}  // namespace hf
