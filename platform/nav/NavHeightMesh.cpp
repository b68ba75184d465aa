#include "platform/nav/NavHeightMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/nav/Float4.h"

namespace hf {

namespace {
using namespace float4;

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
  struct Lane {
    float cx, cz, bzcz, cxbx, czaz, axcx, d, ay, by, cy;
  };
  std::vector<Lane> tris;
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
  // Two passes: count per cell, then fill (compact, one allocation each). Each cell starts a block;
  // the lanes after its last triangle hold one that no point lies on.
  const size_t cells = size_t(mWidth) * size_t(mDepth);
  std::vector<uint32_t> perCell(cells, 0);
  for (size_t t = 0; t < count; ++t) {
    if (flat[t]) continue;
    int x0, x1, z0, z1;
    cellRange(t, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++perCell[size_t(z) * size_t(mWidth) + size_t(x)];
  }
  mCellStart.assign(cells + 1, 0);
  for (size_t i = 0; i < cells; ++i) mCellStart[i + 1] = mCellStart[i] + (perCell[i] + 3) / 4;
  CellBlock none{};
  for (int k = 0; k < 4; ++k) {
    none.cx[k] = std::numeric_limits<float>::infinity();  // u = -inf for every finite point
    none.bzcz[k] = 1;
    none.d[k] = 1;
  }
  mBlocks.assign(mCellStart.back(), none);
  std::vector<uint32_t> fill(cells);
  for (size_t i = 0; i < cells; ++i) fill[i] = mCellStart[i] * 4;
  for (size_t t = 0; t < count; ++t) {
    if (flat[t]) continue;
    int x0, x1, z0, z1;
    cellRange(t, x0, x1, z0, z1);
    const Lane& l = tris[t];
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t lane = fill[size_t(z) * size_t(mWidth) + size_t(x)]++;
        CellBlock& b = mBlocks[lane / 4];
        const uint32_t k = lane % 4;
        b.cx[k] = l.cx, b.cz[k] = l.cz, b.bzcz[k] = l.bzcz, b.cxbx[k] = l.cxbx, b.czaz[k] = l.czaz;
        b.axcx[k] = l.axcx, b.d[k] = l.d, b.ay[k] = l.ay, b.by[k] = l.by, b.cy[k] = l.cy;
      }
  }
}

std::optional<float> NavHeightMesh::HeightAt(float x, float z, float nearY, float maxGap) const {
  size_t cell;
  if (!CellOf(x, z, cell)) return std::nullopt;
  std::optional<float> best;
  float bestGap = maxGap;
  // Four triangles at a time, each lane the same operations as one triangle on its own; then the
  // lanes in order, as one by one.
  const F4 px = Splat(x), pz = Splat(z), ny = Splat(nearY);
  const F4 one = Splat(1), slack = Splat(-kEdgeSlack);
  const I4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  for (uint32_t i = mCellStart[cell]; i < mCellStart[cell + 1]; ++i) {
    const CellBlock& t = mBlocks[i];
    // Barycentric coordinates in the x-z plane.
    const F4 dx = px - Load(t.cx), dz = pz - Load(t.cz);
    const F4 d = Load(t.d);
    const F4 u = (Load(t.bzcz) * dx + Load(t.cxbx) * dz) / d;
    const F4 v = (Load(t.czaz) * dx + Load(t.axcx) * dz) / d;
    const F4 w = one - u - v;
    const I4 out = (u < slack) | (v < slack) | (w < slack);
    if ((out[0] & out[1] & out[2] & out[3]) != 0) continue;
    const F4 y = u * Load(t.ay) + v * Load(t.by) + w * Load(t.cy);
    const F4 gap = F4(I4(y - ny) & magnitude);
    for (int k = 0; k < 4; ++k)
      if (!out[k] && gap[k] <= bestGap) {
        bestGap = gap[k];
        best = y[k];
      }
  }
  return best;
}

}  // namespace hf
