// The primitive shapes an object collider or trigger volume can take.
#pragma once

#include <cstdint>

namespace hf {

enum class EColliderShape : uint8_t {
  Box,      ///< oriented box: `halfExtents` about the centre, turning with the object
  Sphere,   ///< sphere of `radius`
  Capsule,  ///< capsule of `radius` and total `height` along the object's up axis
};

}  // namespace hf
