// The first collider a ray meets.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

struct RaycastHit {
  Vec3 point{0, 0, 0};   ///< world position of the hit
  Vec3 normal{0, 1, 0};  ///< unit surface normal at the hit, facing the ray's start
  float distance = 0;    ///< from the ray's start [world units]
  ObjectRef object;      ///< the collider's object; none for static world geometry
};

}  // namespace hf
