#include "platform/nav/NavAvoidance.h"

#include <DetourCommon.h>
#include <DetourMath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/nav/Float4.h"

namespace hf {

namespace {

using namespace float4;

// Detour's constants.
constexpr float kPi = 3.14159265f;
constexpr float kSweepMinSpeedSqr = 0.0001f;  ///< slower relative motion never meets a circle
constexpr float kTouchDistance = 0.01f;       ///< an agent this near a wall stands on it
constexpr float kParallel = 1e-6f;            ///< a ray this parallel to a wall misses it

}  // namespace

void NavAvoidance::AddSegment(const float* p, const float* q) {
  if (mSegmentCount >= kMaxSegments) return;
  Segment& s = mSegments[mSegmentCount++];
  dtVcopy(s.p, p);
  dtVcopy(s.q, q);
}

void NavAvoidance::Prepare(const float* pos, float radius, const float* dvel) {
  // Detour's dtVnormalize, dtTriArea2D from the origin and sweep set-up, four circles at once.
  Circles& c = mCircles;
  for (int i = 0; i < mCircleCount; i += kLanes) {
    const F4 dx = Load(c.pX + i) - pos[0], dy = Load(c.pY + i) - pos[1], dz = Load(c.pZ + i) - pos[2];
    const F4 inv = 1.0f / Sqrt(dx * dx + dy * dy + dz * dz);
    const F4 dpX = dx * inv, dpZ = dz * inv;
    // Pass on the side the two wanted velocities already part to.
    const F4 dvX = Load(c.dvelX + i) - dvel[0], dvZ = Load(c.dvelZ + i) - dvel[2];
    const I4 right = dvX * dpZ - dpX * dvZ < 0.01f;
    Store(c.npX + i, right ? -dpZ : dpZ);
    Store(c.npZ + i, right ? dpX : -dpX);
    Store(c.dpX + i, dpX);
    Store(c.dpZ + i, dpZ);
    Store(c.sX + i, dx);
    Store(c.sZ + i, dz);
    const F4 r = radius + Load(c.rad + i);
    Store(c.c + i, (dx * dx + dz * dz) - r * r);
  }
  for (int i = 0; i < mSegmentCount; ++i) {
    Segment& s = mSegments[i];
    float t = 0;
    s.touch = dtDistancePtSegSqr2D(pos, s.p, s.q, t) < dtSqr(kTouchDistance);
    if (s.touch) {
      s.aX = -(s.q[2] - s.p[2]);
      s.aZ = s.q[0] - s.p[0];
      s.wX = s.wZ = s.vw = 0;
    } else {
      s.aX = s.q[0] - s.p[0];
      s.aZ = s.q[2] - s.p[2];
      s.wX = pos[0] - s.p[0];
      s.wZ = pos[2] - s.p[2];
      s.vw = s.aZ * s.wX - s.aX * s.wZ;
    }
  }
}

float NavAvoidance::Penalty(float vx, float vz, float vpen, float vcpen, float minPenalty) const {
  // Detour's early out: the time of impact below which the sample cannot win (its tests come after
  // the circles, which do not depend on it, so that the division overlaps them).
  const float minPen = minPenalty - vpen - vcpen;
  const float tThreshold = (mParams.weightToi / minPen - 0.1f) * mParams.horizTime;

  // The first time of impact, and how much the sample heads into the circles' wrong sides. Detour
  // gives up as soon as the time found so far falls below the threshold; as the time only falls,
  // that is when the least of them is below it, so all are found first and the least is compared.
  float tmin = mParams.horizTime;
  float side = 0;
  const Circles& c = mCircles;
  if (mCircleCount) {
    alignas(16) float sides[kCircleRoom], hits[kCircleRoom];
    const F4 wX = Splat(vx * 2 - mVel[0]), wZ = Splat(vz * 2 - mVel[2]);  // reciprocal velocity
    for (int i = 0; i < mCircleCount; i += kLanes) {
      const F4 abX = wX - Load(c.velX + i), abZ = wZ - Load(c.velZ + i);
      const F4 ahead = (Load(c.dpX + i) * abX + Load(c.dpZ + i) * abZ) * 0.5f + 0.5f;
      const F4 across = (Load(c.npX + i) * abX + Load(c.npZ + i) * abZ) * 2;
      const F4 least = ahead < across ? ahead : across;  // dtMin
      const F4 upper = least > 1.0f ? Splat(1.0f) : least;
      Store(sides + i, least < 0.0f ? Splat(0.0f) : upper);  // dtClamp to [0, 1]
      // Detour's sweep of the two circles.
      const F4 a = abX * abX + abZ * abZ;
      const F4 b = abX * Load(c.sX + i) + abZ * Load(c.sZ + i);
      const F4 d = b * b - a * Load(c.c + i);
      const F4 inv = 1.0f / a;
      const F4 rd = Sqrt(d);
      const F4 tEnter = (b - rd) * inv, tLeave = (b + rd) * inv;
      const F4 t = (tEnter < 0.0f) & (tLeave > 0.0f) ? -tEnter * 0.5f : tEnter;  // overlapping: the more, the sooner
      const I4 hit = ~(a < kSweepMinSpeedSqr) & ~(d < 0.0f) & (t >= 0.0f);
      Store(hits + i, hit ? t : Splat(HUGE_VALF));
    }
    for (int i = 0; i < mCircleCount; ++i) {
      side += sides[i];
      if (hits[i] < tmin) tmin = hits[i];
    }
  }
  if (tThreshold - mParams.horizTime > -FLT_EPSILON || tmin < tThreshold) return minPenalty;
  for (int i = 0; i < mSegmentCount; ++i) {
    const Segment& s = mSegments[i];
    float htmin = 0;
    if (s.touch) {
      if (s.aX * vx + s.aZ * vz < 0.0f) continue;  // away from the wall stood on
    } else {
      float d = vz * s.aX - vx * s.aZ;
      if (dtMathFabsf(d) < kParallel) continue;
      d = 1.0f / d;
      const float t = s.vw * d;
      if (t < 0 || t > 1) continue;
      const float along = (vz * s.wX - vx * s.wZ) * d;
      if (along < 0 || along > 1) continue;
      htmin = t;
    }
    htmin *= 2.0f;  // walls are avoided less
    if (htmin < tmin) {
      tmin = htmin;
      if (tmin < tThreshold) return minPenalty;
    }
  }
  if (mCircleCount) side /= float(mCircleCount);
  const float spen = mParams.weightSide * side;
  const float tpen = mParams.weightToi * (1.0f / (0.1f + tmin * mInvHorizTime));
  return vpen + vcpen + spen + tpen;
}

void NavAvoidance::SampleVelocityAdaptive(const float* pos, float radius, float vmax, const float* vel,
                                          const float* dvel, float* nvel, const dtObstacleAvoidanceParams& params) {
  Prepare(pos, radius, dvel);
  mParams = params;
  mVel = vel;
  mInvHorizTime = 1.0f / mParams.horizTime;
  const float invVmax = vmax > 0 ? 1.0f / vmax : FLT_MAX;
  // The side term is never negative and the time term never below its value at the horizon, so a
  // sample whose first two terms and that value reach the best penalty so far cannot win.
  const bool bounded = mParams.weightToi >= 0 && mParams.weightSide >= 0 && mParams.horizTime > 0;
  const float leastTimePenalty = mParams.weightToi * (1.0f / (0.1f + mParams.horizTime * mInvHorizTime));

  const int nd = dtClamp(int(mParams.adaptiveDivs), 1, DT_MAX_PATTERN_DIVS);
  const int nr = dtClamp(int(mParams.adaptiveRings), 1, DT_MAX_PATTERN_RINGS);
  const int depth = int(mParams.adaptiveDepth);
  if (nd != mTurnDivs) {
    const float da = (1.0f / float(nd)) * kPi * 2;
    sincosf(da, &mTurnSin, &mTurnCos);
    sincosf(da * 0.5f, &mHalfSin, &mHalfCos);
    mTurnDivs = nd;
  }
  const float ca = mTurnCos, sa = mTurnSin;

  // The pattern: the centre, and rings of falling size starting at the wanted direction (every other
  // ring turned by half a division) and turning both ways division by division.
  float dirs[2][2];
  {
    float x = dvel[0], z = dvel[2];
    float d = dtMathSqrtf(x * x + z * z);
    if (d != 0) {
      d = 1.0f / d;
      x *= d;
      z *= d;
    }
    dirs[0][0] = x;
    dirs[0][1] = z;
    dirs[1][0] = x * mHalfCos - z * mHalfSin;
    dirs[1][1] = x * mHalfSin + z * mHalfCos;
  }
  alignas(16) float patX[kPatternRoom], patZ[kPatternRoom];
  int npat = 0;
  const auto add = [&](float x, float z) {
    patX[npat] = x;
    patZ[npat] = z;
    ++npat;
  };
  add(0, 0);
  for (int j = 0; j < nr; ++j) {
    const float r = float(nr - j) / float(nr);
    const float* dir = dirs[j % 2];
    add(dir[0] * r, dir[1] * r);
    float x1 = patX[npat - 1], z1 = patZ[npat - 1], x2 = x1, z2 = z1;
    for (int i = 1; i < nd - 1; i += 2) {
      const float rx = x1 * ca + z1 * sa, rz = -x1 * sa + z1 * ca;  // clockwise
      const float lx = x2 * ca - z2 * sa, lz = x2 * sa + z2 * ca;   // counter-clockwise
      add(rx, rz);
      add(lx, lz);
      x1 = rx, z1 = rz, x2 = lx, z2 = lz;
    }
    if ((nd & 1) == 0) add(x2 * ca - z2 * sa, x2 * sa + z2 * ca);
  }
  for (int i = npat; i % kLanes; ++i) patX[i] = patZ[i] = 0;

  // Around the wanted velocity first, then around each round's best, half as wide each time. The
  // samples' positions, reach and first two penalty terms are worked out four at a time first.
  alignas(16) float sampleX[kPatternRoom], sampleZ[kPatternRoom], vpens[kPatternRoom], vcpens[kPatternRoom];
  alignas(16) int inReach[kPatternRoom];
  float cr = vmax * (1.0f - mParams.velBias);
  float res[2] = {dvel[0] * mParams.velBias, dvel[2] * mParams.velBias};
  const float limit = dtSqr(vmax + 0.001f);
  for (int k = 0; k < depth; ++k) {
    for (int i = 0; i < npat; i += kLanes) {
      const F4 vx = res[0] + Load(patX + i) * cr, vz = res[1] + Load(patZ + i) * cr;
      const I4 reach = ~(vx * vx + vz * vz > limit);
      std::memcpy(inReach + i, &reach, sizeof(reach));
      Store(sampleX + i, vx);
      Store(sampleZ + i, vz);
      // dtVdist2D to the wanted and to the current velocity.
      const F4 ex = dvel[0] - vx, ez = dvel[2] - vz;
      const F4 cx = vel[0] - vx, cz = vel[2] - vz;
      Store(vpens + i, mParams.weightDesVel * (Sqrt(ex * ex + ez * ez) * invVmax));
      Store(vcpens + i, mParams.weightCurVel * (Sqrt(cx * cx + cz * cz) * invVmax));
    }
    float minPenalty = FLT_MAX;
    float best[2] = {0, 0};
    for (int i = 0; i < npat; ++i) {
      if (!inReach[i]) continue;
      if (bounded && vpens[i] + vcpens[i] + leastTimePenalty >= minPenalty) continue;
      const float penalty = Penalty(sampleX[i], sampleZ[i], vpens[i], vcpens[i], minPenalty);
      if (penalty < minPenalty) {
        minPenalty = penalty;
        best[0] = sampleX[i];
        best[1] = sampleZ[i];
      }
    }
    res[0] = best[0];
    res[1] = best[1];
    cr *= 0.5f;
  }
  dtVset(nvel, res[0], 0, res[1]);
}

dtObstacleAvoidanceParams GameAvoidanceParams(int level) {
  static constexpr unsigned char kDivs[kAvoidanceLevels] = {5, 5, 7, 7};
  static constexpr unsigned char kRings[kAvoidanceLevels] = {2, 2, 2, 3};
  static constexpr unsigned char kDepth[kAvoidanceLevels] = {1, 2, 3, 3};
  const int i = std::clamp(level, 0, kAvoidanceLevels - 1);
  dtObstacleAvoidanceParams p{};
  p.velBias = 0.5f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  p.adaptiveDivs = kDivs[i];
  p.adaptiveRings = kRings[i];
  p.adaptiveDepth = kDepth[i];
  return p;
}

}  // namespace hf
