// Heights on a Detour mesh's polygons, as dtNavMeshQuery::getPolyHeight reads them, bit for bit, at a
// fraction of the cost: Detour walks a polygon's detail triangles one call at a time, fetching each
// corner through two tables; here each polygon's triangles are copied once, on first use, into packed
// blocks of four with the values that do not depend on the point worked out, and tested four at a
// time with the same float operations. The first triangle (in Detour's order) that holds the point
// gives the height, as in Detour; anything out of the ordinary (off-mesh links, points on no triangle,
// unknown tiles) is left to Detour itself.
#pragma once

#include <DetourNavMesh.h>

#include <cstdint>
#include <vector>

class dtNavMeshQuery;

namespace hf {

class NavPolyHeights {
 public:
  /// Reads polygons of `query`'s mesh (which must not change while this is in use).
  explicit NavPolyHeights(const dtNavMeshQuery* query = nullptr) : mQuery(query) {}

  /// dtNavMeshQuery::getPolyHeight(ref, pos, height). `inside`: the caller has found `pos` inside the
  /// polygon (dtPointInPolygon on its corners), which then is not tested again.
  dtStatus PolyHeight(dtPolyRef ref, const float* pos, float* height, bool inside = false);

 private:
  static constexpr int kLanes = 4;
  /// Four detail triangles: corner a, the edges a->c (v0) and a->b (v1), and the doubled area.
  struct Block {
    alignas(16) float ax[kLanes], az[kLanes], v0x[kLanes], v0z[kLanes], v1x[kLanes], v1z[kLanes];
    alignas(16) float area[kLanes];  ///< the doubled signed area, made positive
    alignas(16) int flip[kLanes];    ///< -1 where the area was negative (the coordinates flip with it)
    alignas(16) int usable[kLanes];  ///< -1 for a triangle Detour tests (not too thin; not padding)
    float ay[kLanes], v0y[kLanes], v1y[kLanes];
  };
  struct Poly {
    uint32_t firstBlock = 0, blocks = 0;
    uint32_t firstVert = 0;  ///< the polygon's corners in mVerts
    uint8_t verts = 0;
    bool built = false;
  };
  struct Tile {
    const dtMeshTile* tile = nullptr;  ///< the tile the polygons were copied from
    std::vector<Poly> polys;
  };

  const Poly* Table(const dtMeshTile* tile, const dtPoly* poly, unsigned int tileIndex);

  const dtNavMeshQuery* mQuery;
  std::vector<Tile> mTiles;
  std::vector<Block> mBlocks;
  std::vector<float> mVerts;
};

}  // namespace hf
