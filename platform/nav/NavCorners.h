// The corners a path corridor steers by, as dtPathCorridor::findCorners finds them, bit for bit.
// Most corridors of a standing or closing army are a single polygon: their corners are the
// corridor's position and its target, each clamped to that polygon, less the first when it is the
// position itself. For those the position is tested inside the polygon (where Detour's clamp leaves
// it as it is) and the clamped target is remembered per agent (it changes only with the target or
// the polygon); longer corridors, and anything out of the ordinary, are left to Detour.
#pragma once

#include <DetourCommon.h>
#include <DetourNavMesh.h>

class dtNavMeshQuery;
class dtPathCorridor;

namespace hf {

/// An agent's corridor end clamped to its one polygon, remembered across updates.
struct NavCornerEnd {
  dtPolyRef ref = 0;           ///< the polygon; 0: nothing remembered
  float target[3] = {0, 0, 0};  ///< the corridor's target, as it was clamped
  float clamped[3] = {0, 0, 0};
};

/// Whether `pos` lies inside `poly` of `tile` in the x-z plane (dtPointInPolygon on its corners).
inline bool InsidePoly(const dtMeshTile& tile, const dtPoly& poly, const float* pos) {
  float corners[DT_VERTS_PER_POLYGON * 3];
  for (int i = 0; i < poly.vertCount; ++i) dtVcopy(&corners[i * 3], &tile.verts[poly.verts[i] * 3]);
  return dtPointInPolygon(pos, corners, poly.vertCount);
}

/// dtPathCorridor::findCorners(verts, flags, polys, maxCorners, query) for `corridor` (whose mesh
/// must not change while `end` is in use). `inside`: whether the corridor's position lies inside its
/// first polygon (dtPointInPolygon on its corners), 1 or 0, or -1 when not known, then filled in
/// where it is looked at.
int FindCorners(dtPathCorridor& corridor, const dtNavMeshQuery* query, float* verts, unsigned char* flags,
                dtPolyRef* polys, int maxCorners, NavCornerEnd& end, int& inside);

}  // namespace hf
