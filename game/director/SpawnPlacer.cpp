#include "game/director/SpawnPlacer.h"

#include <cmath>

namespace hf {

bool SpawnPlacer::IsClear(const SpawnPose& pose) const {
  const Vec3 forward = Rotate(pose.rotation, kForward);
  const Vec3 right = Rotate(pose.rotation, kRight);
  for (const SpawnPose& other : mPlaced) {
    const Vec3 d = other.position - pose.position;
    if (std::abs(glm::dot(d, forward)) < kSquadClearDepth && std::abs(glm::dot(d, right)) < kSquadClearWidth)
      return false;
  }
  return true;
}

std::optional<SpawnPose> SpawnPlacer::Place(size_t index) {
  if (mPoints.empty()) return std::nullopt;
  const SpawnPose& base = mPoints[index % mPoints.size()];
  SpawnPose pose = base;
  if (index >= mPoints.size()) {
    const Vec3 back = -Rotate(base.rotation, kForward);
    // Enough steps to pass behind every squad placed so far, so the search always ends.
    const size_t maxSteps = mPlaced.size() + 2;
    for (size_t step = 1; step <= maxSteps; ++step) {
      pose.position = base.position + back * (kSpawnSetBack * float(step));
      if (IsClear(pose)) break;
    }
  }
  mPlaced.push_back(pose);
  return pose;
}

}  // namespace hf
