// Velocity planning for one agent among its neighbours (moving circles) and walls (segments):
// DetourCrowd's adaptive sampling (dtObstacleAvoidanceQuery::sampleVelocityAdaptive, as the system's
// library builds it), the same float operations in the same order, so it picks the same velocity to the
// last bit. What stays the same from one sampled velocity to the next (each circle's offset, side
// normal and overlap term, each wall's terms, the pattern's turns) is worked out once per agent, and a
// sample whose penalty can be shown to reach the best one so far from its two cheap terms skips the
// obstacles: its penalty could not have won.
#pragma once

#include <DetourObstacleAvoidance.h>

namespace hf {

class NavAvoidance {
 public:
  static constexpr int kMaxCircles = 6;   ///< the room DetourCrowd gives its avoidance query
  static constexpr int kMaxSegments = 8;

  /// Forgets the obstacles.
  void Reset() {
    mCircleCount = 0;
    mSegmentCount = 0;
  }
  /// A neighbour at `pos` of `radius`, moving at `vel` and wanting `dvel`; none past kMaxCircles.
  void AddCircle(const float* pos, float radius, const float* vel, const float* dvel) {
    if (mCircleCount >= kMaxCircles) return;
    Circles& c = mCircles;
    const int i = mCircleCount++;
    c.pX[i] = pos[0];
    c.pY[i] = pos[1];
    c.pZ[i] = pos[2];
    c.rad[i] = radius;
    c.velX[i] = vel[0];
    c.velZ[i] = vel[2];
    c.dvelX[i] = dvel[0];
    c.dvelZ[i] = dvel[2];
  }
  /// A wall from `p` to `q`; none past kMaxSegments.
  void AddSegment(const float* p, const float* q);

  /// The velocity (into `nvel`) for an agent at `pos` of `radius`, at most `vmax` fast, moving at `vel`
  /// and wanting `dvel`, sampled in rings around the wanted velocity that narrow `params.adaptiveDepth`
  /// times. Divisions of a ring are best odd: with an even number Detour samples an unset point, where
  /// this takes the ring's last point.
  void SampleVelocityAdaptive(const float* pos, float radius, float vmax, const float* vel, const float* dvel,
                              float* nvel, const dtObstacleAvoidanceParams& params);

 private:
  static constexpr int kLanes = 4;
  static constexpr int kCircleRoom = (kMaxCircles + kLanes - 1) / kLanes * kLanes;
  static constexpr int kMaxPattern = DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1;
  static constexpr int kPatternRoom = (kMaxPattern + kLanes - 1) / kLanes * kLanes;

  // Circles, one array per value so that four are worked on at once.
  struct Circles {
    alignas(16) float pX[kCircleRoom], pY[kCircleRoom], pZ[kCircleRoom], rad[kCircleRoom];
    alignas(16) float velX[kCircleRoom], velZ[kCircleRoom], dvelX[kCircleRoom], dvelZ[kCircleRoom];
    // For the agent being planned:
    alignas(16) float dpX[kCircleRoom], dpZ[kCircleRoom];  ///< unit direction to the circle
    alignas(16) float npX[kCircleRoom], npZ[kCircleRoom];  ///< the side to pass it on
    alignas(16) float sX[kCircleRoom], sZ[kCircleRoom];    ///< offset to the circle
    alignas(16) float c[kCircleRoom];  ///< squared distance less the squared sum of the radii (< 0: overlapping)
  };
  struct Segment {
    float p[3], q[3];
    // For the agent being planned:
    bool touch;      ///< the agent stands on it
    float aX, aZ;    ///< touching: its normal; else its direction
    float wX, wZ;    ///< from its start to the agent
    float vw;        ///< the cross product of direction and `w`
  };

  void Prepare(const float* pos, float radius, const float* dvel);
  /// Detour's penalty of velocity (`vx`, `vz`) whose first two terms are `vpen` and `vcpen`, or
  /// `minPenalty` where it gives up early; either way the sample wins only if the value is below it.
  float Penalty(float vx, float vz, float vpen, float vcpen, float minPenalty) const;

  Circles mCircles{};
  Segment mSegments[kMaxSegments];
  int mCircleCount = 0, mSegmentCount = 0;

  // The sampling in progress.
  dtObstacleAvoidanceParams mParams{};
  const float* mVel = nullptr;
  float mInvHorizTime = 0;

  // The pattern's turns, for the last number of divisions asked for.
  int mTurnDivs = -1;
  float mTurnCos = 0, mTurnSin = 0, mHalfCos = 0, mHalfSin = 0;
};

/// Levels of the game's obstacle avoidance, from coarse (0) to fine velocity sampling.
constexpr int kAvoidanceLevels = 4;

/// The game's avoidance settings for `level` (clamped to the levels above).
dtObstacleAvoidanceParams GameAvoidanceParams(int level);

}  // namespace hf
