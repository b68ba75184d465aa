/*
 * Finds a unit's nearest opponent, or the opponents within a distance, without measuring every
 * unit. Units are filed in a uniform grid over x and z, in separate lists by side and by leader or
 * follower; those that do not fit the grid go to an overflow list that searches scan as well. The
 * index observes a UnitList for additions and removals, refiles everything at the first search of
 * a frame's step, and relies on UnitMoved for moves made later in that step. Coarse blocks of
 * cells and a bounding box per group let searches pass over empty ground. Equal distances are
 * settled by sequence number, so the filing order does not affect the answer.
 */
#include "game/director/OpponentIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/director/OpponentSearch.h"
#include "game/units/CombatUnit.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace hf {

namespace {

constexpr float kGridPadding = 24;          ///< room around the units when the grid is laid out [world units]
constexpr int32_t kMaxCellsPerAxis = 1024;  ///< beyond this the cells grow instead
constexpr int32_t kCoordLimit = 1 << 28;    ///< cell coordinates are clamped to this

/// Slack that keeps a search from stopping early because of rounding in distances and cell edges.
inline float Slack(float distance) { return distance * 1e-4f + 1e-3f; }

// Leaders-only searches skip the groups for which this is false, so a role that
// IsOpponentCandidate accepts as a leader has to be true here too, or such a unit would be missed.
bool IsLeaderRole(EWarriorType role) { return role == EWarriorType::Player || role == EWarriorType::Leader; }

// Turns a cell coordinate into an integer without an out-of-range cast. The comparisons are
// negated so that NaN fails the first one and gives the lower limit. The limit of 2^28 also leaves
// room for adding and subtracting ring numbers afterwards.
int32_t ClampCoord(double c) {
  if (!(c > -kCoordLimit)) return -kCoordLimit;
  if (!(c < kCoordLimit)) return kCoordLimit;
  return int32_t(std::floor(c));
}

bool Finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// The same value as the unit's transform().position(), without the calls for a unit at the root.
template <class ItemT>
inline Vec3 PositionOf(const ItemT& item) {
  const Transform& t = *item.transform;
  return t.parent() ? t.position() : t.localPosition;
}

/// Keeps the best candidate of a nearest search: the smallest distance, the smallest sequence on a tie.
struct Best {
  CombatUnit* unit = nullptr;
  float distance = std::numeric_limits<float>::max();
  uint64_t seq = UINT64_MAX;
  // A NaN or infinite distance fails the first test and is dropped. The tie rule matters because
  // cells are visited by nearness and their lists get reordered, so the order of offers says
  // nothing about sequence.
  void Offer(CombatUnit* u, float d, uint64_t s) {
    if (!(d < std::numeric_limits<float>::max())) return;  // the scan starts at the largest float
    if (!unit || d < distance || (d == distance && s < seq)) {
      unit = u;
      distance = d;
      seq = s;
    }
  }
};

}  // namespace

void OpponentIndex::Box::Add(int32_t x, int32_t z) {
  if (empty()) {
    x0 = x1 = x;
    z0 = z1 = z;
    return;
  }
  x0 = std::min(x0, x);
  x1 = std::max(x1, x);
  z0 = std::min(z0, z);
  z1 = std::max(z1, z);
}

// A NaN size fails the comparison and becomes 0.05 like any size that is too small, which keeps
// the later divisions by the cell size away from zero.
OpponentIndex::OpponentIndex(float cellSize)
    : mBaseCellSize(cellSize > 0.05f ? cellSize : 0.05f), mCellSize(mBaseCellSize) {}

OpponentIndex::~OpponentIndex() { Detach(); }

// Starts from the list's present entries and then follows it as its observer. The list is held by
// address and Detach calls into it, so it must outlive the attachment. Marking the index dirty
// makes the next search refile everything, whatever grid these entries were first filed in.
void OpponentIndex::Attach(UnitList& list) {
  Detach();
  mList = &list;
  list.SetObserver(this);
  OnUnitsCleared();
  for (const UnitList::Entry& e : list.entries()) NewItem(e);
  mDirty = true;
}

void OpponentIndex::Detach() {
  if (mList) mList->SetObserver(nullptr);
  mList = nullptr;
}

// Takes a freed slot if there is one, so ids stay small and the item table does not grow with
// every replacement. The item is entered under its sequence number, for removal, and at the head
// of a chain for its object's index, for UnitMoved, since several entries may share one object.
uint32_t OpponentIndex::NewItem(const UnitList::Entry& entry) {
  uint32_t id;
  if (!mFreeItems.empty()) {
    id = mFreeItems.back();
    mFreeItems.pop_back();
  } else {
    id = uint32_t(mItems.size());
    mItems.emplace_back();
  }
  Item& item = mItems[id];
  item = Item{};
  item.unit = entry.unit;
  item.raw = entry.unit.get();
  item.transform = item.raw ? &item.raw->transform() : nullptr;
  item.seq = entry.seq;
  item.used = true;
  mBySeq[entry.seq] = id;
  if (const ObjectId obj = entry.unit.objectId(); !obj.IsNone()) {
    if (obj.index >= mFirstOfObject.size()) mFirstOfObject.resize(size_t(obj.index) + 1, kNoItem);
    item.nextOfObject = mFirstOfObject[obj.index];
    mFirstOfObject[obj.index] = id;
  }
  ++mLive;
  File(id);
  return id;
}

// Undoes NewItem. Unfiling has to come before the item is reset, because it needs the item's cell,
// group and slot.
void OpponentIndex::FreeItem(uint32_t id) {
  Item& item = mItems[id];
  Unfile(id);
  mBySeq.erase(item.seq);
  if (const ObjectId obj = item.unit.objectId(); !obj.IsNone() && obj.index < mFirstOfObject.size()) {
    // Walking the address of each link, instead of the ids, lets the head of the chain and a
    // middle entry be unhooked by the same assignment.
    for (uint32_t* link = &mFirstOfObject[obj.index]; *link != kNoItem; link = &mItems[*link].nextOfObject) {
      if (*link == id) {
        *link = item.nextOfObject;
        break;
      }
    }
  }
  item = Item{};
  mFreeItems.push_back(id);
  --mLive;
}

void OpponentIndex::OnUnitAdded(const UnitList::Entry& entry) { NewItem(entry); }

void OpponentIndex::OnUnitRemoved(const UnitList::Entry& entry) {
  auto it = mBySeq.find(entry.seq);
  if (it != mBySeq.end()) FreeItem(it->second);
}

// Empties the contents but keeps the grid's origin and dimensions, so units added next can be
// filed at once in the old layout. The per-cell lists are cleared one by one because their number
// still has to match the grid.
void OpponentIndex::OnUnitsCleared() {
  mItems.clear();
  mFreeItems.clear();
  mBySeq.clear();
  mFirstOfObject.clear();
  for (auto& cells : mCells)
    for (auto& c : cells) c.clear();
  std::fill(mCellGroups.begin(), mCellGroups.end(), uint8_t(0));
  std::fill(mBlockGroups.begin(), mBlockGroups.end(), uint8_t(0));
  std::fill(mBlockItems.begin(), mBlockItems.end(), 0u);
  mOverflow.clear();
  for (Box& b : mBoxes) b = Box{};
  mLive = 0;
}

std::vector<uint32_t>& OpponentIndex::ListOf(int32_t cell, uint8_t group) {
  return cell == kOverflow ? mOverflow : mCells[group][size_t(cell)];
}

// Removes an item from its list in constant time by moving the last entry into its slot. With a
// list of 7, 3, 9, taking out 7 leaves 9, 3, and item 9 now records slot 0. The group's bit goes
// from the cell when its list is empty and from the block when its count reaches 0; the bounding
// box is left as it is, which costs search time but loses nobody.
void OpponentIndex::Unfile(uint32_t id) {
  Item& item = mItems[id];
  if (item.cell == kNowhere) return;
  std::vector<uint32_t>& list = ListOf(item.cell, item.group);
  const uint32_t last = list.back();
  list[item.slot] = last;
  mItems[last].slot = item.slot;
  list.pop_back();
  if (item.cell >= 0) {
    const uint8_t keep = uint8_t(~(1u << item.group));
    if (list.empty()) mCellGroups[size_t(item.cell)] &= keep;
    const size_t block = BlockOf(item.cell);
    if (--mBlockItems[block * kGroups + item.group] == 0) mBlockGroups[block] &= keep;
  }
  item.cell = kNowhere;
}

// Moves an item to a cell, to the overflow list or to nowhere, and keeps the list, the bits and
// the block count in step. An item already in place returns at once, which keeps refiling cheap
// for units that stayed in their cell. The group is ignored for overflow because that list is
// shared by all groups.
void OpponentIndex::PutInto(uint32_t id, int32_t cell, uint8_t group) {
  Item& item = mItems[id];
  if (item.cell == cell && (cell == kOverflow || item.group == group)) return;
  Unfile(id);
  item.cell = cell;
  item.group = group;
  if (cell == kNowhere) return;
  std::vector<uint32_t>& list = ListOf(cell, group);
  item.slot = uint32_t(list.size());
  list.push_back(id);
  if (cell >= 0) {
    // Cells are numbered row by row along x: with 10 cells per row, cell 25 is x = 5, z = 2. Boxes
    // only grow here; RecomputeBoxes tightens them.
    mBoxes[group].Add(cell % mCellsX, cell / mCellsX);
    mCellGroups[size_t(cell)] |= uint8_t(1u << group);
    const size_t block = BlockOf(cell);
    ++mBlockItems[block * kGroups + group];
    mBlockGroups[block] |= uint8_t(1u << group);
  }
}

// Decides where an item belongs from the unit's current side, role and position. A live unit with
// an unknown side, a position that is not finite or a place outside the grid goes to overflow,
// where searches still consider it.
void OpponentIndex::File(uint32_t id) {
  Item& item = mItems[id];
  const CombatUnit* u = item.unit.get();
  if (!u) {
    PutInto(id, kNowhere, 0);  // a destroyed unit never comes back
    return;
  }
  const int side = int(u->playerType);
  const Vec3 p = u->transform().position();
  if ((side != 0 && side != 1) || !Finite(p) || mCellsX == 0) {
    PutInto(id, kOverflow, 0);
    return;
  }
  const double fx = (double(p.x) - mOriginX) / mCellSize;
  const double fz = (double(p.z) - mOriginZ) / mCellSize;
  // The range is tested on the doubles, before the casts below, so a far-off position never
  // reaches an integer conversion.
  if (!(fx >= 0 && fx < mCellsX && fz >= 0 && fz < mCellsZ)) {
    PutInto(id, kOverflow, 0);
    return;
  }
  const int32_t cx = std::min(int32_t(fx), mCellsX - 1), cz = std::min(int32_t(fz), mCellsZ - 1);
  // Groups are numbered side * 2, plus 1 for leaders: side 1's followers are group 2 and its
  // leaders group 3. The searches recover the side as g / 2 and the role as g % 2.
  PutInto(id, cz * mCellsX + cx, uint8_t(side * 2 + (IsLeaderRole(u->warriorType) ? 1 : 0)));
}

// Lays out a new grid around the live units with finite positions and files every item again. If
// there are none, the bounds stay at 0 and the grid covers just the padding around the origin.
void OpponentIndex::RebuildGrid() {
  ++mStats.rebuilds;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  bool any = false;
  for (const Item& item : mItems) {
    if (!item.used) continue;
    const CombatUnit* u = item.unit.get();
    if (!u) continue;
    const Vec3 p = u->transform().position();
    if (!Finite(p)) continue;
    if (!any) {
      minX = maxX = p.x;
      minZ = maxZ = p.z;
      any = true;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  // Items must forget their old places before the lists go. Otherwise PutInto could take an
  // unchanged cell number for already filed, or Unfile would reach into a list that no longer
  // holds the item.
  for (const uint32_t id : mOverflow) mItems[id].cell = kNowhere;
  mOverflow.clear();
  for (auto& cells : mCells) cells.clear();
  mCellGroups.clear();
  mBlockGroups.clear();
  mBlockItems.clear();
  for (Box& b : mBoxes) b = Box{};
  for (Item& item : mItems)
    if (item.cell >= 0) item.cell = kNowhere;

  mOriginX = minX - kGridPadding;
  mOriginZ = minZ - kGridPadding;
  const double spanX = double(maxX) - minX + 2.0 * kGridPadding;
  const double spanZ = double(maxZ) - minZ + 2.0 * kGridPadding;
  // Cells grow when the span would need more than the allowed number per axis. Units spread over
  // 2000 give a span of 2048 with padding, and 2048 / 1024 = 2, so a base size of 1 becomes 2.
  const double cell = std::max<double>(mBaseCellSize, std::max(spanX, spanZ) / kMaxCellsPerAxis);
  mCellSize = float(cell);
  mCellsX = int32_t(std::min<double>(kMaxCellsPerAxis, std::ceil(spanX / cell)));
  mCellsZ = int32_t(std::min<double>(kMaxCellsPerAxis, std::ceil(spanZ / cell)));
  for (auto& cells : mCells) cells.resize(size_t(mCellsX) * size_t(mCellsZ));
  mCellGroups.assign(size_t(mCellsX) * size_t(mCellsZ), uint8_t(0));
  // Rounded up so that a partly filled last block still exists: if the shift were 3, 17 cells
  // would need (17 + 7) >> 3 = 3 blocks.
  mBlocksX = (mCellsX + (1 << kBlockShift) - 1) >> kBlockShift;
  const int32_t blocksZ = (mCellsZ + (1 << kBlockShift) - 1) >> kBlockShift;
  mBlockGroups.assign(size_t(mBlocksX) * size_t(blocksZ), uint8_t(0));
  mBlockItems.assign(mBlockGroups.size() * kGroups, 0u);
  for (uint32_t id = 0; id < mItems.size(); ++id)
    if (mItems[id].used) File(id);
}

// A quick test on whole blocks that errs towards true: a marked block may hold its units outside
// the reach, but false means that no cell within reach holds the wanted groups. Overflow units are
// not covered, so the caller has to scan them separately.
bool OpponentIndex::AnyNear(Vec3 here, float dist, uint8_t groupMask) const {
  // The cells a unit nearer than `dist` can be filed in, widened by the same slack the walk allows.
  const double reach = double(dist) + Slack(dist);
  const int32_t x0 = std::max(0, ClampCoord((double(here.x) - reach - mOriginX) / mCellSize));
  const int32_t x1 = std::min(mCellsX - 1, ClampCoord((double(here.x) + reach - mOriginX) / mCellSize));
  const int32_t z0 = std::max(0, ClampCoord((double(here.z) - reach - mOriginZ) / mCellSize));
  const int32_t z1 = std::min(mCellsZ - 1, ClampCoord((double(here.z) + reach - mOriginZ) / mCellSize));
  for (int32_t bz = z0 >> kBlockShift; bz <= z1 >> kBlockShift && x0 <= x1; ++bz)
    for (int32_t bx = x0 >> kBlockShift; bx <= x1 >> kBlockShift; ++bx)
      if (mBlockGroups[size_t(bz) * size_t(mBlocksX) + size_t(bx)] & groupMask) return true;
  return false;
}

// Shrinks the boxes to the cells in use now, since moves and removals leave them too large.
void OpponentIndex::RecomputeBoxes() {
  for (Box& b : mBoxes) b = Box{};
  for (const Item& item : mItems)
    if (item.used && item.cell >= 0) mBoxes[item.group].Add(item.cell % mCellsX, item.cell / mCellsX);
}

// Refiles every item from its unit's current state, then either tightens the boxes or lays out a
// new grid.
void OpponentIndex::Sync() {
  ++mStats.syncs;
  // Each unit's side, role and position lie in its own corner of memory: they are fetched a few entries
  // ahead, so that the waits overlap (only hints: a unit gone since it was filed is not read through them).
  constexpr uint32_t kAhead = 8;
  const uint32_t count = uint32_t(mItems.size());
  for (uint32_t id = 0; id < count; ++id) {
    if (id + kAhead < count) {
      const Item& next = mItems[id + kAhead];
      if (next.used && next.raw) {
        __builtin_prefetch(next.raw);
        __builtin_prefetch(reinterpret_cast<const char*>(next.raw) + 64);
        __builtin_prefetch(next.transform);
      }
    }
    if (mItems[id].used) File(id);
  }
  // A few strays are cheaper to scan than a new grid is to build. With 320 live units the limit is
  // 16 + 10 = 26, so the 27th overflow entry causes a rebuild. The rebuild fills the boxes itself,
  // hence the early return.
  const size_t overflowLimit = 16 + mLive / 32;
  if (mCellsX == 0 || mOverflow.size() > overflowLimit) {
    RebuildGrid();
    return;
  }
  RecomputeBoxes();
}

// Inside a step the filing is refreshed once per frame; outside a step each search refreshes it,
// as nothing there marks when units changed. The value UINT64_MAX records such an outside refresh,
// so that UnitMoved skips its work and the next step starts with a full refresh.
void OpponentIndex::EnsureCurrent(Scene& scene) {
  if (mDirty || !scene.inStep() || scene.frameCount() != mSyncedFrame) {
    Sync();
    mSyncedFrame = scene.inStep() ? scene.frameCount() : UINT64_MAX;
    mDirty = false;
  }
}

// Must be called when a unit moves after this frame's refresh, or searches would look for it in
// its old cell. Chains are keyed by object index alone, so the full id is compared before
// refiling.
void OpponentIndex::UnitMoved(const CombatUnit& unit) {
  if (mDirty || mSyncedFrame == UINT64_MAX) return;  // the next search refreshes everything anyway
  const ObjectId obj = unit.gameObject().id();
  if (obj.index >= mFirstOfObject.size()) return;
  for (uint32_t id = mFirstOfObject[obj.index]; id != kNoItem; id = mItems[id].nextOfObject)
    if (mItems[id].unit.objectId() == obj) File(id);
}

// Returns the nearest candidate strictly closer than `within`, or nothing; an infinite `within`
// means no limit. It scans the overflow list, then walks square rings of cells outward from the
// searcher's own cell until no unvisited cell can hold anyone better. The groups only narrow the
// walk: IsOpponentCandidate has the last word on each unit.
std::optional<TargetOpponent> OpponentIndex::FindNearest(const CombatUnit& current, bool isLeader, float within) {
  EnsureCurrent(current.scene());
  ++mStats.searches;
  if (!(within > 0)) return std::nullopt;  // no distance is below 0 or NaN
  // What a cell or ring must beat to be looked at: the best so far, and never more than `within`.
  auto cap = [&](const Best& b) { return b.unit ? std::min(b.distance, within) : within; };
  const Vec3 here = current.transform().position();
  Best best;
  auto offer = [&](uint32_t id) {
    const Item& item = mItems[id];
    CombatUnit* u = item.raw;  // filed, so alive (see above)
    ++mStats.examined;
    if (!IsOpponentCandidate(current, *u, isLeader)) return;
    best.Offer(u, Distance(here, PositionOf(item)), item.seq);
  };

  // Without a finite position there is no cell to start from, so every filed item is offered.
  if (!Finite(here)) {
    for (uint32_t id = 0; id < mItems.size(); ++id)
      if (mItems[id].used && mItems[id].cell != kNowhere) offer(id);
  } else {
    // These units have no cell and would be missed by the walk. Going first, a near one also
    // lowers the cap before any ring is visited.
    for (const uint32_t id : mOverflow) offer(id);

    // Groups that can hold a candidate: the other side's, and only leaders for a leaders-only search.
    uint8_t groupMask = 0;
    int groupCount = 0;
    Box area;
    for (uint8_t g = 0; g < kGroups; ++g) {
      if (int(current.playerType) == g / 2) continue;
      if (isLeader && g % 2 == 0) continue;
      if (mBoxes[g].empty()) continue;
      groupMask |= uint8_t(1u << g);
      ++groupCount;
      // Two opposite corners are enough to stretch the area over the whole box.
      area.Add(mBoxes[g].x0, mBoxes[g].z0);
      area.Add(mBoxes[g].x1, mBoxes[g].z1);
    }
    if (groupCount > 0 && within < std::numeric_limits<float>::infinity() && !AnyNear(here, within, groupMask))
      groupCount = 0;  // no cell within reach holds one of the groups: the walk would find nobody near enough
    if (groupCount > 0) {
      // The searcher's cell may lie outside the grid and is not pulled inside, because the ring
      // distances are counted from it.
      const int32_t cx = ClampCoord((double(here.x) - mOriginX) / mCellSize);
      const int32_t cz = ClampCoord((double(here.z) - mOriginZ) / mCellSize);
      const int64_t maxRing = std::max({int64_t(cx) - area.x0, int64_t(area.x1) - cx, int64_t(cz) - area.z0,
                                        int64_t(area.z1) - cz, int64_t(0)});
      auto visit = [&](int32_t x, int32_t z) {
        // The checks run from cheap to dear: the block's bits, the cell's bits, the distance to
        // the cell, then its units. The callers keep x and z within the occupied area, so the
        // indices stay inside the grid.
        if (!(mBlockGroups[BlockAt(x, z)] & groupMask)) return;
        const size_t cell = size_t(z) * size_t(mCellsX) + size_t(x);
        const uint8_t present = mCellGroups[cell] & groupMask;
        if (!present) return;
        if (const float limit = cap(best); limit < std::numeric_limits<float>::infinity()) {
          // A cell that lies wholly farther away on the ground than the best so far (or than `within`)
          // holds nobody better.
          const double x0 = double(mOriginX) + double(x) * mCellSize, z0 = double(mOriginZ) + double(z) * mCellSize;
          // The gap to the cell along each axis, 0 when the searcher is level with it: a cell from
          // 8 to 12 seen from 5 gives 3. Height is left out, which can only make the bound
          // smaller.
          const double dx = std::max({x0 - double(here.x), double(here.x) - (x0 + mCellSize), 0.0});
          const double dz = std::max({z0 - double(here.z), double(here.z) - (z0 + mCellSize), 0.0});
          const double reach = double(limit) + Slack(limit);
          if (dx * dx + dz * dz > reach * reach) return;
        }
        ++mStats.cells;
        for (uint8_t g = 0; g < kGroups; ++g)
          if (present & (1u << g))
            for (const uint32_t id : mCells[g][cell]) offer(id);
      };
      // A ring's side is walked from its middle outward, the nearest cells first, so that the best
      // candidate is found early and the farther cells of the side are passed over.
      auto visitRow = [&](int64_t z, int64_t xa, int64_t xb) {
        if (z < area.z0 || z > area.z1) return;
        const int64_t lo = std::max<int64_t>(xa, area.x0), hi = std::min<int64_t>(xb, area.x1);
        if (lo > hi) return;
        // With cx = 10 and a range of 8 to 12 the order is 10, 11, 9, 12, 8. A searcher beyond the
        // range starts from its nearer end.
        const int64_t mid = std::clamp<int64_t>(cx, lo, hi);
        for (int64_t d = 0; mid - d >= lo || mid + d <= hi; ++d) {
          if (mid + d <= hi) visit(int32_t(mid + d), int32_t(z));
          if (d > 0 && mid - d >= lo) visit(int32_t(mid - d), int32_t(z));
        }
      };
      auto visitColumn = [&](int64_t x, int64_t za, int64_t zb) {
        if (x < area.x0 || x > area.x1) return;
        const int64_t lo = std::max<int64_t>(za, area.z0), hi = std::min<int64_t>(zb, area.z1);
        if (lo > hi) return;
        const int64_t mid = std::clamp<int64_t>(cz, lo, hi);
        for (int64_t d = 0; mid - d >= lo || mid + d <= hi; ++d) {
          if (mid + d <= hi) visit(int32_t(x), int32_t(mid + d));
          if (d > 0 && mid - d >= lo) visit(int32_t(x), int32_t(mid - d));
        }
      };
      // Rings that miss the occupied area entirely are skipped.
      const int64_t firstRing = std::max({int64_t(area.x0) - cx, int64_t(cx) - area.x1, int64_t(area.z0) - cz,
                                          int64_t(cz) - area.z1, int64_t(0)});
      // With the searcher in cell 5, 5 and an area of x 8 to 12 and z 4 to 6, the walk runs from
      // ring 3 to ring 7.
      for (int64_t k = firstRing; k <= maxRing; ++k) {
        if (k == 0) {
          visitRow(cz, cx, cx);
        } else {
          // The rows take the corners and the columns stop one cell short of them, so no cell is
          // visited twice: ring 2 has 5 + 5 + 3 + 3 = 16 cells.
          visitRow(int64_t(cz) + k, int64_t(cx) - k, int64_t(cx) + k);
          visitRow(int64_t(cz) - k, int64_t(cx) - k, int64_t(cx) + k);
          visitColumn(int64_t(cx) - k, int64_t(cz) - k + 1, int64_t(cz) + k - 1);
          visitColumn(int64_t(cx) + k, int64_t(cz) - k + 1, int64_t(cz) + k - 1);
        }
        if (const float limit = cap(best); limit < std::numeric_limits<float>::infinity()) {
          // Every cell not yet visited lies outside this square, at least this far away on the ground.
          const double left = double(here.x) - (double(mOriginX) + double(cx - k) * mCellSize);
          const double right = double(mOriginX) + double(cx + k + 1) * mCellSize - double(here.x);
          const double down = double(here.z) - (double(mOriginZ) + double(cz - k) * mCellSize);
          const double up = double(mOriginZ) + double(cz + k + 1) * mCellSize - double(here.z);
          const double bound = std::min({left, right, down, up});
          // With cells of 4 and the searcher in the middle of one, ring 1 ends 2 + 4 = 6 away, so
          // a best distance of 5 stops the walk here. The test is strict and has slack, so that a
          // unit at an equal distance with a lower sequence is still reached.
          if (bound > double(limit) + Slack(limit)) break;
        }
      }
    }
  }
  // The cap only skips cells; a unit from overflow or from a cell partly within reach can still be
  // too far, so the limit is applied to the result.
  if (!best.unit || !(best.distance < within)) return std::nullopt;
  return TargetOpponent{best.distance, best.unit};
}

// Returns every candidate strictly closer than `dist`, in sequence order. Overflow units are
// tested first, then the cells under the square of that reach.
std::vector<TargetOpponent> OpponentIndex::FindWithin(const CombatUnit& current, float dist) {
  EnsureCurrent(current.scene());
  ++mStats.searches;
  std::vector<TargetOpponent> out;
  if (!(dist > 0)) return out;  // no distance is below 0 or NaN
  const Vec3 here = current.transform().position();
  struct Found {
    uint64_t seq;
    TargetOpponent hit;
  };
  std::vector<Found> found;
  auto offer = [&](uint32_t id) {
    const Item& item = mItems[id];
    CombatUnit* u = item.raw;  // filed, so alive (see above)
    ++mStats.examined;
    if (!IsOpponentCandidate(current, *u, false)) return;
    const float d = Distance(here, PositionOf(item));
    if (d < dist) found.push_back({item.seq, {d, u}});
  };

  const double reach = double(dist) + Slack(dist);
  // A reach of more than 1024 cells could cover the whole grid, so going through the items
  // directly replaces the walk over cells.
  const bool everything = !Finite(here) || !std::isfinite(reach) || reach / mCellSize > kMaxCellsPerAxis;
  if (everything) {
    for (uint32_t id = 0; id < mItems.size(); ++id)
      if (mItems[id].used && mItems[id].cell != kNowhere) offer(id);
  } else {
    for (const uint32_t id : mOverflow) offer(id);
    for (uint8_t g = 0; g < kGroups; ++g) {
      if (int(current.playerType) == g / 2 || mBoxes[g].empty()) continue;
      const Box& box = mBoxes[g];
      // The square is cut down to the group's own box. Where the two do not meet, the lower bound
      // exceeds the upper and the loops do nothing.
      const int32_t x0 = std::max(box.x0, ClampCoord((double(here.x) - reach - mOriginX) / mCellSize));
      const int32_t x1 = std::min(box.x1, ClampCoord((double(here.x) + reach - mOriginX) / mCellSize));
      const int32_t z0 = std::max(box.z0, ClampCoord((double(here.z) - reach - mOriginZ) / mCellSize));
      const int32_t z1 = std::min(box.z1, ClampCoord((double(here.z) + reach - mOriginZ) / mCellSize));
      for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
          const size_t cell = size_t(z) * size_t(mCellsX) + size_t(x);
          if (mCellGroups[cell] & (1u << g))
            for (const uint32_t id : mCells[g][cell]) offer(id);
        }
      }
    }
  }
  // The order inside cells changes with every move and removal, so sorting by sequence is what
  // makes the result independent of the grid.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.seq < b.seq; });
  out.reserve(found.size());
  for (const Found& f : found) out.push_back(f.hit);
  return out;
}

}  // namespace hf
