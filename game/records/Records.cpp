// The records are header-only data; this unit checks that their headers stand alone.
#include "game/records/AdsData.h"
#include "game/records/CreateCombatUnitData.h"
#include "game/records/GameData.h"
#include "game/records/TargetOpponent.h"
