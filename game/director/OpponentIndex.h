// A spatial index over one unit list that answers the opponent searches exactly as the plain scan does
// (the same unit, the same distance, the earlier list entry on a tie), without scanning the whole list.
//
// Each list entry is kept in a uniform grid over the ground plane (x, z), in one of four groups by side
// and by whether it is a leader (Player or Leader role), so a search looks only at the opposing side and a
// leaders-only search only at leaders. Entries whose side is unusual, whose position is not finite or lies
// outside the grid sit in an overflow list that every search scans. Eligibility and distance are always
// read live from the units; the grid only decides which entries are looked at, so it must hold every unit
// in the cell of its current position:
//  - the grid is brought up to date with every unit's position, side and role at the first search of
//    each frame, and at every search made outside a frame step (set-up code, click handlers, tests);
//  - within a frame, a unit that moves itself tells the index (UnitMoved) and is re-filed at once;
//  - list changes arrive through the list's observer.
// Objects are destroyed only at the end of a frame (or outside frames, where every search refreshes), so
// a unit found alive at the refresh stays valid for the rest of the frame's searches.
// The nearest search walks square rings of cells outward and stops once every cell outside the walked
// square is provably farther (with a small margin for rounding) than the best candidate found.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/records/TargetOpponent.h"
#include "game/units/UnitList.h"
#include "platform/core/Math.h"

namespace hf {

class CombatUnit;
class Scene;
class Transform;

class OpponentIndex : public UnitList::Observer {
 public:
  /// Work counters, for benchmarks and tests.
  struct Stats {
    uint64_t syncs = 0;       ///< full refreshes of every entry
    uint64_t rebuilds = 0;    ///< grid extents recomputed
    uint64_t searches = 0;    ///< searches answered
    uint64_t examined = 0;    ///< entries looked at
    uint64_t cells = 0;       ///< grid cells looked at
  };

  /// `cellSize`: grid cell edge [world units].
  explicit OpponentIndex(float cellSize = 4);
  ~OpponentIndex() override;
  OpponentIndex(const OpponentIndex&) = delete;
  OpponentIndex& operator=(const OpponentIndex&) = delete;

  /// Starts observing `list` (and stops observing the previous one), filing its current entries.
  void Attach(UnitList& list);
  /// Stops observing.
  void Detach();

  /// Nearest candidate opponent of `current` (leaders and players only with `isLeader`); with `within`,
  /// only if it lies strictly nearer than that (the same answer as NearerThan of the unbounded search,
  /// found without walking the cells beyond `within`).
  std::optional<TargetOpponent> FindNearest(const CombatUnit& current, bool isLeader,
                                            float within = std::numeric_limits<float>::infinity());
  /// Every candidate strictly nearer than `dist`, in list order.
  std::vector<TargetOpponent> FindWithin(const CombatUnit& current, float dist);

  /// `unit` moved (or changed side or role) during the frame: re-file it now.
  void UnitMoved(const CombatUnit& unit);
  /// Forces a full refresh at the next search.
  void Invalidate() { mDirty = true; }

  const Stats& stats() const { return mStats; }
  void ResetStats() { mStats = {}; }
  float cellSize() const { return mCellSize; }

  void OnUnitAdded(const UnitList::Entry& entry) override;
  void OnUnitRemoved(const UnitList::Entry& entry) override;
  void OnUnitsCleared() override;

 private:
  static constexpr int32_t kNowhere = -1;  ///< not filed: the unit's object is gone
  static constexpr int32_t kOverflow = -2; ///< in the overflow list
  static constexpr int kGroups = 4;        ///< side (2) × leader or not (2)
  static constexpr uint32_t kNoItem = UINT32_MAX;
  static constexpr int32_t kBlockShift = 3;  ///< blocks of 8 × 8 cells

  struct Item {
    Ref<CombatUnit> unit;
    CombatUnit* raw = nullptr;          ///< valid while the item is filed (checked at every refresh)
    const Transform* transform = nullptr;
    uint64_t seq = 0;
    int32_t cell = kNowhere;  ///< cell index, kOverflow or kNowhere
    uint32_t slot = 0;        ///< position inside the cell's (or the overflow's) item list
    uint32_t nextOfObject = kNoItem;  ///< the next item of the same scene object slot
    uint8_t group = 0;
    bool used = false;
  };
  struct Box {
    int32_t x0 = 1, z0 = 1, x1 = 0, z1 = 0;  ///< occupied cells, inclusive; empty when x0 > x1
    bool empty() const { return x0 > x1; }
    void Add(int32_t x, int32_t z);
  };

  void EnsureCurrent(Scene& scene);
  void Sync();
  void RebuildGrid();
  void File(uint32_t id);
  void Unfile(uint32_t id);
  void PutInto(uint32_t id, int32_t cell, uint8_t group);
  uint32_t NewItem(const UnitList::Entry& entry);
  void FreeItem(uint32_t id);
  std::vector<uint32_t>& ListOf(int32_t cell, uint8_t group);
  void RecomputeBoxes();
  /// The block that holds cell (x, z), and the one that holds a cell index.
  size_t BlockAt(int32_t x, int32_t z) const {
    return size_t(z >> kBlockShift) * size_t(mBlocksX) + size_t(x >> kBlockShift);
  }
  size_t BlockOf(int32_t cell) const { return BlockAt(cell % mCellsX, cell / mCellsX); }
  /// False only if no cell within `dist` of `here` on the ground holds an item of `groupMask`'s groups.
  bool AnyNear(Vec3 here, float dist, uint8_t groupMask) const;

  std::vector<Item> mItems;
  std::vector<uint32_t> mFreeItems;
  std::unordered_map<uint64_t, uint32_t> mBySeq;                 ///< list entry -> item
  std::vector<uint32_t> mFirstOfObject;                          ///< scene object slot -> its first item
  std::vector<std::vector<uint32_t>> mCells[kGroups];            ///< per group, per cell: items
  std::vector<uint8_t> mCellGroups;                              ///< per cell: bit g set while group g has items
  /// The same per block of cells (see kBlockShift), with the count of items behind each bit: a search
  /// passes over a block of empty cells with one look into this small array instead of one per cell.
  std::vector<uint8_t> mBlockGroups;
  std::vector<uint32_t> mBlockItems;                             ///< per block and group: filed items
  int32_t mBlocksX = 0;
  std::vector<uint32_t> mOverflow;
  Box mBoxes[kGroups];

  UnitList* mList = nullptr;
  float mBaseCellSize;  ///< the asked cell size
  float mCellSize;      ///< the current one: larger when the units spread very far
  float mOriginX = 0, mOriginZ = 0;  ///< world position of cell (0, 0)'s corner
  int32_t mCellsX = 0, mCellsZ = 0;
  uint64_t mSyncedFrame = UINT64_MAX;
  size_t mLive = 0;
  bool mDirty = true;
  Stats mStats;
};

}  // namespace hf
