// Writes the save files: one [MS-NRBF] object graph per file, byte for byte as the earlier
// version of the game wrote them, so that its reader loads what we write. Records follow a
// first-in-first-out walk from the root; a class is described in full the first time its name
// occurs and by id afterwards; equal texts are written once and referenced after; the unit
// list's array is as long as the list's capacity, its empty tail written as runs of nulls.
#pragma once

#include <cstdint>
#include <vector>

#include "game/records/AdsData.h"
#include "game/records/GameData.h"

namespace hf {

/// The library every game class belongs to.
inline constexpr char kRecordsLibraryName[] = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Bytes of a game record file holding `gameData`.
std::vector<uint8_t> WriteSave(const GameData& gameData);
/// Bytes of an ad counter file holding `adsData`.
std::vector<uint8_t> WriteSave(const AdsData& adsData);

}  // namespace hf
