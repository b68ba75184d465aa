// Exact ground heights under the navigation mesh, from the walkable triangles of the source
// geometry. Recast's polygons sit up to a voxel above the ground (more on slopes); agents take
// their height from here instead, so they stand on the ground the physics sees.
#pragma once

#include <algorithm>
#include <cmath>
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
  /// Asks the caches for what HeightAt(x, z, ...) will read: the cell's place in the table, or with
  /// `triangles` (once that is in) the cell's first triangles. Changes nothing.
  [[gnu::always_inline]] inline void Prefetch(float x, float z, bool triangles) const {
    size_t cell;
    if (!CellOf(x, z, cell)) return;
    if (!triangles) {
      __builtin_prefetch(&mCellStart[cell + 1]);
      return;
    }
    const uint32_t from = mCellStart[cell], to = mCellStart[cell + 1];
    for (uint32_t i = from; i < to && i < from + 2; ++i) {
      __builtin_prefetch(&mBlocks[i]);
      __builtin_prefetch(reinterpret_cast<const char*>(&mBlocks[i] + 1) - 1);
    }
  }
  bool empty() const { return mTriangles == 0; }
  size_t triangleCount() const { return mTriangles; }

 private:
  /// The grid cell a lookup at x and z reads; false off the grid (its far border counts as on it).
  bool CellOf(float x, float z, size_t& cell) const {
    if (mTriangles == 0 || !std::isfinite(x) || !std::isfinite(z)) return false;
    const int cx = int(std::floor((x - mOrigin.x) / mCell));
    const int cz = int(std::floor((z - mOrigin.y) / mCell));
    if (cx < 0 || cz < 0 || cx > mWidth || cz > mDepth) return false;
    cell = size_t(std::clamp(cz, 0, mDepth - 1)) * size_t(mWidth) + size_t(std::clamp(cx, 0, mWidth - 1));
    return true;
  }
  /// Four triangles as a lookup reads them, copied into each cell they cover so a lookup reads one run
  /// of memory and tests four at once: per lane corner c, the terms of the barycentric coordinates
  /// about it, their divisor, the heights. A cell's last block may hold fewer than four.
  struct CellBlock {
    float cx[4], cz[4];
    float bzcz[4], cxbx[4];  ///< b.z - c.z, c.x - b.x: the numerator of u
    float czaz[4], axcx[4];  ///< c.z - a.z, a.x - c.x: the numerator of v
    float d[4];              ///< the doubled area seen from above (non-zero)
    float ay[4], by[4], cy[4];
  };
  size_t mTriangles = 0;                 ///< kept triangles
  std::vector<uint32_t> mCellStart;      ///< per grid cell, where its blocks start in mBlocks (plus an end)
  std::vector<CellBlock> mBlocks;        ///< the triangles cell by cell, in the order they were kept, each cell from a new block
  Vec2 mOrigin{0, 0};                    ///< grid corner (x, z) [world units]
  float mCell = 1;                       ///< grid cell size [world units]
  int mWidth = 0, mDepth = 0;            ///< grid cells along x and z
};

}  // namespace hf
