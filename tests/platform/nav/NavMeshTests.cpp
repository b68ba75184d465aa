#include <gtest/gtest.h>

#include <DetourNavMeshQuery.h>

#include <cmath>
#include <random>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

NavBuildSettings SmallTiles() {
  NavBuildSettings s;
  s.tileSize = 32;  // several tiles on a 40 x 40 ground
  return s;
}

std::unique_ptr<NavMesh> BuildOrFail(const TriangleMesh& geometry, const NavBuildSettings& s = SmallTiles()) {
  auto r = NavMesh::Build(geometry, s);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : nullptr;
}

}  // namespace

TEST(NavMesh, FlatGroundBuildsInTilesAndProjectsPointsOntoIt) {
  auto mesh = BuildOrFail(test::Ground(20, 8));
  ASSERT_TRUE(mesh);
  EXPECT_GT(mesh->tileCount(), 4);
  EXPECT_GT(mesh->polygonCount(), 0);

  // A point above the ground drops onto it.
  auto above = mesh->FindNearest({3, 5, -4});
  ASSERT_TRUE(above);
  EXPECT_NEAR(above->x, 3, 0.05f);
  EXPECT_NEAR(above->y, 0, 1e-4f);  // on the ground itself, not on Recast's voxel tops
  EXPECT_NEAR(above->z, -4, 0.05f);

  // A point far off the side projects to the nearest edge, kept agentRadius inside it.
  auto off = mesh->FindNearest({60, 0, 2});
  ASSERT_TRUE(off);
  EXPECT_NEAR(off->x, 20 - 0.4f, 0.35f);
  EXPECT_NEAR(off->z, 2, 0.35f);

  // Beyond a corner it goes to the corner, which the agent radius rounds off.
  auto corner = mesh->FindNearest({-50, 30, -70});
  ASSERT_TRUE(corner);
  EXPECT_NEAR(corner->x, -19.3f, 0.4f);
  EXPECT_NEAR(corner->z, -19.3f, 0.4f);
}

TEST(NavMesh, NearestPolygonIsTheNearestNotTheFirstFound) {
  // Ground 4 below the point, and a pad at the point's height whose edge is 2.6 to the side: just
  // outside the first search box, yet nearer than the ground.
  TriangleMesh geometry = test::Ground(20, 4);
  TriangleMesh pad;
  pad.vertices = {{2.2f, 4, -3}, {8.2f, 4, -3}, {2.2f, 4, 3}, {8.2f, 4, 3}};
  pad.indices = {0, 1, 2, 1, 3, 2};
  geometry.Append(pad);
  auto mesh = BuildOrFail(geometry);
  ASSERT_TRUE(mesh);
  auto p = mesh->FindNearest({0, 4, 0});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->y, 4, 1e-4f);
  EXPECT_NEAR(p->x, 2.6f, 0.35f);
}

TEST(NavMesh, NearestPointInABoxIsDetoursOwnAnswer) {
  // The box search ranks polygons before measuring them; its answer must be the one Detour's
  // findNearestPoly gives, bit for bit (same polygon, same point), also where distances tie (points
  // off a corner shared by several polygons) and over stacked levels.
  TriangleMesh geometry = test::Ground(20, 20, [](float x, float z) { return 0.15f * x + 0.6f * std::sin(z * 0.4f); });
  TriangleMesh pad;
  pad.vertices = {{-6, 5, -6}, {6, 5, -6}, {-6, 5, 6}, {6, 5, 6}};
  pad.indices = {0, 1, 2, 1, 3, 2};
  geometry.Append(pad);
  auto mesh = BuildOrFail(geometry);
  ASSERT_TRUE(mesh);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> along(-45, 45), up(-8, 12);
  const Vec3 boxes[] = {NavMesh::kNearSearch, {0.3f, 1, 0.3f}, {8, 16, 8}, {40, 40, 40}, {100, 10, 100}};
  int found = 0;
  for (int i = 0; i < 1500; ++i) {
    Vec3 p(along(rng), up(rng), along(rng));
    if (i % 5 == 0) p = Vec3(std::round(p.x / 2) * 2, p.y, std::round(p.z / 2) * 2);  // on grid lines and corners
    for (const Vec3& half : boxes) {
      const float c[3] = {p.x, p.y, p.z}, h[3] = {half.x, half.y, half.z};
      dtPolyRef ref = 0;
      float nearest[3] = {0, 0, 0};
      ASSERT_FALSE(dtStatusFailed(mesh->detourQuery()->findNearestPoly(c, h, mesh->detourFilter(), &ref, nearest)));
      const auto ours = mesh->FindNearestPoint(p, half);
      ASSERT_EQ(ours.has_value(), ref != 0) << p.x << "," << p.y << "," << p.z;
      if (!ours) continue;
      ++found;
      EXPECT_EQ(ours->polygon, uint64_t(ref)) << p.x << "," << p.y << "," << p.z << " box " << half.x;
      EXPECT_EQ(ours->position.x, nearest[0]);
      EXPECT_EQ(ours->position.z, nearest[2]);
      EXPECT_EQ(ours->position.y, mesh->GroundHeight({nearest[0], nearest[1], nearest[2]}));
    }
  }
  EXPECT_GT(found, 3000);
}

TEST(NavMesh, WindingDoesNotMatter) {
  TriangleMesh ccw = test::Ground(20, 8);
  TriangleMesh cw = ccw;
  for (size_t i = 0; i < cw.indices.size(); i += 3) std::swap(cw.indices[i + 1], cw.indices[i + 2]);
  auto a = BuildOrFail(ccw);
  auto b = BuildOrFail(cw);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
  EXPECT_EQ(a->tileCount(), b->tileCount());
}

TEST(NavMesh, SampleHeightFollowsReliefAndIsNoneOffTheMesh) {
  auto mesh = BuildOrFail(test::Ground(20, 20, [](float x, float z) { return 0.2f * x + 0.5f * std::sin(z * 0.3f); }));
  ASSERT_TRUE(mesh);
  for (Vec3 p : {Vec3{5, 0, 0}, Vec3{-10, 40, 3}, Vec3{12, -20, -7}}) {
    auto h = mesh->SampleHeight(p);
    ASSERT_TRUE(h) << p.x << "," << p.z;
    // The ground itself (its flat triangles stray up to 0.023 from the sine between vertices).
    EXPECT_NEAR(*h, 0.2f * p.x + 0.5f * std::sin(p.z * 0.3f), 0.05f) << p.x << "," << p.z;
  }
  EXPECT_FALSE(mesh->SampleHeight({25, 0, 0}));
  EXPECT_FALSE(mesh->SampleHeight({NAN, 0, 0}));
}

TEST(NavMesh, SteepSlopesAreNotWalkable) {
  // A ramp of 60 degrees beside flat ground: points on the ramp project off it.
  TriangleMesh geometry = test::Ground(10, 4);
  TriangleMesh ramp = test::Ground(5, 2, [](float x, float) { return (x + 5) * std::tan(60 * kDegToRad); });
  for (Vec3& v : ramp.vertices) v.x += 20;
  geometry.Append(ramp);
  auto mesh = BuildOrFail(geometry);
  ASSERT_TRUE(mesh);
  EXPECT_FALSE(mesh->SampleHeight({20, 9, 0}));
  EXPECT_TRUE(mesh->SampleHeight({0, 0, 0}));
}

TEST(NavMesh, PathGoesAroundAWall) {
  auto mesh = BuildOrFail(test::WalledGround());
  ASSERT_TRUE(mesh);
  auto path = mesh->FindPath({-10, 0, 0}, {10, 0, 0});
  ASSERT_TRUE(path.ok()) << path.error();
  const NavPath& p = path.value();
  EXPECT_TRUE(p.complete);
  ASSERT_GE(p.points.size(), 3u);
  EXPECT_NEAR(p.points.front().x, -10, 0.05f);
  EXPECT_NEAR(p.points.back().x, 10, 0.05f);
  // Around the end of the wall at |z| = 8: at least 2 * sqrt(10² + 8²).
  EXPECT_GT(p.length(), 2 * std::sqrt(100.0f + 64.0f) - 0.1f);
  for (const Vec3& q : p.points) EXPECT_FALSE(test::InsideWall(q)) << q.x << "," << q.z;
}

TEST(NavMesh, PathToAnUnreachableIslandIsPartial) {
  TriangleMesh geometry = test::Ground(10, 4);
  TriangleMesh island = test::Ground(3, 2);
  for (Vec3& v : island.vertices) v.x += 30;
  geometry.Append(island);
  auto mesh = BuildOrFail(geometry);
  ASSERT_TRUE(mesh);
  auto path = mesh->FindPath({0, 0, 0}, {30, 0, 0});
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_FALSE(path.value().complete);
  EXPECT_LT(path.value().points.back().x, 10.0f);
}

TEST(NavMesh, BadInputIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    TriangleMesh geometry;
    NavBuildSettings settings;
    const char* message;
  };
  TriangleMesh ground = test::Ground(5, 2);
  TriangleMesh outOfRange = ground;
  outOfRange.indices[4] = 999;
  TriangleMesh notFinite = ground;
  notFinite.vertices[3].y = INFINITY;
  TriangleMesh wallOnly;
  wallOnly.vertices = {{0, 0, 0}, {0, 5, 0}, {0, 0, 5}};
  wallOnly.indices = {0, 1, 2};
  NavBuildSettings zeroCell;
  zeroCell.cellSize = 0;
  NavBuildSettings tinyTiles;
  tinyTiles.tileSize = 4;
  NavBuildSettings nanRadius;
  nanRadius.agentRadius = NAN;
  NavBuildSettings noDetail;
  noDetail.detailSampleDistance = 0;
  const Case cases[] = {
      {"empty", TriangleMesh{}, NavBuildSettings{}, "no triangles"},
      {"index out of range", outOfRange, NavBuildSettings{}, "refers to vertex 999"},
      {"infinite vertex", notFinite, NavBuildSettings{}, "vertex 3"},
      {"nothing walkable", wallOnly, NavBuildSettings{}, "nothing in the geometry is walkable"},
      {"zero cell size", ground, zeroCell, "cellSize"},
      {"tiny tiles", ground, tinyTiles, "tileSize"},
      {"radius not a number", ground, nanRadius, "agentRadius"},
      {"detail spacing below a cell", ground, noDetail, "detailSampleDistance"},
  };
  for (const Case& c : cases) {
    auto r = NavMesh::Build(c.geometry, c.settings);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.message), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(NavMesh, TileCountStaysBoundedOnAHugeWorld) {
  // 1200 x 1200 at half-unit cells would need 22,500 tiles of 16 cells; the tile size is raised instead.
  TriangleMesh quad;
  quad.vertices = {{-600, 0, -600}, {600, 0, -600}, {-600, 0, 600}, {600, 0, 600}};
  quad.indices = {0, 1, 2, 1, 3, 2};
  NavBuildSettings s;
  s.cellSize = 0.5f;
  s.tileSize = 16;
  Log::Clear();
  auto mesh = BuildOrFail(quad, s);
  ASSERT_TRUE(mesh);
  EXPECT_LE(mesh->tileCount(), 1 << 14);
  EXPECT_TRUE(Log::Contains("tile size raised"));
  auto p = mesh->FindNearest({550, 3, -550});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 550, 0.1f);
}
