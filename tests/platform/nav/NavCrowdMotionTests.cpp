// After every update, the packed copy NavCrowd keeps of each agent's position, velocity and desired
// velocity (what the world writes to the objects) holds what the agent's own record holds: for agents
// walking, slowing at their goal, standing while others push through them, set going or stopped
// between updates, edited from outside as the world does when an object is moved, and off the mesh.
#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;

namespace {

bool SameBits(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

}  // namespace

TEST(NavCrowdMotion, PackedCopyHoldsWhatTheRecordsHold) {
  NavBuildSettings s;
  s.tileSize = 48;
  // Rolling ground: moves along the mesh change the heights, not only the integration.
  auto built = NavMesh::Build(test::Ground(30, 30, [](float x, float z) { return 0.6f * std::sin(x * 0.3f + z * 0.2f); }), s);
  ASSERT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  const std::unique_ptr<NavMesh> mesh = std::move(built).value();
  constexpr int kMax = 64;
  NavCrowd crowd;
  ASSERT_TRUE(crowd.Init(kMax, 1.0f, mesh->detourMesh()));
  dtCrowdAgentParams params{};
  params.radius = 0.4f;
  params.height = 2.0f;
  params.maxAcceleration = 8.0f;
  params.maxSpeed = 3.5f;
  params.collisionQueryRange = params.radius * 12;
  params.pathOptimizationRange = params.radius * 30;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                       DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  const auto send = [&](int idx, float x, float z) {
    const float to[3] = {x, 0, z}, half[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    float nearest[3];
    ASSERT_TRUE(dtStatusSucceed(mesh->detourQuery()->findNearestPoly(to, half, mesh->detourFilter(), &ref, nearest)));
    ASSERT_TRUE(crowd.RequestMoveTarget(idx, ref, nearest));
  };
  // A standing block, a column marching through it, and one agent far off the mesh.
  std::vector<int> standing, marching;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const float at[3] = {-2.0f + float(j), 0, -2.0f + float(i)};
      standing.push_back(crowd.AddAgent(at, params));
    }
  for (int i = 0; i < 8; ++i) {
    const float at[3] = {-15.0f - float(i), 0, -0.5f + 0.4f * float(i % 3)};
    marching.push_back(crowd.AddAgent(at, params));
  }
  const float far[3] = {500, 0, 500};
  const int lost = crowd.AddAgent(far, params);
  ASSERT_GE(lost, 0);
  ASSERT_EQ(crowd.agent(lost)->state, DT_CROWDAGENT_STATE_INVALID);
  for (int idx : marching) send(idx, 15, 0);

  std::vector<float> startX;
  for (int idx : standing) startX.push_back(crowd.agent(idx)->npos[0]);
  bool sawMoving = false, sawPushed = false;
  for (int update = 0; update < 150; ++update) {
    if (update == 40) send(standing[12], -10, 10);  // the middle one sets off
    if (update == 60) {
      // Moved by other code, as the world's follow-up does: new position, no velocity.
      dtCrowdAgent* ag = crowd.editableAgent(marching[3]);
      const float at[3] = {ag->npos[0] + 0.7f, ag->npos[1], ag->npos[2] + 0.3f};
      ag->corridor.movePosition(at, mesh->detourQuery(), mesh->detourFilter());
      dtVcopy(ag->npos, ag->corridor.getPos());
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->dvel, 0, 0, 0);
      crowd.CorridorEdited(marching[3]);
    }
    if (update == 90) crowd.RemoveAgent(marching[0]);
    crowd.Update(1.0f / 30);
    for (int i = 0; i < kMax; ++i) {
      const dtCrowdAgent& ag = *crowd.agent(i);
      if (!ag.active) continue;
      EXPECT_TRUE(SameBits(crowd.updatedPos(i), ag.npos)) << "agent " << i << ", update " << update;
      EXPECT_TRUE(SameBits(crowd.updatedVel(i), ag.vel)) << "agent " << i << ", update " << update;
      EXPECT_TRUE(SameBits(crowd.updatedDvel(i), ag.dvel)) << "agent " << i << ", update " << update;
      if (dtVlen(ag.vel) > 1) sawMoving = true;
    }
    for (size_t k = 0; k < standing.size(); ++k)
      if (k != 12 && std::fabs(crowd.agent(standing[k])->npos[0] - startX[k]) > 0.05f) sawPushed = true;
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(sawMoving);
  EXPECT_TRUE(sawPushed);
}
