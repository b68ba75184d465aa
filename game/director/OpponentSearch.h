// The opponent searches as a plain scan of a unit list: the reference every faster search must match.
//
// A unit u of the list is a candidate for `current` unless, tested in this order: u is on the same side;
// u's energy is 0 or less; u is `current`; u is static and `current` is not an archer; or (nearest
// search for leaders only) u is neither a Player nor a Leader. Distances are straight lines in 3D.
#pragma once

#include <optional>
#include <vector>

#include "game/records/TargetOpponent.h"
#include "game/units/CombatUnit.h"
#include "game/units/UnitList.h"

namespace hf {

/// Which implementation the director's searches use.
enum class EOpponentSearch {
  Indexed,  ///< the spatial index (default)
  Linear,   ///< the plain scan
  Checked,  ///< both; a difference is logged and counted, the plain scan's answer is used
};

/// True if `u` is a candidate opponent of `current` (see above).
inline bool IsOpponentCandidate(const CombatUnit& current, const CombatUnit& u, bool leadersOnly) {
  if (u.playerType == current.playerType) return false;
  if (u.energy <= 0) return false;
  if (&u == &current) return false;
  if (u.isStatic && current.warriorType != EWarriorType::Archer && current.warriorType != EWarriorType::CrowdArcher)
    return false;
  if (leadersOnly && u.warriorType != EWarriorType::Player && u.warriorType != EWarriorType::Leader) return false;
  return true;
}

/// Nearest candidate by a scan of `list`: strictly nearer wins, so the earliest of equals wins.
std::optional<TargetOpponent> LinearFindNearest(const UnitList& list, const CombatUnit& current, bool isLeader);
/// `found` if it lies strictly nearer than `dist`, else none: the nearest search bounded by a distance.
inline std::optional<TargetOpponent> NearerThan(const std::optional<TargetOpponent>& found, float dist) {
  if (found && found->distance < dist) return found;
  return std::nullopt;
}
/// Every candidate strictly nearer than `dist`, in list order.
std::vector<TargetOpponent> LinearFindWithin(const UnitList& list, const CombatUnit& current, float dist);

/// True if two search answers name the same unit at the same distance.
bool SameAnswer(const std::optional<TargetOpponent>& a, const std::optional<TargetOpponent>& b);
bool SameAnswer(const std::vector<TargetOpponent>& a, const std::vector<TargetOpponent>& b);

}  // namespace hf
