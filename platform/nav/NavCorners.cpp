#include "platform/nav/NavCorners.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstring>

namespace hf {

namespace {

constexpr float kMinTargetDist = 0.01f;  ///< dtPathCorridor::findCorners drops corners this near the position

}  // namespace

int FindCorners(dtPathCorridor& corridor, const dtNavMeshQuery* query, float* verts, unsigned char* flags,
                dtPolyRef* polys, int maxCorners, NavCornerEnd& end, int& inside) {
  const float* pos = corridor.getPos();
  const float* target = corridor.getTarget();
  const dtPolyRef ref = corridor.getPathCount() == 1 ? corridor.getFirstPoly() : 0;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (!ref || maxCorners < 2 || !dtVisfinite(pos) || !dtVisfinite(target) ||
      dtStatusFailed(query->getAttachedNavMesh()->getTileAndPolyByRef(ref, &tile, &poly)))
    return corridor.findCorners(verts, flags, polys, maxCorners, const_cast<dtNavMeshQuery*>(query), nullptr);

  // dtNavMeshQuery::findStraightPath over one polygon: the start and the end clamped to it.
  float start[3];
  if (inside < 0) inside = InsidePoly(*tile, *poly, pos) ? 1 : 0;
  if (inside)
    dtVcopy(start, pos);
  else if (dtStatusFailed(query->closestPointOnPolyBoundary(ref, pos, start)))
    return corridor.findCorners(verts, flags, polys, maxCorners, const_cast<dtNavMeshQuery*>(query), nullptr);
  if (end.ref != ref || std::memcmp(end.target, target, sizeof(end.target)) != 0) {
    if (dtStatusFailed(query->closestPointOnPolyBoundary(ref, target, end.clamped))) {
      end.ref = 0;
      return corridor.findCorners(verts, flags, polys, maxCorners, const_cast<dtNavMeshQuery*>(query), nullptr);
    }
    end.ref = ref;
    dtVcopy(end.target, target);
  }
  // The start, then the end (which replaces the start's flags and polygon where the two meet).
  int n = 1;
  dtVcopy(verts, start);
  flags[0] = DT_STRAIGHTPATH_START;
  polys[0] = ref;
  if (dtVequal(verts, end.clamped)) {
    flags[0] = DT_STRAIGHTPATH_END;
    polys[0] = 0;
  } else {
    dtVcopy(verts + 3, end.clamped);
    flags[1] = DT_STRAIGHTPATH_END;
    polys[1] = 0;
    n = 2;
  }
  // dtPathCorridor::findCorners: the first corner is dropped when it is (nearly) the position.
  if (dtVdist2DSqr(verts, pos) > dtSqr(kMinTargetDist)) return n;
  --n;
  if (n) {
    flags[0] = flags[1];
    polys[0] = polys[1];
    dtVcopy(verts, verts + 3);
    // The end can be as near.
    if (dtVdist2DSqr(verts, pos) <= dtSqr(kMinTargetDist)) n = 0;
  }
  return n;
}

}  // namespace hf
