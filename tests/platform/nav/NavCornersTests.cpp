// FindCorners gives the very corners dtPathCorridor::findCorners gives, bit for bit, on a walled
// mesh: one-polygon corridors with the position inside its polygon, on its corners and edges or off
// it, targets anywhere from far to on top of the position; the remembered end following changes of
// target and polygon; and the corridors it leaves to Detour.
#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/nav/NavCorners.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

constexpr int kMaxCorners = 4;

struct Corners {
  int n = 0;
  float verts[kMaxCorners * 3];
  unsigned char flags[kMaxCorners];
  dtPolyRef polys[kMaxCorners];
};

/// The buffers filled with the same junk, as an agent's record holds the last update's corners.
Corners Junk(unsigned seed) {
  Corners c;
  for (float& v : c.verts) v = float(seed % 97) * 0.37f;
  std::memset(c.flags, int(seed % 251), sizeof(c.flags));
  for (dtPolyRef& p : c.polys) p = dtPolyRef(seed);
  return c;
}

bool Same(const Corners& a, const Corners& b) {
  return a.n == b.n && std::memcmp(a.verts, b.verts, sizeof(a.verts)) == 0 &&
         std::memcmp(a.flags, b.flags, sizeof(a.flags)) == 0 && std::memcmp(a.polys, b.polys, sizeof(a.polys)) == 0;
}

}  // namespace

TEST(NavCorners, FindsDetoursCornersBitForBit) {
  auto built = NavMesh::Build(test::WalledGround(), NavBuildSettings{});
  ASSERT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  const NavMesh& mesh = *built.value();
  dtNavMeshQuery* query = mesh.detourQuery();
  const dtNavMesh* nav = query->getAttachedNavMesh();
  const dtQueryFilter* filter = mesh.detourFilter();

  dtPathCorridor corridor;
  ASSERT_TRUE(corridor.init(256));
  NavCornerEnd end;  // one for the whole run: it must follow every change of target and polygon
  unsigned calls = 0;
  // Whether the corridor's position lies inside its first polygon, as a caller would know it.
  const auto insideFirst = [&]() {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(nav->getTileAndPolyByRef(corridor.getFirstPoly(), &tile, &poly))) return -1;
    float corners[DT_VERTS_PER_POLYGON * 3];
    for (int i = 0; i < poly->vertCount; ++i) std::memcpy(&corners[i * 3], &tile->verts[poly->verts[i] * 3], 12);
    return dtPointInPolygon(corridor.getPos(), corners, poly->vertCount) ? 1 : 0;
  };
  const auto check = [&](const char* what) {
    Corners want = Junk(calls);
    ++calls;
    want.n = corridor.findCorners(want.verts, want.flags, want.polys, kMaxCorners, query, filter);
    // Not told whether the position is inside (and told what was found), then told by the caller.
    int found = -1, told = insideFirst();
    for (int* inside : {&found, &found, &told}) {
      Corners got = Junk(calls - 1);
      got.n = FindCorners(corridor, query, got.verts, got.flags, got.polys, kMaxCorners, end, *inside);
      const float* p = corridor.getPos();
      const float* t = corridor.getTarget();
      EXPECT_TRUE(Same(want, got)) << what << ": from " << p[0] << "," << p[1] << "," << p[2] << " to " << t[0]
                                   << "," << t[1] << "," << t[2] << " over " << corridor.getPathCount()
                                   << " polygons: Detour " << want.n << " corners, ours " << got.n;
    }
    if (found >= 0) {
      EXPECT_EQ(found, told) << what;
    }
    return want.n;
  };

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-19.0f, 19.0f), jitter(-1.5f, 1.5f), unit(0.0f, 1.0f);
  const float half[3] = {2, 4, 2};
  int counts[3] = {0, 0, 0};  // one-polygon calls that gave 0, 1 and 2 corners
  for (int n = 0; n < 3000; ++n) {
    const float at[3] = {coord(rng), 0, coord(rng)};
    dtPolyRef ref = 0;
    float on[3];
    if (dtStatusFailed(query->findNearestPoly(at, half, filter, &ref, on)) || !ref) continue;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    ASSERT_TRUE(dtStatusSucceed(nav->getTileAndPolyByRef(ref, &tile, &poly)));
    const int corner = int(rng() % poly->vertCount);
    const float* c0 = &tile->verts[poly->verts[corner] * 3];
    const float* c1 = &tile->verts[poly->verts[(corner + 1) % poly->vertCount] * 3];
    const float s = unit(rng);
    // Positions: on the polygon, near it (in or out), on a corner, along an edge.
    float positions[4][3];
    for (int k = 0; k < 3; ++k) {
      positions[0][k] = on[k];
      positions[1][k] = on[k] + (k == 1 ? 0 : jitter(rng));
      positions[2][k] = c0[k];
      positions[3][k] = c0[k] + (c1[k] - c0[k]) * s;
    }
    for (const auto& pos : positions) {
      // Targets: elsewhere in or out of the polygon, on the position, just inside the distance at
      // which a corner counts as reached, and within Detour's equality of the position.
      float targets[5][3];
      for (int k = 0; k < 3; ++k) {
        targets[0][k] = on[k] + (k == 1 ? 0 : jitter(rng));
        targets[1][k] = pos[k];
        targets[2][k] = pos[k] + (k == 0 ? 0.0099f : 0);
        targets[3][k] = pos[k] + (k == 2 ? 4e-5f : 0);
        targets[4][k] = c1[k];
      }
      for (const auto& target : targets) {
        corridor.reset(ref, pos);
        corridor.setCorridor(target, &ref, 1);
        const int got = check("one polygon");
        ++counts[got];
        check("the same again");  // from the remembered end
      }
    }
  }
  EXPECT_GT(counts[0], 100);
  EXPECT_GT(counts[1], 1000);
  EXPECT_GT(counts[2], 100);

  // Corridors left to Detour: a planned path of many polygons, a cleared corridor, an unknown polygon.
  const float from[3] = {-10, 0, 0}, to[3] = {10, 0, 0};
  dtPolyRef a = 0, b = 0;
  float pa[3], pb[3];
  ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(from, half, filter, &a, pa)) && a);
  ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(to, half, filter, &b, pb)) && b);
  std::vector<dtPolyRef> path(64);
  int npath = 0;
  ASSERT_TRUE(dtStatusSucceed(query->findPath(a, b, pa, pb, filter, path.data(), &npath, int(path.size()))));
  ASSERT_GT(npath, 2);  // round the wall
  corridor.reset(a, pa);
  corridor.setCorridor(pb, path.data(), npath);
  EXPECT_GT(check("round the wall"), 1);
  corridor.reset(0, pa);
  check("no polygon");
  corridor.reset(dtPolyRef(0x7fffffff), pa);
  corridor.setCorridor(pb, &path[0], 1);
  check("an unknown polygon");
}
