// The squad formation grid: ten slots in two rows of five, 1.2 apart, in front of or behind the leader.
// Slot k lies in row k / 5 and column (k % 5) - 2 (from -2 on the left to 2 on the right).
#pragma once

#include "game/units/UnitConstants.h"
#include "platform/core/Math.h"

namespace hf {

/// Row of slot k: 0 or 1.
constexpr int FormationRow(int k) { return k / kFormationColumns; }
/// Column of slot k: -2 to 2.
constexpr int FormationColumn(int k) { return k % kFormationColumns - kFormationColumns / 2; }

/// Slot k's place in front of a leader at `position` with world axes `forward` and `right`.
inline Vec3 FormationFrontSlot(int k, Vec3 position, Vec3 forward, Vec3 right) {
  return position + forward * (kFormationSpacing * float(FormationRow(k) + 1)) +
         right * (kFormationSpacing * float(FormationColumn(k)));
}

/// Slot k's place behind a leader at `position` with world axes `forward` and `right`.
inline Vec3 FormationBackSlot(int k, Vec3 position, Vec3 forward, Vec3 right) {
  return position - forward * (kFormationSpacing * float(FormationRow(k) + 1)) +
         right * (kFormationSpacing * float(FormationColumn(k)));
}

}  // namespace hf
