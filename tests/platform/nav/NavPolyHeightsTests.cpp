// NavPolyHeights reads the very heights (and failures) dtNavMeshQuery::getPolyHeight reads, bit for bit,
// on rolling ground with many detail triangles: inside polygons, on their corners and edges, outside
// them, told the point is inside, and for refs and points Detour turns down.
#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavPolyHeights.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

struct Answer {
  dtStatus status;
  float height;
};

bool Same(const Answer& a, const Answer& b) {
  return a.status == b.status && std::memcmp(&a.height, &b.height, sizeof(float)) == 0;
}

}  // namespace

TEST(NavPolyHeights, ReadsDetoursHeightsBitForBit) {
  NavBuildSettings settings;
  settings.tileSize = 48;              // several tiles
  settings.detailSampleDistance = 2;   // dense detail meshes: many triangles a polygon
  settings.detailSampleMaxError = 0.2f;
  auto built = NavMesh::Build(test::Ground(30, 60, [](float x, float z) {
                                return 1.5f * std::sin(x * 0.35f) * std::cos(z * 0.27f) + 0.05f * x;
                              }),
                              settings);
  ASSERT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  const NavMesh& mesh = *built.value();
  const dtNavMeshQuery* query = mesh.detourQuery();
  const dtNavMesh* nav = query->getAttachedNavMesh();
  NavPolyHeights ours(query);
  const auto both = [&](dtPolyRef ref, const float* p) {
    Answer want{0, 777.0f}, got{0, 777.0f};
    want.status = query->getPolyHeight(ref, p, &want.height);
    got.status = ours.PolyHeight(ref, p, &got.height);
    return std::make_pair(want, got);
  };

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-29.0f, 29.0f), jitter(-0.6f, 0.6f), unit(0.0f, 1.0f);
  const float half[3] = {2, 4, 2};
  int found = 0, outside = 0, detailTris = 0, toldInside = 0;
  for (int n = 0; n < 4000; ++n) {
    const float at[3] = {coord(rng), 3, coord(rng)};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(at, half, mesh.detourFilter(), &ref, nearest)) || !ref) continue;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    ASSERT_TRUE(dtStatusSucceed(nav->getTileAndPolyByRef(ref, &tile, &poly)));
    detailTris = std::max(detailTris, int(tile->detailMeshes[poly - tile->polys].triCount));
    // The point on the polygon, points near it (in and out), a corner and a point along an edge.
    float points[5][3];
    std::memcpy(points[0], nearest, sizeof(nearest));
    for (int k = 0; k < 3; ++k) points[1][k] = nearest[k] + (k == 1 ? 0 : jitter(rng));
    for (int k = 0; k < 3; ++k) points[2][k] = nearest[k] + (k == 1 ? 0 : 4 * jitter(rng));
    const int corner = int(rng() % poly->vertCount);
    const float* c0 = &tile->verts[poly->verts[corner] * 3];
    const float* c1 = &tile->verts[poly->verts[(corner + 1) % poly->vertCount] * 3];
    std::memcpy(points[3], c0, sizeof(points[3]));
    const float t = unit(rng);
    for (int k = 0; k < 3; ++k) points[4][k] = c0[k] + (c1[k] - c0[k]) * t;
    float corners[DT_VERTS_PER_POLYGON * 3];
    for (int i = 0; i < poly->vertCount; ++i) std::memcpy(&corners[i * 3], &tile->verts[poly->verts[i] * 3], 12);
    for (const auto& p : points) {
      const auto [want, got] = both(ref, p);
      ASSERT_TRUE(Same(want, got)) << "at " << p[0] << "," << p[1] << "," << p[2] << ": Detour " << want.status << " "
                                   << want.height << ", ours " << got.status << " " << got.height;
      (dtStatusSucceed(want.status) ? found : outside) += 1;
      // Told the point is inside (as a caller that has tested it against the corners): the same answer.
      if (dtPointInPolygon(p, corners, poly->vertCount)) {
        Answer told{0, 777.0f};
        told.status = ours.PolyHeight(ref, p, &told.height, true);
        ASSERT_TRUE(Same(want, told)) << "told inside at " << p[0] << "," << p[1] << "," << p[2];
        ++toldInside;
      }
    }
  }
  EXPECT_GT(found, 10000);
  EXPECT_GT(outside, 500);
  EXPECT_GT(toldInside, 5000);
  EXPECT_GT(detailTris, 8);  // the polygons have detail enough for the blocks of four to matter

  // What Detour turns down, turned down alike.
  const float nowhere[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  const float origin[3] = {0, 0, 0};
  for (const auto& [ref, p] : {std::pair<dtPolyRef, const float*>{0, origin}, {dtPolyRef(0x7fffffff), origin}}) {
    const auto [want, got] = both(ref, p);
    EXPECT_TRUE(Same(want, got));
    EXPECT_TRUE(dtStatusFailed(got.status));
  }
  dtPolyRef ref = 0;
  float nearest[3];
  ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(origin, half, mesh.detourFilter(), &ref, nearest)));
  const auto [want, got] = both(ref, nowhere);
  EXPECT_TRUE(Same(want, got));
  EXPECT_TRUE(dtStatusFailed(got.status));
}
