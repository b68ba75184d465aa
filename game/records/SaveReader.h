// Reads the save files: one [MS-NRBF] object graph per file, mapped onto the game's records by
// member name. Tolerant of what other writers of the format produce (records in any order,
// forward references, members the records do not have, a longer list array, bytes after the
// end record); members the file lacks stay zero, false or absent, a missing list or map is
// empty. Any other fault is an error that says what is wrong and at which byte.
#pragma once

#include <cstdint>
#include <span>

#include "game/records/AdsData.h"
#include "game/records/GameData.h"
#include "platform/core/Result.h"

namespace hf {

/// The root record of either save file.
struct SaveRecord {
  enum class EKind { GameData, AdsData };
  EKind kind = EKind::GameData;
  GameData gameData;  ///< the record when kind is GameData
  AdsData adsData;    ///< the record when kind is AdsData
};

/// Reads a game record file ("GameData" root).
Result<GameData> ReadGameData(std::span<const uint8_t> bytes);
/// Reads an ad counter file ("AdsData" root).
Result<AdsData> ReadAdsData(std::span<const uint8_t> bytes);
/// Reads either file kind, told apart by the root's class name.
Result<SaveRecord> ReadSave(std::span<const uint8_t> bytes);

}  // namespace hf
