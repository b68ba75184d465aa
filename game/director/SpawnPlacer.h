// Where the squads of one side of a war stand. Squad i takes spawn point i. A war that asks for more
// squads than the battlefield has points reuses the points in turn (squad i takes point i mod N), each
// reuse set back along the point's backward direction, in steps of kSpawnSetBack, to the first place
// that stands clear of every squad already placed on that side: no two squads stand in one place.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace hf {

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

class SpawnPlacer {
 public:
  explicit SpawnPlacer(std::vector<SpawnPose> points) : mPoints(std::move(points)) {}

  /// Marks a squad as standing at `pose` (one placed by other means, such as the player's army).
  void Occupy(const SpawnPose& pose) { mPlaced.push_back(pose); }
  /// The place of squad `index` (see above), which is then occupied. None without any spawn point.
  std::optional<SpawnPose> Place(size_t index);
  /// True if a squad at `pose` stands clear of every squad placed so far.
  bool IsClear(const SpawnPose& pose) const;

  size_t pointCount() const { return mPoints.size(); }
  const std::vector<SpawnPose>& placed() const { return mPlaced; }

 private:
  std::vector<SpawnPose> mPoints;
  std::vector<SpawnPose> mPlaced;
};

}  // namespace hf
