// An ordered list of units: the director's war and village lists. Entries keep the order in which they
// were added; each carries a sequence number that grows with every append, so list order is sequence
// order (an index over the list breaks ties by it). An observer (the opponent search index) hears of
// every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Ref.h"

namespace hf {

class CombatUnit;

class UnitList {
 public:
  struct Entry {
    Ref<CombatUnit> unit;  ///< reads none once the unit's object is destroyed
    uint64_t seq = 0;      ///< grows with every append; unique within this list
  };

  /// Told of every change, after it happened.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnUnitAdded(const Entry& entry) = 0;
    virtual void OnUnitRemoved(const Entry& entry) = 0;
    virtual void OnUnitsCleared() = 0;
  };

  UnitList() = default;
  /// Copies the entries; the copy has no observer.
  UnitList(const UnitList& other) : mEntries(other.mEntries), mNextSeq(other.mNextSeq) {}
  UnitList& operator=(const UnitList&) = delete;

  /// Appends `unit` at the end.
  void push_back(CombatUnit& unit);
  /// Removes the first entry that refers to `unit`; false when there is none.
  bool RemoveFirst(const CombatUnit& unit);
  /// Removes every entry.
  void clear();

  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  /// The unit of entry `i`, or null when its object was destroyed.
  CombatUnit* operator[](size_t i) const;
  /// True if some entry refers to `unit`.
  bool Contains(const CombatUnit& unit) const;
  /// Live units in list order (destroyed ones left out).
  std::vector<CombatUnit*> Alive() const;
  const std::vector<Entry>& entries() const { return mEntries; }

  void SetObserver(Observer* observer) { mObserver = observer; }

 private:
  std::vector<Entry> mEntries;
  uint64_t mNextSeq = 1;
  Observer* mObserver = nullptr;
};

}  // namespace hf
