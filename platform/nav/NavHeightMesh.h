// Exact ground heights under the navigation mesh, from the walkable triangles of the source
// geometry. Recast's polygons sit up to a voxel above the ground (more on slopes); agents take
// their height from here instead, so they stand on the ground the physics sees.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TriangleMesh.h"

namespace hf {

class NavHeightMesh {
 public:
  NavHeightMesh() = default;
  /// Keeps the triangles of `geometry` no steeper than `maxSlopeDegrees`, in a grid for lookups.
  /// Expects valid geometry (indices in range, finite vertices), as NavMesh::Build checks.
  NavHeightMesh(const TriangleMesh& geometry, float maxSlopeDegrees);

  /// Height of the ground at x and z nearest `nearY`, if one lies within `maxGap` of it.
  std::optional<float> HeightAt(float x, float z, float nearY, float maxGap) const;
  bool empty() const { return mTriangles == 0; }
  size_t triangleCount() const { return mTriangles; }

 private:
  /// A triangle as a lookup reads it, copied into each cell it covers so a lookup reads one run of
  /// memory: corner c, the terms of the barycentric coordinates about it, their divisor, the heights.
  struct CellTriangle {
    float cx, cz;
    float bzcz, cxbx;  ///< b.z - c.z, c.x - b.x: the numerator of u
    float czaz, axcx;  ///< c.z - a.z, a.x - c.x: the numerator of v
    float d;           ///< the doubled area seen from above (non-zero)
    float ay, by, cy;
  };
  size_t mTriangles = 0;                 ///< kept triangles
  std::vector<uint32_t> mCellStart;      ///< per grid cell, where its triangles start in mCellTris (plus an end)
  std::vector<CellTriangle> mCellTris;   ///< the triangles cell by cell, in the order they were kept
  Vec2 mOrigin{0, 0};                    ///< grid corner (x, z) [world units]
  float mCell = 1;                       ///< grid cell size [world units]
  int mWidth = 0, mDepth = 0;            ///< grid cells along x and z
};

}  // namespace hf
