// NavAvoidance picks the very velocity Detour's avoidance query picks, bit for bit, over random
// neighbours and walls: crowded, overlapping, touching walls, still or fast, near the origin or far.
#include <gtest/gtest.h>

#include <DetourObstacleAvoidance.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/nav/NavAvoidance.h"

using namespace hf;

namespace {

struct Case {
  float pos[3], vel[3], dvel[3];
  float radius = 0.4f, vmax = 4;
  int circles = 0, segments = 0;
  float circlePos[NavAvoidance::kMaxCircles][3], circleRadius[NavAvoidance::kMaxCircles];
  float circleVel[NavAvoidance::kMaxCircles][3], circleDvel[NavAvoidance::kMaxCircles][3];
  float segP[NavAvoidance::kMaxSegments][3], segQ[NavAvoidance::kMaxSegments][3];
  dtObstacleAvoidanceParams params{};
};

/// The game's avoidance settings (coarse to fine), or random ones.
dtObstacleAvoidanceParams RandomParams(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  const int level = int(rng() % 6);
  if (level < kAvoidanceLevels) return GameAvoidanceParams(level);
  dtObstacleAvoidanceParams p = GameAvoidanceParams(0);
  // Odd divisions only: with an even number Detour samples a point it never set.
  p.adaptiveDivs = static_cast<unsigned char>(1 + 2 * (rng() % 16));
  p.adaptiveRings = static_cast<unsigned char>(1 + rng() % 4);
  p.adaptiveDepth = static_cast<unsigned char>(rng() % 6);
  p.velBias = unit(rng);
  p.weightDesVel = 4 * unit(rng);
  p.weightCurVel = 2 * unit(rng);
  p.weightSide = 2 * unit(rng);
  p.weightToi = 5 * unit(rng);
  p.horizTime = 0.1f + 5 * unit(rng);
  if (level == 5 && rng() % 4 == 0) p.weightSide = -p.weightSide;  // no bound on the penalty then
  return p;
}

Case RandomCase(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1), sym(-1, 1);
  Case c;
  const float far = rng() % 4 == 0 ? 1000.0f : 0.0f;
  c.pos[0] = far + 50 * sym(rng);
  c.pos[1] = 5 * sym(rng);
  c.pos[2] = -far + 50 * sym(rng);
  c.radius = 0.2f + unit(rng);
  c.vmax = rng() % 10 == 0 ? 0.0f : 0.5f + 6 * unit(rng);
  const auto velocity = [&](float* v, float scale) {
    const int kind = int(rng() % 5);
    v[0] = kind == 0 ? 0 : scale * sym(rng);
    v[1] = kind == 1 ? sym(rng) : 0;
    v[2] = kind == 0 ? 0 : scale * sym(rng);
  };
  velocity(c.vel, c.vmax);
  velocity(c.dvel, c.vmax * 1.2f);
  c.circles = int(rng() % (NavAvoidance::kMaxCircles + 1));
  const float spread = rng() % 2 ? 2.0f : 8.0f;  // packed or loose
  for (int i = 0; i < c.circles; ++i) {
    c.circleRadius[i] = rng() % 3 ? c.radius : 0.2f + unit(rng);
    for (int k = 0; k < 3; k += 2) c.circlePos[i][k] = c.pos[k] + spread * sym(rng);
    c.circlePos[i][1] = c.pos[1] + 0.5f * sym(rng);
    if (rng() % 20 == 0) std::memcpy(c.circlePos[i], c.pos, sizeof(c.pos));  // right on top
    velocity(c.circleVel[i], c.vmax);
    velocity(c.circleDvel[i], c.vmax);
  }
  c.segments = rng() % 3 ? 0 : int(rng() % (NavAvoidance::kMaxSegments + 1));
  for (int i = 0; i < c.segments; ++i) {
    for (int k = 0; k < 3; ++k) {
      c.segP[i][k] = c.pos[k] + 6 * sym(rng);
      c.segQ[i][k] = c.segP[i][k] + 6 * sym(rng);
    }
    if (rng() % 4 == 0) {
      // The agent stands on the wall.
      const float t = unit(rng);
      for (int k = 0; k < 3; k += 2) {
        const float d = c.segQ[i][k] - c.segP[i][k];
        c.segP[i][k] = c.pos[k] - t * d;
        c.segQ[i][k] = c.segP[i][k] + d;
      }
    }
  }
  c.params = RandomParams(rng);
  return c;
}

}  // namespace

TEST(NavAvoidance, PicksDetoursVelocityBitForBit) {
  std::unique_ptr<dtObstacleAvoidanceQuery, decltype(&dtFreeObstacleAvoidanceQuery)> detour(
      dtAllocObstacleAvoidanceQuery(), &dtFreeObstacleAvoidanceQuery);
  ASSERT_TRUE(detour && detour->init(NavAvoidance::kMaxCircles, NavAvoidance::kMaxSegments));
  NavAvoidance ours;
  std::mt19937 rng(20261225);
  int steered = 0;  // cases where the obstacles changed the answer
  constexpr int kCases = 40000;
  for (int n = 0; n < kCases; ++n) {
    const Case c = RandomCase(rng);
    detour->reset();
    ours.Reset();
    for (int i = 0; i < c.circles; ++i) {
      detour->addCircle(c.circlePos[i], c.circleRadius[i], c.circleVel[i], c.circleDvel[i]);
      ours.AddCircle(c.circlePos[i], c.circleRadius[i], c.circleVel[i], c.circleDvel[i]);
    }
    for (int i = 0; i < c.segments; ++i) {
      detour->addSegment(c.segP[i], c.segQ[i]);
      ours.AddSegment(c.segP[i], c.segQ[i]);
    }
    float want[3] = {1, 2, 3}, got[3] = {4, 5, 6};
    detour->sampleVelocityAdaptive(c.pos, c.radius, c.vmax, c.vel, c.dvel, want, &c.params, nullptr);
    ours.SampleVelocityAdaptive(c.pos, c.radius, c.vmax, c.vel, c.dvel, got, c.params);
    ASSERT_EQ(std::memcmp(want, got, sizeof(want)), 0)
        << "case " << n << ": Detour (" << want[0] << ", " << want[1] << ", " << want[2] << "), ours (" << got[0]
        << ", " << got[1] << ", " << got[2] << ") with " << c.circles << " circles, " << c.segments
        << " walls, divisions " << int(c.params.adaptiveDivs) << ", rings " << int(c.params.adaptiveRings)
        << ", depth " << int(c.params.adaptiveDepth);
    if (c.circles + c.segments > 0) {
      float alone[3];
      detour->reset();
      detour->sampleVelocityAdaptive(c.pos, c.radius, c.vmax, c.vel, c.dvel, alone, &c.params, nullptr);
      if (std::memcmp(alone, want, sizeof(alone)) != 0) ++steered;
    }
  }
  EXPECT_GT(steered, kCases / 10);  // the obstacles mattered often enough for the comparison to mean something
}

TEST(NavAvoidance, ObstaclesPastTheRoomAreLeftOutAsDetourLeavesThemOut) {
  std::unique_ptr<dtObstacleAvoidanceQuery, decltype(&dtFreeObstacleAvoidanceQuery)> detour(
      dtAllocObstacleAvoidanceQuery(), &dtFreeObstacleAvoidanceQuery);
  ASSERT_TRUE(detour && detour->init(NavAvoidance::kMaxCircles, NavAvoidance::kMaxSegments));
  NavAvoidance ours;
  const dtObstacleAvoidanceParams p = GameAvoidanceParams(2);
  const float pos[3] = {0, 0, 0}, vel[3] = {1, 0, 0}, dvel[3] = {2, 0, 0}, still[3] = {0, 0, 0};
  // Ten circles ahead: the first six count; the last ones, right in the way, would change the answer.
  for (int i = 0; i < 10; ++i) {
    const float at[3] = {i < 6 ? -3.0f - float(i) : 1.0f + 0.1f * float(i), 0, i < 6 ? 2.0f : 0.0f};
    detour->addCircle(at, 0.4f, still, still);
    ours.AddCircle(at, 0.4f, still, still);
  }
  // Eleven walls.
  for (int i = 0; i < 11; ++i) {
    const float p0[3] = {-5, 0, -1.0f - float(i)}, p1[3] = {5, 0, -1.0f - float(i)};
    detour->addSegment(p0, p1);
    ours.AddSegment(p0, p1);
  }
  float want[3], got[3];
  detour->sampleVelocityAdaptive(pos, 0.4f, 3, vel, dvel, want, &p, nullptr);
  ours.SampleVelocityAdaptive(pos, 0.4f, 3, vel, dvel, got, p);
  EXPECT_EQ(std::memcmp(want, got, sizeof(want)), 0);
  EXPECT_GT(got[0], 1.0f);  // free to go ahead: the circles in the way were not taken
}
