#include "platform/nav/NavHeightMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hf {

namespace {
constexpr int kMaxGridSide = 1024;      ///< cells along either side at most
constexpr float kTrisPerCell = 4.0f;    ///< aimed-for triangles in a grid cell on even ground
constexpr float kEdgeSlack = 1e-5f;     ///< points on a shared edge belong to both triangles
}  // namespace

NavHeightMesh::NavHeightMesh(const TriangleMesh& geometry, float maxSlopeDegrees) {
  const float minUp = std::cos(std::clamp(maxSlopeDegrees, 0.0f, 90.0f) * kDegToRad);
  const std::vector<Vec3>& verts = geometry.vertices;
  std::vector<uint32_t> kept;  // three vertex indices per kept triangle
  Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
    const uint32_t a = geometry.indices[t], b = geometry.indices[t + 1], c = geometry.indices[t + 2];
    const Vec3 n = glm::cross(verts[b] - verts[a], verts[c] - verts[a]);
    const float len = glm::length(n);
    if (len <= 1e-12f || std::abs(n.y) / len < std::max(minUp, 1e-4f)) continue;
    kept.insert(kept.end(), {a, b, c});
    for (uint32_t v : {a, b, c}) {
      lo = glm::min(lo, Vec2(verts[v].x, verts[v].z));
      hi = glm::max(hi, Vec2(verts[v].x, verts[v].z));
    }
  }
  if (kept.empty()) return;
  const size_t count = kept.size() / 3;
  mTriangles = count;
  const Vec2 size = glm::max(hi - lo, Vec2(1e-3f));
  mCell = std::sqrt(size.x * size.y * kTrisPerCell / float(count));
  mCell = std::max({mCell, size.x / kMaxGridSide, size.y / kMaxGridSide, 1e-3f});
  mOrigin = lo;
  mWidth = std::max(1, int(std::ceil(size.x / mCell)));
  mDepth = std::max(1, int(std::ceil(size.y / mCell)));
  mWidth = std::min(mWidth, kMaxGridSide);
  mDepth = std::min(mDepth, kMaxGridSide);

  const auto cellRange = [&](size_t t, int& x0, int& x1, int& z0, int& z1) {
    Vec2 a(std::numeric_limits<float>::max()), b(-std::numeric_limits<float>::max());
    for (int k = 0; k < 3; ++k) {
      const Vec3& v = verts[kept[t * 3 + size_t(k)]];
      a = glm::min(a, Vec2(v.x, v.z));
      b = glm::max(b, Vec2(v.x, v.z));
    }
    x0 = std::clamp(int(std::floor((a.x - mOrigin.x) / mCell)), 0, mWidth - 1);
    x1 = std::clamp(int(std::floor((b.x - mOrigin.x) / mCell)), 0, mWidth - 1);
    z0 = std::clamp(int(std::floor((a.y - mOrigin.y) / mCell)), 0, mDepth - 1);
    z1 = std::clamp(int(std::floor((b.y - mOrigin.y) / mCell)), 0, mDepth - 1);
  };
  // Triangles flat seen from above are never found; the rest are copied into every cell they touch.
  std::vector<CellTriangle> tris;
  std::vector<bool> flat(count);
  tris.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    const Vec3& a = verts[kept[t * 3]];
    const Vec3& b = verts[kept[t * 3 + 1]];
    const Vec3& c = verts[kept[t * 3 + 2]];
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    flat[t] = std::abs(d) < 1e-12f;
    tris.push_back({c.x, c.z, b.z - c.z, c.x - b.x, c.z - a.z, a.x - c.x, d, a.y, b.y, c.y});
  }
  // Two passes: count per cell, then fill (compact, one allocation each).
  mCellStart.assign(size_t(mWidth) * size_t(mDepth) + 1, 0);
  for (size_t t = 0; t < count; ++t) {
    if (flat[t]) continue;
    int x0, x1, z0, z1;
    cellRange(t, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++mCellStart[size_t(z) * size_t(mWidth) + size_t(x) + 1];
  }
  for (size_t i = 1; i < mCellStart.size(); ++i) mCellStart[i] += mCellStart[i - 1];
  mCellTris.resize(mCellStart.back());
  std::vector<uint32_t> fill(mCellStart.begin(), mCellStart.end() - 1);
  for (size_t t = 0; t < count; ++t) {
    if (flat[t]) continue;
    int x0, x1, z0, z1;
    cellRange(t, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) mCellTris[fill[size_t(z) * size_t(mWidth) + size_t(x)]++] = tris[t];
  }
}

std::optional<float> NavHeightMesh::HeightAt(float x, float z, float nearY, float maxGap) const {
  if (mTriangles == 0 || !std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
  const int cx = int(std::floor((x - mOrigin.x) / mCell));
  const int cz = int(std::floor((z - mOrigin.y) / mCell));
  if (cx < 0 || cz < 0 || cx > mWidth || cz > mDepth) return std::nullopt;  // the far border itself counts
  const size_t cell = size_t(std::clamp(cz, 0, mDepth - 1)) * size_t(mWidth) + size_t(std::clamp(cx, 0, mWidth - 1));
  std::optional<float> best;
  float bestGap = maxGap;
  for (uint32_t i = mCellStart[cell]; i < mCellStart[cell + 1]; ++i) {
    const CellTriangle& t = mCellTris[i];
    // Barycentric coordinates in the x-z plane.
    const float dx = x - t.cx, dz = z - t.cz;
    const float u = (t.bzcz * dx + t.cxbx * dz) / t.d;
    const float v = (t.czaz * dx + t.axcx * dz) / t.d;
    const float w = 1 - u - v;
    if (u < -kEdgeSlack || v < -kEdgeSlack || w < -kEdgeSlack) continue;
    const float y = u * t.ay + v * t.by + w * t.cy;
    const float gap = std::abs(y - nearY);
    if (gap <= bestGap) {
      bestGap = gap;
      best = y;
    }
  }
  return best;
}

}  // namespace hf
