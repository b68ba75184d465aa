// A walkable route over the navigation mesh: the corners to walk through, start and end included.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace hf {

struct NavPath {
  std::vector<Vec3> points;  ///< corners on the mesh, from the start to the end [world units]
  bool complete = true;      ///< false when the goal cannot be reached and the path ends as near as it gets

  /// Length along the corners [world units].
  float length() const {
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += Distance(points[i - 1], points[i]);
    return total;
  }
};

}  // namespace hf
