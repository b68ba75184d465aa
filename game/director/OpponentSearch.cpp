/*
 * Answers the nearest and within-range searches by visiting every list entry and reading side,
 * energy and position live, so nothing is kept between calls. The SameAnswer overloads compare two
 * such answers exactly, with no tolerance on distance.
 */
#include "game/director/OpponentSearch.h"

#include <limits>

namespace hf {

std::optional<TargetOpponent> LinearFindNearest(const UnitList& list, const CombatUnit& current, bool isLeader) {
  const Vec3 here = current.transform().position();
  CombatUnit* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const UnitList::Entry& e : list.entries()) {
    CombatUnit* u = e.unit.get();
    // An entry whose unit is gone yields null and must be skipped before the candidate test
    // dereferences it.
    if (!u || !IsOpponentCandidate(current, *u, isLeader)) continue;
    const float d = Distance(here, u->transform().position());
    // With distances 5, 3, 3 the second entry wins, since the later 3 is not strictly less.
    if (d < bestDistance) {
      bestDistance = d;
      best = u;
    }
  }
  if (!best) return std::nullopt;
  return TargetOpponent{bestDistance, best};
}

std::vector<TargetOpponent> LinearFindWithin(const UnitList& list, const CombatUnit& current, float dist) {
  const Vec3 here = current.transform().position();
  std::vector<TargetOpponent> out;
  for (const UnitList::Entry& e : list.entries()) {
    CombatUnit* u = e.unit.get();
    if (!u || !IsOpponentCandidate(current, *u, false)) continue;
    const float d = Distance(here, u->transform().position());
    if (d < dist) out.push_back({d, u});
  }
  return out;
}

bool SameAnswer(const std::optional<TargetOpponent>& a, const std::optional<TargetOpponent>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->combatUnit == b->combatUnit && a->distance == b->distance;
}

// Order counts: the same units in a different order compare as unequal.
bool SameAnswer(const std::vector<TargetOpponent>& a, const std::vector<TargetOpponent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].combatUnit != b[i].combatUnit || a[i].distance != b[i].distance) return false;
  return true;
}

}  // namespace hf
