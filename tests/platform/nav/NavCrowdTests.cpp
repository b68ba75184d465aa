// The neighbours NavCrowd gives each walking agent are its truly nearest six within its query range
// whose heights overlap its own, equally near ones in slot order, each with its squared distance
// across: checked against every pair, update after update, as crowds stand, close in, burst apart
// and pass through each other.
#include <gtest/gtest.h>

#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

constexpr float kCliffX = 20.0f;  ///< east of this the ground stands kCliffHeight higher
constexpr float kCliffHeight = 3.0f;

/// Flat ground 100 x 100 with a raised shelf along its east side, built once for the whole binary.
std::shared_ptr<NavMesh> ShelfMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    NavBuildSettings s;
    s.tileSize = 48;
    auto r = NavMesh::Build(test::Ground(50, 50, [](float x, float) { return x > kCliffX ? kCliffHeight : 0.0f; }), s);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::shared_ptr<NavMesh>(std::move(r).value()) : nullptr;
  }();
  return mesh;
}

/// Flat ground 400 x 400, built once for the whole binary.
std::shared_ptr<NavMesh> WideMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    NavBuildSettings s;
    s.tileSize = 64;
    auto r = NavMesh::Build(test::Ground(200, 25), s);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::shared_ptr<NavMesh>(std::move(r).value()) : nullptr;
  }();
  return mesh;
}

struct Placed {
  float x, z;
  bool sent = false;  ///< walks to (toX, toZ)
  float toX = 0, toZ = 0;
};

/// Agents on a grid of `nx` x `nz`, `step` apart from (x0, z0).
std::vector<Placed> Grid(int nx, int nz, float x0, float z0, float step) {
  std::vector<Placed> out;
  for (int i = 0; i < nz; ++i)
    for (int j = 0; j < nx; ++j) out.push_back({x0 + float(j) * step, z0 + float(i) * step});
  return out;
}

dtCrowdAgentParams Params() {
  dtCrowdAgentParams p{};
  p.radius = 0.4f;
  p.height = 2.0f;
  p.maxAcceleration = 40.0f;
  p.maxSpeed = 7.0f;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  return p;
}

struct Case {
  const char* name;
  std::function<std::vector<Placed>()> place;
  bool wide = false;  ///< on WideMesh, else on ShelfMesh
  /// Changes made from outside before update `update` (agents leaving, joining, resized).
  std::function<void(NavCrowd&, int update)> between = nullptr;
};

/// The nearest six of `ag` among `crowd`'s active agents, from every pair, as the crowd defines them.
std::vector<dtCrowdNeighbour> Expected(const NavCrowd& crowd, int self, int maxAgents) {
  const dtCrowdAgent& ag = *crowd.agent(self);
  std::vector<dtCrowdNeighbour> all;
  for (int j = 0; j < maxAgents; ++j) {
    const dtCrowdAgent& other = *crowd.agent(j);
    if (j == self || !other.active) continue;
    const float dx = ag.npos[0] - other.npos[0], dz = ag.npos[2] - other.npos[2];
    const float distSqr = dx * dx + dz * dz;
    if (distSqr > ag.params.collisionQueryRange * ag.params.collisionQueryRange) continue;
    if (std::fabs(ag.npos[1] - other.npos[1]) >= (ag.params.height + other.params.height) / 2.0f) continue;
    all.push_back({j, distSqr});
  }
  std::sort(all.begin(), all.end(), [](const dtCrowdNeighbour& a, const dtCrowdNeighbour& b) {
    return a.dist < b.dist || (a.dist == b.dist && a.idx < b.idx);
  });
  if (all.size() > size_t(DT_CROWDAGENT_MAX_NEIGHBOURS)) all.resize(DT_CROWDAGENT_MAX_NEIGHBOURS);
  return all;
}

}  // namespace

TEST(NavCrowdNeighbours, AreTheNearestSixInRangeEveryUpdate) {
  const Case cases[] = {
      // Whole rings of neighbours equally near: the lower slots win. Agents leave and join in their
      // midst, one where another stood.
      {"standing on a lattice, some leaving and joining", [] { return Grid(11, 11, -30, -30, 1.0f); }, false,
       [](NavCrowd& crowd, int update) {
         const float at[3] = {-25, 0, -25}, near[3] = {-22.5f, 0, -27.25f};
         if (update == 5) crowd.RemoveAgent(60);
         if (update == 8) crowd.RemoveAgent(61);
         if (update == 12) crowd.AddAgent(at, Params());  // into slot 60, where it stood
         if (update == 16) crowd.AddAgent(near, Params());  // into slot 61, elsewhere
       }},
      // A column walks past a block standing still.
      {"a column marching past a standing block",
       [] {
         auto g = Grid(6, 6, -30, 10, 1.2f);
         auto h = Grid(2, 6, -42, 18.5f, 1.0f);
         for (Placed& p : h) p = {p.x, p.z, true, p.x + 30, p.z};
         g.insert(g.end(), h.begin(), h.end());
         return g;
       }},
      {"a packed block bursting outward",
       [] {
         auto g = Grid(10, 10, -4.05f, -4.05f, 0.9f);
         for (Placed& p : g) p = {p.x, p.z, true, p.x * 5, p.z * 5};
         return g;
       }},
      {"two columns marching through each other",
       [] {
         auto g = Grid(4, 12, -12, 20, 1.0f);
         auto h = Grid(4, 12, 9, 20.5f, 1.0f);
         for (Placed& p : g) p = {p.x, p.z, true, p.x + 24, p.z};
         for (Placed& p : h) p = {p.x, p.z, true, p.x - 24, p.z};
         g.insert(g.end(), h.begin(), h.end());
         return g;
       }},
      // Fewer than six in range, then more as they close in.
      {"scattered wider than the range, gathering",
       [] {
         auto g = Grid(6, 6, -40, 10, 5.0f);
         for (Placed& p : g) p = {p.x, p.z, true, -27.5f, 22.5f};
         return g;
       }},
      // Below and on the shelf (whose walkable top starts past its steep rise), near across but too
      // far apart in height to count, until one grows tall enough to reach across and another looks
      // farther.
      {"either side of a cliff",
       [] {
         auto g = Grid(1, 8, kCliffX - 1.2f, -20, 2.5f);
         auto h = Grid(1, 8, kCliffX + 3.0f, -20, 2.5f);
         g.insert(g.end(), h.begin(), h.end());
         return g;
       },
       false,
       [](NavCrowd& crowd, int update) {
         dtCrowdAgentParams p = Params();
         if (update == 6) {
           p.height = 5.0f;
           crowd.UpdateAgentParameters(3, p);
         }
         if (update == 10) {
           p.collisionQueryRange = 9.0f;
           crowd.UpdateAgentParameters(12, p);
         }
       }},
      // So few over so wide a field that the index keeps only the cells in use.
      {"two crowds at opposite corners of a wide field",
       [] {
         auto g = Grid(5, 5, -185, -185, 1.5f);
         auto h = Grid(5, 5, 175, 175, 1.5f);
         for (Placed& p : g) p = {p.x, p.z, true, -170, -180};
         for (Placed& p : h) p = {p.x, p.z, true, 185, 176};
         g.insert(g.end(), h.begin(), h.end());
         return g;
       },
       true},
  };
  bool sawFull = false, sawShort = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<NavMesh> mesh = c.wide ? WideMesh() : ShelfMesh();
    ASSERT_TRUE(mesh);
    const std::vector<Placed> placed = c.place();
    const int maxAgents = int(placed.size()) + 3;
    NavCrowd crowd;
    ASSERT_TRUE(crowd.Init(maxAgents, 1.0f, mesh->detourMesh()));
    const dtCrowdAgentParams params = Params();
    const float half[3] = {2, 4, 2};
    for (const Placed& p : placed) {
      const float at[3] = {p.x, p.x > kCliffX ? kCliffHeight : 0.0f, p.z};
      const int idx = crowd.AddAgent(at, params);
      ASSERT_GE(idx, 0);
      if (!p.sent) continue;
      const float to[3] = {p.toX, 0, p.toZ};
      dtPolyRef ref = 0;
      float nearest[3];
      ASSERT_TRUE(dtStatusSucceed(mesh->detourQuery()->findNearestPoly(to, half, mesh->detourFilter(), &ref, nearest)));
      ASSERT_TRUE(crowd.RequestMoveTarget(idx, ref, nearest));
    }
    for (int update = 0; update < 60; ++update) {
      if (c.between) c.between(crowd, update);
      // The search reads the positions the agents start the update at.
      std::vector<std::vector<dtCrowdNeighbour>> expected(static_cast<size_t>(maxAgents));
      for (int i = 0; i < maxAgents; ++i)
        if (crowd.agent(i)->active) expected[size_t(i)] = Expected(crowd, i, maxAgents);
      crowd.Update(1.0f / 20);
      for (int i = 0; i < maxAgents; ++i) {
        const dtCrowdAgent& ag = *crowd.agent(i);
        if (!ag.active || ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        const std::vector<dtCrowdNeighbour>& want = expected[size_t(i)];
        ASSERT_EQ(ag.nneis, int(want.size())) << "agent " << i << ", update " << update;
        for (size_t k = 0; k < want.size(); ++k) {
          EXPECT_EQ(ag.neis[k].idx, want[k].idx) << "agent " << i << ", update " << update << ", neighbour " << k;
          EXPECT_EQ(ag.neis[k].dist, want[k].dist) << "agent " << i << ", update " << update << ", neighbour " << k;
        }
        (want.size() == size_t(DT_CROWDAGENT_MAX_NEIGHBOURS) ? sawFull : sawShort) = true;
      }
      if (testing::Test::HasFailure()) return;
    }
  }
  // The crowds hold both agents with a full set and agents with fewer near.
  EXPECT_TRUE(sawFull);
  EXPECT_TRUE(sawShort);
}
