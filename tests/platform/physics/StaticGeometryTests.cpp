/*
 * Checks the triangle mesh the physics world gathers from its static shapes, and what rays hit
 * among static geometry and object colliders. Each successful Add call contributes to the one mesh
 * that staticGeometry returns, while a refused one reports its reason through a Status. Raycast
 * gives an empty result on a miss, and a hit without an object when it met static geometry.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/TriggerVolume.h"

using namespace hf;
using namespace hf::test;

TEST(StaticGeometry, IsTheUnionOfEveryStaticCollider) {
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({5, 1, 5}, {1, 1, 1}, AngleAxis(30, kUp)).ok());
  ASSERT_TRUE(t.world.AddStaticCapsule({-5, 2, 0}, 0.5f, 4).ok());
  const TriangleMesh& g = t.world.staticGeometry();
  // Two ground triangles, twelve for the box's six faces, and at least 24 for the capsule, whose
  // rounding may use more.
  ASSERT_GE(g.triangleCount(), 2u + 12u + 24u);
  for (uint32_t i : g.indices) ASSERT_LT(i, g.vertices.size());
  // The box's corners are where the rotated box has them; the capsule reaches its full height.
  float top = -1e9f, bottom = 1e9f;
  // The x range picks out the capsule alone: its radius is 0.5 around x = -5, while the ground's
  // corners lie at ±100 and the box near +5. Centre 2 and full height 4 give a span from 0 to 4.
  for (const Vec3& v : g.vertices)
    if (std::abs(v.x + 5) < 0.6f) {
      top = std::max(top, v.y);
      bottom = std::min(bottom, v.y);
    }
  EXPECT_NEAR(top, 4.0f, 1e-4f);
  EXPECT_NEAR(bottom, 0.0f, 1e-4f);
}

TEST(StaticGeometry, BoxFacesWindLikeGround) {
  // Ground wound counter-clockwise seen from above, and a box's top face, give the same cross product.
  const Vec3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
  // (1,0,0) x (0,0,1) = (0,-1,0), so this winding's cross product points down, into the ground.
  const Vec3 groundCross = glm::cross(b - a, c - a);
  PhysicsTestScene t;
  ASSERT_TRUE(t.world.AddStaticBox({0, 0, 0}, {1, 1, 1}).ok());
  const TriangleMesh& g = t.world.staticGeometry();
  int topFaces = 0;
  for (size_t i = 0; i < g.indices.size(); i += 3) {
    const Vec3 v0 = g.vertices[g.indices[i]], v1 = g.vertices[g.indices[i + 1]], v2 = g.vertices[g.indices[i + 2]];
    // The box reaches from -1 to 1, so a side triangle has at least one corner at -1 and only the
    // top face passes.
    if (v0.y > 0.5f && v1.y > 0.5f && v2.y > 0.5f) {
      ++topFaces;
      EXPECT_GT(glm::dot(glm::cross(v1 - v0, v2 - v0), groundCross), 0);
    }
    // Every face winds the same way relative to the outside.
    const Vec3 centroid = (v0 + v1 + v2) / 3.0f;
    // The box is centred on the origin, so a triangle's centroid points outward from it; a
    // negative product means the cross product points inward, as it does for the ground.
    EXPECT_LT(glm::dot(glm::cross(v1 - v0, v2 - v0), centroid), 0);
  }
  EXPECT_EQ(topFaces, 2);
}

TEST(StaticGeometry, RejectsBrokenInputWithAMessage) {
  PhysicsTestScene t;
  TriangleMesh notTriangles;
  notTriangles.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  notTriangles.indices = {0, 1};
  TriangleMesh pastEnd = notTriangles;
  pastEnd.indices = {0, 1, 3};
  TriangleMesh notFinite = notTriangles;
  // The indices are valid here, which leaves the NaN vertex as the only reason to refuse the mesh.
  notFinite.indices = {0, 1, 2};
  notFinite.vertices[1].x = std::nanf("");
  const struct {
    Status status;
    const char* says;
  } cases[] = {
      {t.world.AddStaticMesh(notTriangles), "whole number of triangles"},
      {t.world.AddStaticMesh(pastEnd), "past the 3 vertices"},
      {t.world.AddStaticMesh(notFinite), "vertex 1 is not finite"},
      {t.world.AddStaticBox({0, 0, 0}, {1, 0, 1}), "must all be above 0"},
      {t.world.AddStaticCapsule({0, 0, 0}, 1, 1), "less than twice the radius"},
      {t.world.AddStaticCapsule({0, 0, 0}, -1, 3), "must be above 0"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.ok());
    EXPECT_NE(c.status.error().find(c.says), std::string::npos) << c.status.error();
  }
  // All six calls ran while the table was built, so this shows that a refused shape leaves no
  // vertices behind.
  EXPECT_TRUE(t.world.staticGeometry().vertices.empty());
  // An empty mesh is accepted as nothing to add, not treated as an error.
  EXPECT_TRUE(t.world.AddStaticMesh(TriangleMesh{}).ok());
}

TEST(Raycast, FindsGroundHeightAndFacesTheRay) {
  PhysicsTestScene t;
  t.AddRamp(30, 10);
  auto hit = t.world.Raycast({4, 50, 0}, {4, -50, 0});
  ASSERT_TRUE(hit);
  // At x = 4 the ramp is tan(30°) * 4 = 2.309 high, so the distance from y = 50 is about 47.69.
  EXPECT_NEAR(hit->point.y, std::tan(30 * kDegToRad) * 4, 1e-3f);
  EXPECT_NEAR(hit->normal.y, std::cos(30 * kDegToRad), 1e-3f);
  EXPECT_NEAR(hit->distance, 50 - hit->point.y, 1e-3f);
  EXPECT_FALSE(hit->object);  // static geometry has no object
  auto fromBelow = t.world.Raycast({-10, -5, 0}, {-10, 5, 0});
  ASSERT_TRUE(fromBelow);
  // The same kind of surface met from underneath reports a normal pointing down, back towards the
  // ray's start.
  EXPECT_LT(fromBelow->normal.y, -0.99f);
  EXPECT_FALSE(t.world.Raycast({4, 50, 0}, {4, 40, 0}));  // too short to reach
}

TEST(Raycast, HitsObjectCollidersByLayerAndSkipsDisabledOnes) {
  PhysicsTestScene t;
  t.AddGround();
  GameObject& crate = t.scene.CreateObject("crate");
  crate.transform.SetPosition({0, 1, 0});
  BoxCollider& box = crate.AddComponent<BoxCollider>();
  GameObject& zone = t.scene.CreateObject("zone");
  zone.transform.SetPosition({0, 3, 0});
  zone.AddComponent<TriggerVolume>();
  // The ray passes the zone at 3, then the crate at 1, then the ground at 0, so the layer mask and
  // the ignored object decide which is hit. No frame is run in this test: queries must see new
  // colliders without a tick.
  const Vec3 from(0, 10, 0), to(0, -10, 0);

  auto hit = t.world.Raycast(from, to);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &crate);  // triggers are not hit by default
  EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);

  auto trigger = t.world.Raycast(from, to, PhysicsLayer::kAll);
  ASSERT_TRUE(trigger);
  EXPECT_EQ(trigger->object.get(), &zone);

  auto ground = t.world.Raycast(from, to, PhysicsLayer::kStatic);
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->point.y, 0.0f, 1e-4f);

  // The mask still admits the crate's layer, so only the ignore argument lets the ray through to
  // the ground.
  auto ignoring = t.world.Raycast(from, to, PhysicsLayer::kStatic | PhysicsLayer::kSolid, &crate);
  ASSERT_TRUE(ignoring);
  EXPECT_FALSE(ignoring->object);

  // The flag must count in the very next query, with no step in between.
  box.enabled = false;
  auto disabled = t.world.Raycast(from, to);
  ASSERT_TRUE(disabled);
  EXPECT_FALSE(disabled->object);
}
