/*
 * Answers height queries from per-polygon copies of Detour's detail triangles. PolyHeight resolves
 * the reference to a tile and polygon, Table finds or fills that polygon's record, and the blocks
 * it points to are then tested in order. Records keep indices into the shared mVerts and mBlocks
 * rather than pointers, because both vectors may reallocate as polygons are added.
 */
#include "platform/nav/NavPolyHeights.h"

#include <DetourCommon.h>
#include <DetourMath.h>
#include <DetourNavMeshQuery.h>

#include "platform/nav/Float4.h"

namespace hf {

namespace {

constexpr float kThinArea = 1e-6f;  ///< Detour skips triangles of a smaller doubled area

using namespace float4;

}  // namespace

// Fills the record on the first request and returns it unchanged afterwards. A different tile
// pointer in the same slot discards that slot's records. Null tells PolyHeight to ask Detour
// instead.
const NavPolyHeights::Poly* NavPolyHeights::Table(const dtMeshTile* tile, const dtPoly* poly, unsigned int tileIndex) {
  if (tileIndex >= mTiles.size()) mTiles.resize(tileIndex + 1);
  Tile& t = mTiles[tileIndex];
  if (t.tile != tile) {
    t.tile = tile;
    t.polys.assign(size_t(tile->header->polyCount), Poly{});
  }
  const size_t ip = size_t(poly - tile->polys);
  if (ip >= t.polys.size() || !tile->detailMeshes) return nullptr;
  Poly& p = t.polys[ip];
  if (p.built) return &p;
  // Detour's corners for detail triangle j of the polygon, in its order.
  const dtPolyDetail& pd = tile->detailMeshes[ip];
  p.firstVert = uint32_t(mVerts.size());
  p.verts = poly->vertCount;
  for (int i = 0; i < poly->vertCount; ++i)
    mVerts.insert(mVerts.end(), &tile->verts[poly->verts[i] * 3], &tile->verts[poly->verts[i] * 3] + 3);
  p.firstBlock = uint32_t(mBlocks.size());
  // Rounds up to whole blocks: 5 triangles take (5 + 3) / 4 = 2 blocks, the last with three
  // padding lanes.
  p.blocks = (uint32_t(pd.triCount) + kLanes - 1) / kLanes;
  mBlocks.resize(mBlocks.size() + p.blocks);
  for (int j = 0; j < int(p.blocks) * kLanes; ++j) {
    Block& b = mBlocks[p.firstBlock + uint32_t(j / kLanes)];
    const int l = j % kLanes;
    if (j >= pd.triCount) {
      b.ax[l] = b.az[l] = b.v0x[l] = b.v0z[l] = b.v1x[l] = b.v1z[l] = b.area[l] = 0;
      b.ay[l] = b.v0y[l] = b.v1y[l] = 0;
      // An all-zero lane would pass the other tests, since 0 + 0 <= 0, so this mask alone keeps
      // padding out and prevents a division by zero.
      b.flip[l] = b.usable[l] = 0;
      continue;
    }
    const unsigned char* tri = &tile->detailTris[(pd.triBase + unsigned(j)) * 4];
    const float* v[3];
    // Indices below vertCount are the polygon's own corners, the rest extra detail vertices: with
    // 5 corners, index 7 reads detail vertex vertBase + 2.
    for (int k = 0; k < 3; ++k)
      v[k] = tri[k] < poly->vertCount ? &tile->verts[poly->verts[tri[k]] * 3]
                                      : &tile->detailVerts[(pd.vertBase + (tri[k] - poly->vertCount)) * 3];
    // dtClosestHeightPointTriangle(p, a, b, c): v0 = c - a, v1 = b - a.
    const float* a = v[0];
    float v0[3], v1[3];
    dtVsub(v0, v[2], a);
    dtVsub(v1, v[1], a);
    const float area = v0[0] * v1[2] - v0[2] * v1[0];
    b.ax[l] = a[0];
    b.ay[l] = a[1];
    b.az[l] = a[2];
    b.v0x[l] = v0[0];
    b.v0y[l] = v0[1];
    b.v0z[l] = v0[2];
    b.v1x[l] = v1[0];
    b.v1y[l] = v1[1];
    b.v1z[l] = v1[2];
    // An area of -4 is stored as 4 with flip -1, so one set of tests serves both windings.
    b.flip[l] = area < 0 ? -1 : 0;
    b.area[l] = area < 0 ? -area : area;
    b.usable[l] = dtMathFabsf(area) < kThinArea ? 0 : -1;
  }
  p.built = true;
  return &p;
}

dtStatus NavPolyHeights::PolyHeight(dtPolyRef ref, const float* pos, float* height, bool inside) {
  const dtNavMesh* nav = mQuery->getAttachedNavMesh();
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (!height || !pos || !dtMathIsfinite(pos[0]) || !dtMathIsfinite(pos[2]) ||
      dtStatusFailed(nav->getTileAndPolyByRef(ref, &tile, &poly)) || poly->getType() != DT_POLYTYPE_GROUND)
    return mQuery->getPolyHeight(ref, pos, height);
  const Poly* p = Table(tile, poly, nav->decodePolyIdTile(ref));
  if (!p) return mQuery->getPolyHeight(ref, pos, height);
  if (!inside && !dtPointInPolygon(pos, &mVerts[p->firstVert], p->verts)) return DT_FAILURE | DT_INVALID_PARAM;
  // dtClosestHeightPointTriangle on four triangles at once; the first that holds the point answers.
  const float px = pos[0], pz = pos[2];
  for (uint32_t k = 0; k < p->blocks; ++k) {
    const Block& b = mBlocks[p->firstBlock + k];
    const F4 v2x = px - Load(b.ax), v2z = pz - Load(b.az);
    // u and v are the weights of v0 and v1 times the doubled area. With v0 = (2, 0) and v1 = (0,
    // 2) in x and z, the area is 4, and a point (0.5, 0.5) from a gives u = v = 1, inside since 2
    // <= 4.
    F4 u = Load(b.v1z) * v2x - Load(b.v1x) * v2z;
    F4 v = Load(b.v0x) * v2z - Load(b.v0z) * v2x;
    const I4 flip = LoadMask(b.flip);
    u = flip ? -u : u;
    v = flip ? -v : v;
    const I4 in = LoadMask(b.usable) & (u >= 0.0f) & (v >= 0.0f) & (u + v <= Load(b.area));
    // Lanes are scanned upwards to keep Detour's triangle order, and only the lane that answers
    // pays for a division.
    for (int l = 0; l < kLanes; ++l) {
      if (!in[l]) continue;
      *height = b.ay[l] + (b.v0y[l] * u[l] + b.v1y[l] * v[l]) / b.area[l];
      return DT_SUCCESS;
    }
  }
  // On no triangle (a point on an edge between thin ones): Detour's own answer from the edges.
  return mQuery->getPolyHeight(ref, pos, height);
}

}  // namespace hf
