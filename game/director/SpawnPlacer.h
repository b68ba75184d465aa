// Where the squads of one side of a war stand. Squad i takes spawn point i. A war that asks for more
// squads than the battlefield has points reuses the points in turn (squad i takes point i mod N), each
// reuse set back along the point's backward direction, in steps of kSpawnSetBack, to the first place
// that stands clear of every squad already placed: no two squads stand in one place.
//
// With the battlefield's navigation mesh given, every set-back squad stands on the field: on mesh that
// the ground joins to its point without a gap, its leader on the ground and the corners of its
// formation on the mesh within a step of his height (the followers start at their leader's height).
// Once a point's line of set-backs runs off the field, its squads take the free place on the field
// nearest the point, from a grid of squad places over the mesh joined to the side's points: first
// behind the side's front line in its own half (nearer its own points than the opponents'), then
// elsewhere in its half, then anywhere. When no free place remains the squads stand on the places
// nearest their point in turn, sharing them: the crowd and the physics push them apart.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace hf {

class NavMesh;

/// Where a war squad's leader stands and faces.
struct SpawnPose {
  Vec3 position{0, 0, 0};
  Quat rotation = QuatIdentity();
};

/// Step by which a reused spawn point is set back [world units].
inline constexpr float kSpawnSetBack = 4.0f;
/// Two squads facing the same way are clear of each other this far apart along their facing...
inline constexpr float kSquadClearDepth = 3.4f;
/// ...or this far apart sideways [world units]. A squad is five followers wide (4.8) and two rows deep (2.4).
inline constexpr float kSquadClearWidth = 5.8f;
/// Sideways spacing of the grid of squad places on the field; its rows are kSpawnSetBack apart [world units].
inline constexpr float kSquadPlaceWidth = 6.0f;

class SpawnPlacer {
 public:
  /// `points` are the side's spawn points in order. `field` (may be null: squads are then set back
  /// without bound) is the battlefield's navigation mesh; `opponents` the other side's spawn points,
  /// which tell the side's own half of the field.
  explicit SpawnPlacer(std::vector<SpawnPose> points, const NavMesh* field = nullptr,
                       std::vector<SpawnPose> opponents = {});

  /// Marks a squad as standing at `pose` (one placed by other means, such as the player's army).
  void Occupy(const SpawnPose& pose);
  /// The place of squad `index` (see above), which is then occupied. None without any spawn point.
  std::optional<SpawnPose> Place(size_t index);
  /// True if a squad at `pose` stands clear of every squad placed so far.
  bool IsClear(const SpawnPose& pose) const;
  /// The ground height under the leader of a squad at `pose` if the squad stands on the field (see
  /// above); none if it does not or no field is known.
  std::optional<float> FieldHeight(const SpawnPose& pose) const;

  size_t pointCount() const { return mPoints.size(); }
  const std::vector<SpawnPose>& placed() const { return mPlaced; }
  /// Squads placed on a place already taken, because the field had no free place left.
  size_t sharedPlaces() const { return mShared; }

 private:
  struct FieldPlace {
    Vec3 position;
    uint8_t tier;  ///< 0 behind the side's front line in its own half, 1 elsewhere in its half, 2 beyond
  };
  struct BaseState {
    bool walkOff = false;          ///< the point's line of set-backs has left the field
    size_t lineSteps = 0;          ///< set-backs known to stand on ground joined to the point
    std::vector<uint32_t> order;   ///< field places, nearest the point first within each tier
    size_t sorted = 0;             ///< field places (the first of mPlaces) that `order` holds
    size_t next = 0;               ///< places before it are taken
    size_t ownPlaces = 0;          ///< places of tiers 0 and 1 in `order`
    size_t shared = 0;             ///< squads sent to a taken place so far
    bool ownAxes = false;          ///< faces otherwise than point 0, so the field's places are checked again
  };
  /// The grid of squad places over the field, explored outward from the side's points: i counts places
  /// to the right of point 0, j rows behind it. The side's own half is explored first, the rest when
  /// the own half is full.
  struct Grid {
    struct Visit {
      int64_t i, j;
      float y;  ///< ground height of the place it was reached from
    };
    bool started = false, complete = false;
    Vec3 origin{0, 0, 0}, forward{0, 0, 1}, right{1, 0, 0};
    int64_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    std::vector<uint8_t> seen;
    std::deque<Visit> queue;
    std::vector<Visit> beyond;  ///< places across the middle, reached from the own half
    float front = 0;            ///< how far forward of point 0 the side's foremost point stands
    Vec3 middle{0, 0, 0}, towardOwn{0, 0, 0};
  };

  /// True if the ground is mesh all the way from `from` to `to` (the ends are not looked at).
  bool Joined(Vec3 from, Vec3 to) const;
  std::optional<SpawnPose> Walk(size_t base);
  SpawnPose FromGrid(size_t base);
  void StartGrid();
  /// Explores the grid: the own half, or (`beyond`) all that is left.
  void Explore(bool beyond);
  Vec3 GridPlace(int64_t i, int64_t j, float y) const;
  /// Adds the places found since base's last call to its order.
  void Extend(size_t base);
  static uint64_t CellKey(int64_t x, int64_t z);

  std::vector<SpawnPose> mPoints;
  std::vector<SpawnPose> mOpponents;
  const NavMesh* mField = nullptr;
  std::vector<SpawnPose> mPlaced;
  /// Placed squads by square cells of the ground, for IsClear.
  std::unordered_map<uint64_t, std::vector<uint32_t>> mCells;
  Grid mGrid;
  std::vector<FieldPlace> mPlaces;  ///< the field's places found so far
  std::vector<BaseState> mBases;
  size_t mShared = 0;
};

}  // namespace hf
