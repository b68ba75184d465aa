// NavHeightMesh finds the ground nearest the asked height among the walkable triangles under a point:
// layers, gaps, slopes, steep faces, the grid's borders; and on rolling ground with a second layer it
// gives, bit for bit, what a scan of every triangle gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "platform/nav/NavHeightMesh.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

/// Flat quad at height y over x0..x1, z0..z1, facing up.
TriangleMesh Quad(float x0, float x1, float z0, float z1, float y) {
  TriangleMesh m;
  m.vertices = {{x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}};
  m.indices = {0, 1, 2, 1, 3, 2};
  return m;
}

/// The height a scan of every triangle of `m` finds: the nearest to `nearY` within `maxGap`, of
/// equally near ones the last; points on an edge (within the same slack) belong to both triangles.
std::optional<float> ScanHeight(const TriangleMesh& m, float x, float z, float nearY, float maxGap) {
  std::optional<float> best;
  float bestGap = maxGap;
  for (size_t t = 0; t < m.triangleCount(); ++t) {
    const Vec3& a = m.vertices[m.indices[t * 3]];
    const Vec3& b = m.vertices[m.indices[t * 3 + 1]];
    const Vec3& c = m.vertices[m.indices[t * 3 + 2]];
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    if (std::abs(d) < 1e-12f) continue;
    const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    const float w = 1 - u - v;
    if (u < -1e-5f || v < -1e-5f || w < -1e-5f) continue;
    const float y = u * a.y + v * b.y + w * c.y;
    if (std::abs(y - nearY) <= bestGap) {
      bestGap = std::abs(y - nearY);
      best = y;
    }
  }
  return best;
}

bool SameBits(std::optional<float> a, std::optional<float> b) {
  return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(float)) == 0);
}

}  // namespace

TEST(NavHeightMesh, FindsTheGroundNearestTheAskedHeight) {
  // Ground at 0 over -10..10, a bridge at 3 across it, a steep face standing on the ground.
  TriangleMesh world = test::Ground(10, 4);
  world.Append(Quad(-2, 2, -10, 10, 3));
  world.vertices.insert(world.vertices.end(), {{5, 0, 5}, {5.2f, 5, 5}, {5, 0, 6}});
  const uint32_t s = uint32_t(world.vertices.size()) - 3;
  world.indices.insert(world.indices.end(), {s, s + 2, s + 1});
  const NavHeightMesh ground(world, 45);
  EXPECT_EQ(ground.triangleCount(), 32u + 2u);  // the steep face is not ground

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float x, z, nearY, maxGap;
    std::optional<float> height;
  } cases[] = {
      {"open ground", 7, 7, 0.5f, 1, 0.0f},
      {"on the bridge", -1, -5, 2.8f, 1, 3.0f},
      {"under the bridge", -1, -5, 0.4f, 1, 0.0f},
      {"between the layers, both too far", -1, -5, 1.5f, 1, std::nullopt},
      {"equally near layers: the later triangle", -1, -5, 1.5f, 1.5f, 3.0f},
      {"at the steep face's height, the ground too far", 5.05f, 5.3f, 1.2f, 0.5f, std::nullopt},
      {"near corner of the grid", -10, -10, 0, 1, 0.0f},
      {"far corner of the grid", 10, 10, 0, 1, 0.0f},
      {"beyond the grid", 10.5f, 0, 0, 1, std::nullopt},
      {"before the grid", 0, -10.5f, 0, 1, std::nullopt},
      {"not a number", nan, 0, 0, 1, std::nullopt},
      {"infinitely far", 0, std::numeric_limits<float>::infinity(), 0, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto h = ground.HeightAt(c.x, c.z, c.nearY, c.maxGap);
    EXPECT_EQ(h.has_value(), c.height.has_value()) << c.what;
    if (h && c.height) {
      EXPECT_FLOAT_EQ(*h, *c.height) << c.what;
    }
  }

  // Two layers equally near, their triangles side by side in the grid: the later in the geometry wins,
  // whichever layer that is.
  for (const float first : {0.0f, 3.0f}) {
    TriangleMesh layers = Quad(0, 4, 0, 4, first);
    layers.Append(Quad(0, 4, 0, 4, 3 - first));
    const auto h = NavHeightMesh(layers, 45).HeightAt(1, 1, 1.5f, 2);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(*h, 3 - first) << "layer at " << first << " first";
  }

  const NavHeightMesh slope(test::Ground(10, 4, [](float x, float) { return 0.25f * x; }), 45);
  const auto h = slope.HeightAt(1.3f, 2.1f, 0, 1);
  ASSERT_TRUE(h.has_value());
  EXPECT_NEAR(*h, 0.325f, 1e-5f);

  EXPECT_TRUE(NavHeightMesh(Quad(0, 1, 0, 1, 0), 45).HeightAt(0.5f, 0.5f, 0, 1).has_value());
  EXPECT_TRUE(NavHeightMesh().empty());
  EXPECT_FALSE(NavHeightMesh().HeightAt(0, 0, 0, 1).has_value());
}

TEST(NavHeightMesh, SameHeightsAsAScanOfEveryTriangle) {
  // Rolling ground with a rolling deck above part of it; no face is too steep, so every triangle counts.
  TriangleMesh world = test::Ground(30, 45, [](float x, float z) {
    return 1.2f * std::sin(x * 0.3f) * std::cos(z * 0.23f) + 0.04f * z;
  });
  world.Append(test::Ground(9, 13, [](float x, float z) { return 2.5f + 0.3f * std::sin(x * 0.5f + z * 0.2f); }));
  const NavHeightMesh ground(world, 60);
  ASSERT_EQ(ground.triangleCount(), world.triangleCount());

  std::mt19937 rng(20261225);
  std::uniform_real_distribution<float> across(-31, 31), height(-2, 4);
  const float gaps[] = {0.3f, 1.0f, 3.0f, 100.0f};
  int found = 0, points = 0;
  const auto check = [&](float x, float z, float nearY, float maxGap) {
    const auto got = ground.HeightAt(x, z, nearY, maxGap);
    const auto want = ScanHeight(world, x, z, nearY, maxGap);
    ++points;
    found += got.has_value();
    EXPECT_TRUE(SameBits(got, want)) << "at " << x << ", " << z << " near " << nearY << " within " << maxGap
                                     << ": " << (got ? *got : nanf("")) << " vs " << (want ? *want : nanf(""));
  };
  for (int i = 0; i < 6000; ++i) check(across(rng), across(rng), height(rng), gaps[i % 4]);
  // Corners and edge midpoints of the triangles: on edges shared by two triangles.
  for (size_t t = 0; t < world.triangleCount(); t += 7) {
    const Vec3& a = world.vertices[world.indices[t * 3]];
    const Vec3& b = world.vertices[world.indices[t * 3 + 1]];
    check(a.x, a.z, a.y, 0.5f);
    check((a.x + b.x) / 2, (a.z + b.z) / 2, (a.y + b.y) / 2 + 0.1f, 1.0f);
  }
  EXPECT_GT(found, points / 2);
}
