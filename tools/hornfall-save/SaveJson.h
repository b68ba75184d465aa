// The save records as JSON for hornfall-save: every member in the records' order, plus the
// list's capacity and change count and the map's table size and change count, so that a dump
// builds back into the same bytes. Enumerations are written by name (by number when the number
// has no name); floats that are not finite as "NaN", "Infinity" or "-Infinity".
#pragma once

#include <nlohmann/json.hpp>

#include "game/records/SaveReader.h"
#include "platform/core/Result.h"

namespace hf {

nlohmann::ordered_json SaveToJson(const SaveRecord& record);

/// The record a JSON document describes. Members it leaves out take the new-game defaults;
/// an unknown member or a value of the wrong kind is an error naming its place ("combatUnitDatas.entries[2].race").
Result<SaveRecord> SaveFromJson(const nlohmann::ordered_json& json);

}  // namespace hf
