/*
 * Keeps units in the order they were added through weak references, so an entry outlives its unit
 * and reads null until it is removed, and reports each change to the observer if one is set.
 */
#include "game/units/UnitList.h"

#include "game/units/CombatUnit.h"

namespace hf {

void UnitList::push_back(CombatUnit& unit) {
  mEntries.push_back({Ref<CombatUnit>(unit), mNextSeq++});
  if (mObserver) mObserver->OnUnitAdded(mEntries.back());
}

bool UnitList::RemoveFirst(const CombatUnit& unit) {
  for (size_t i = 0; i < mEntries.size(); ++i) {
    if (mEntries[i].unit.get() != &unit) continue;
    // Copied before the erase, because the observer is told afterwards and still needs the entry's
    // sequence number.
    const Entry removed = mEntries[i];
    mEntries.erase(mEntries.begin() + long(i));
    if (mObserver) mObserver->OnUnitRemoved(removed);
    return true;
  }
  return false;
}

// The sequence counter isn't reset, so numbers handed out before a clear are not used again.
void UnitList::clear() {
  mEntries.clear();
  if (mObserver) mObserver->OnUnitsCleared();
}

CombatUnit* UnitList::operator[](size_t i) const { return mEntries[i].unit.get(); }

bool UnitList::Contains(const CombatUnit& unit) const {
  for (const Entry& e : mEntries)
    if (e.unit.get() == &unit) return true;
  return false;
}

std::vector<CombatUnit*> UnitList::Alive() const {
  std::vector<CombatUnit*> out;
  out.reserve(mEntries.size());
  for (const Entry& e : mEntries)
    if (CombatUnit* u = e.unit.get()) out.push_back(u);
  return out;
}

}  // namespace hf
