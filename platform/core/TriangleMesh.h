// Triangle soup of static world geometry, shared by physics (colliders) and navigation (mesh build).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace hf {

struct TriangleMesh {
  std::vector<Vec3> vertices;    ///< world positions [world units]
  std::vector<uint32_t> indices; ///< three per triangle, counter-clockwise seen from above (front face up)

  size_t triangleCount() const { return indices.size() / 3; }
  /// Appends another mesh.
  void Append(const TriangleMesh& other) {
    const uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (uint32_t i : other.indices) indices.push_back(base + i);
  }
};

}  // namespace hf
