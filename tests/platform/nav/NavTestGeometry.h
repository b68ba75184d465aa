// Small static worlds for the navigation tests: a grid of ground with optional relief, and boxes.
#pragma once

#include <functional>

#include "platform/core/TriangleMesh.h"

namespace hf::test {

/// Square ground from -half to +half in x and z, `cells` quads a side, height from `heightAt`,
/// wound counter-clockwise seen from above.
inline TriangleMesh Ground(float half, int cells, const std::function<float(float, float)>& heightAt = nullptr) {
  TriangleMesh m;
  const float step = 2 * half / float(cells);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float wx = -half + float(x) * step, wz = -half + float(z) * step;
      m.vertices.push_back({wx, heightAt ? heightAt(wx, wz) : 0.0f, wz});
    }
  const auto at = [&](int x, int z) { return uint32_t(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      m.indices.insert(m.indices.end(), {at(x, z), at(x + 1, z), at(x, z + 1)});
      m.indices.insert(m.indices.end(), {at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)});
    }
  return m;
}

/// Closed box between `lo` and `hi`.
inline TriangleMesh Box(Vec3 lo, Vec3 hi) {
  TriangleMesh m;
  for (int i = 0; i < 8; ++i) m.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  const uint32_t faces[12][3] = {{0, 4, 1}, {1, 4, 5}, {2, 3, 6}, {3, 7, 6}, {0, 1, 2}, {1, 3, 2},
                                 {4, 6, 5}, {5, 6, 7}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
  for (const auto& f : faces) m.indices.insert(m.indices.end(), {f[0], f[1], f[2]});
  return m;
}

/// Flat ground 40 x 40 with a wall across the middle: x from -0.5 to 0.5, z from -8 to 8, 3 high.
inline TriangleMesh WalledGround() {
  TriangleMesh m = Ground(20, 8);
  m.Append(Box({-0.5f, 0, -8}, {0.5f, 3, 8}));
  return m;
}

/// Wall footprint of WalledGround, grown by `margin`.
inline bool InsideWall(Vec3 p, float margin = 0) {
  return p.x > -0.5f - margin && p.x < 0.5f + margin && p.z > -8 - margin && p.z < 8 + margin;
}

}  // namespace hf::test
