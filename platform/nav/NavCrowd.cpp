#include "platform/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourMath.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace hf {

namespace {

// DetourCrowd's constants.
constexpr int kMaxItersPerUpdate = 100;     ///< path queue search steps per update
constexpr int kPathQueueNodes = 4096;
constexpr int kCommonNodes = 512;           ///< search nodes of the local queries
constexpr int kMaxPathResult = 256;         ///< polygons in a corridor
constexpr int kQuickSearchPolys = 32;
constexpr int kQuickSearchIters = 20;
constexpr int kPathRequestsPerUpdate = 8;
constexpr float kTopologyOptSeconds = 0.5f;
constexpr int kCheckLookahead = 10;
constexpr float kTargetReplanDelay = 1.0f;  ///< [s]
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;
constexpr float kCellRadii = 3.0f;          ///< rows of neighbour cells are this many of the largest radius deep
constexpr int kCellsPerRowDepth = 3;        ///< and their cells a third of that wide
constexpr int kMaxVisited = 16;             ///< polygons a move along the mesh records
constexpr float kGuessGrowth = 1.2f;        ///< a neighbour search first looks this much (squared) beyond the last one's farthest

bool HasPathTarget(const dtCrowdAgent& ag) {
  return ag.targetState != DT_CROWDAGENT_TARGET_NONE && ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

void Integrate(dtCrowdAgent& ag, float dt) {
  const float maxDelta = ag.params.maxAcceleration * dt;
  float dv[3];
  dtVsub(dv, ag.nvel, ag.vel);
  const float ds = dtVlen(dv);
  if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
  dtVadd(ag.vel, ag.vel, dv);
  if (dtVlen(ag.vel) > 0.0001f)
    dtVmad(ag.npos, ag.npos, ag.vel, dt);
  else
    dtVset(ag.vel, 0, 0, 0);
}

float DistanceToGoal(const dtCrowdAgent& ag, float range) {
  if (!ag.ncorners) return range;
  if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
    return dtMin(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
  return range;
}

void SmoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
  if (!ag.ncorners) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  const float* p0 = &ag.cornerVerts[0];
  const float* p1 = &ag.cornerVerts[dtMin(1, ag.ncorners - 1) * 3];
  float dir0[3], dir1[3];
  dtVsub(dir0, p0, ag.npos);
  dtVsub(dir1, p1, ag.npos);
  dir0[1] = 0;
  dir1[1] = 0;
  const float len0 = dtVlen(dir0);
  const float len1 = dtVlen(dir1);
  if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
  dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
  dir[1] = 0;
  dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
  dtVnormalize(dir);
}

void StraightSteerDirection(const dtCrowdAgent& ag, float* dir) {
  if (!ag.ncorners) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  dtVsub(dir, &ag.cornerVerts[0], ag.npos);
  dir[1] = 0;
  dtVnormalize(dir);
}

/// Keeps the `maxAgents` agents with the greatest `key`, the first met winning ties.
template <typename Key>
int AddToQueue(dtCrowdAgent* ag, dtCrowdAgent** queue, int n, int maxAgents, Key key) {
  int slot = 0;
  if (!n) {
    slot = 0;
  } else if (key(*ag) <= key(*queue[n - 1])) {
    if (n >= maxAgents) return n;
    slot = n;
  } else {
    int i = 0;
    while (i < n && !(key(*ag) >= key(*queue[i]))) ++i;
    const int count = dtMin(n - i, maxAgents - (i + 1));
    if (count > 0) std::memmove(&queue[i + 1], &queue[i], sizeof(dtCrowdAgent*) * size_t(count));
    slot = i;
  }
  queue[slot] = ag;
  return dtMin(n + 1, maxAgents);
}

int CellOf(float v, float inv) { return int(dtMathFloorf(v * inv)); }

}  // namespace

NavCrowd::~NavCrowd() {
  dtFreeNavMeshQuery(mQuery);
}

bool NavCrowd::Init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
  mMaxAgents = std::max(1, maxAgents);
  dtVset(mPlacementHalfExtents, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
  mCellSize = maxAgentRadius * kCellRadii;
  mInvCellSize = 1.0f / mCellSize;
  mCellWidth = mCellSize / float(kCellsPerRowDepth);
  mInvCellWidth = 1.0f / mCellWidth;
  // The game's avoidance levels; the ones past them sample as finely as the last.
  for (int i = 0; i < int(std::size(mAvoidance)); ++i) mAvoidance[size_t(i)] = GameAvoidanceParams(i);
  mPathResult.assign(kMaxPathResult, 0);
  mMovePath.assign(kMaxPathResult, 0);
  if (!mPathQueue.init(kMaxPathResult, kPathQueueNodes, nav)) return false;
  mAgents.reset(new dtCrowdAgent[size_t(mMaxAgents)]());
  mFirstFree = 0;
  mSettled.assign(size_t(mMaxAgents), Settle{});
  mBoundaryChecked.assign(size_t(mMaxAgents), Checked{});
  mNear.assign(size_t(mMaxAgents), Near{});
  mCornerEnds.assign(size_t(mMaxAgents), NavCornerEnd{});
  mFarthestKept.assign(size_t(mMaxAgents), 0.0f);
  for (int i = 0; i < mMaxAgents; ++i) {
    mAgents[size_t(i)].active = false;
    if (!mAgents[size_t(i)].corridor.init(kMaxPathResult)) return false;
  }
  mActiveDirty = true;
  mQuery = dtAllocNavMeshQuery();
  if (!mQuery || dtStatusFailed(mQuery->init(nav, kCommonNodes))) return false;
  mHeights = NavPolyHeights(mQuery);
  return true;
}

void NavCrowd::UpdateAgentParameters(int index, const dtCrowdAgentParams& params) {
  if (index < 0 || index >= mMaxAgents) return;
  mAgents[size_t(index)].params = params;
}

int NavCrowd::AddAgent(const float* pos, const dtCrowdAgentParams& params) {
  int idx = -1;
  for (int i = mFirstFree; i < mMaxAgents; ++i)
    if (!mAgents[size_t(i)].active) {
      idx = i;
      break;
    }
  if (idx < 0) return -1;
  mFirstFree = idx + 1;
  dtCrowdAgent& ag = mAgents[size_t(idx)];
  UpdateAgentParameters(idx, params);
  float nearest[3];
  dtPolyRef ref = 0;
  dtVcopy(nearest, pos);
  if (dtStatusFailed(mQuery->findNearestPoly(pos, mPlacementHalfExtents, FilterOf(ag), &ref, nearest))) {
    dtVcopy(nearest, pos);
    ref = 0;
  }
  ag.corridor.reset(ref, nearest);
  ag.boundary.reset();
  ag.partial = false;
  ag.topologyOptTime = 0;
  ag.targetReplanTime = 0;
  ag.nneis = 0;
  dtVset(ag.dvel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  dtVset(ag.vel, 0, 0, 0);
  dtVcopy(ag.npos, nearest);
  ag.desiredSpeed = 0;
  ag.state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
  ag.targetState = DT_CROWDAGENT_TARGET_NONE;
  ag.active = true;
  mSettled[size_t(idx)] = Settle{};
  mActiveDirty = true;
  return idx;
}

void NavCrowd::CorridorEdited(int index) {
  if (index >= 0 && index < mMaxAgents) mSettled[size_t(index)] = Settle{};
}

void NavCrowd::RemoveAgent(int index) {
  if (index < 0 || index >= mMaxAgents) return;
  mAgents[size_t(index)].active = false;
  mFirstFree = std::min(mFirstFree, index);
  mActiveDirty = true;
}

void NavCrowd::RequestReplan(int index, dtPolyRef ref, const float* pos) {
  dtCrowdAgent& ag = mAgents[size_t(index)];
  ag.targetRef = ref;
  dtVcopy(ag.targetPos, pos);
  ag.targetPathqRef = DT_PATHQ_INVALID;
  ag.targetReplan = true;
  ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
}

bool NavCrowd::RequestMoveTarget(int index, dtPolyRef ref, const float* pos) {
  if (index < 0 || index >= mMaxAgents || !ref) return false;
  dtCrowdAgent& ag = mAgents[size_t(index)];
  ag.targetRef = ref;
  dtVcopy(ag.targetPos, pos);
  ag.targetPathqRef = DT_PATHQ_INVALID;
  ag.targetReplan = false;
  ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
  return true;
}

bool NavCrowd::ValidPoly(dtPolyRef ref, const dtCrowdAgent& ag) {
  // dtNavMeshQuery::isValidPolyRef. Neither the mesh nor the filters change under the crowd, so a
  // polygon that passed a filter once passes it for good: that is remembered per polygon.
  const dtNavMesh* nav = mQuery->getAttachedNavMesh();
  unsigned int salt = 0, it = 0, ip = 0;
  nav->decodePolyId(ref, salt, it, ip);
  const unsigned char filter = ag.params.queryFilterType;
  if (ref != 0 && it < mKnownPolys.size() && ip < mKnownPolys[it].size()) {
    const KnownPoly& k = mKnownPolys[it][ip];
    if (k.ref == ref && k.filter == filter) return true;
  }
  if (!mQuery->isValidPolyRef(ref, FilterOf(ag))) return false;
  if (it >= mKnownPolys.size()) mKnownPolys.resize(size_t(it) + 1);
  if (mKnownPolys[it].empty()) {
    const dtMeshTile* tile = nav->getTile(int(it));
    mKnownPolys[it].assign(size_t(tile->header->polyCount), KnownPoly{});
  }
  if (ip < mKnownPolys[it].size()) mKnownPolys[it][ip] = KnownPoly{ref, filter};
  return true;
}

void NavCrowd::CheckPathValidity(float dt) {
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    ag.targetReplanTime += dt;
    bool replan = false;
    const int idx = IndexOf(agp);
    float agentPos[3];
    dtPolyRef agentRef = ag.corridor.getFirstPoly();
    dtVcopy(agentPos, ag.npos);
    if (!ValidPoly(agentRef, ag)) {
      // The agent's polygon went away: onto the nearest one, keeping the rest of the path.
      float nearest[3];
      dtVcopy(nearest, agentPos);
      agentRef = 0;
      mQuery->findNearestPoly(ag.npos, mPlacementHalfExtents, FilterOf(ag), &agentRef, nearest);
      dtVcopy(agentPos, nearest);
      if (!agentRef) {
        ag.corridor.reset(0, agentPos);
        ag.partial = false;
        ag.boundary.reset();
        ag.state = DT_CROWDAGENT_STATE_INVALID;
        continue;
      }
      ag.corridor.fixPathStart(agentRef, agentPos);
      ag.boundary.reset();
      dtVcopy(ag.npos, agentPos);
      replan = true;
    }
    if (!HasPathTarget(ag)) continue;
    if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED) {
      if (!ValidPoly(ag.targetRef, ag)) {
        float nearest[3];
        dtVcopy(nearest, ag.targetPos);
        ag.targetRef = 0;
        mQuery->findNearestPoly(ag.targetPos, mPlacementHalfExtents, FilterOf(ag), &ag.targetRef, nearest);
        dtVcopy(ag.targetPos, nearest);
        replan = true;
      }
      if (!ag.targetRef) {
        ag.corridor.reset(agentRef, agentPos);
        ag.partial = false;
        ag.targetState = DT_CROWDAGENT_TARGET_NONE;
      }
    }
    // dtPathCorridor::isValid: the first polygons of the path all still pass the filter (the first
    // is the agent's own, found valid above).
    const int lookahead = std::min(ag.corridor.getPathCount(), kCheckLookahead);
    for (int i = 1; i < lookahead && !replan; ++i)
      if (!ValidPoly(ag.corridor.getPath()[i], ag)) replan = true;
    // Near the end of a path that stops short of the goal: plan again.
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetReplanTime > kTargetReplanDelay &&
        ag.corridor.getPathCount() < kCheckLookahead && ag.corridor.getLastPoly() != ag.targetRef)
      replan = true;
    if (replan && ag.targetState != DT_CROWDAGENT_TARGET_NONE) RequestReplan(idx, ag.targetRef, ag.targetPos);
  }
}

void NavCrowd::UpdateMoveRequests() {
  dtCrowdAgent* queue[kPathRequestsPerUpdate];
  int nqueue = 0;
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state == DT_CROWDAGENT_STATE_INVALID || !HasPathTarget(ag)) continue;
    if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
      const dtPolyRef* path = ag.corridor.getPath();
      const int npath = ag.corridor.getPathCount();
      float reqPos[3];
      dtPolyRef reqPath[kQuickSearchPolys];
      int reqPathCount = 0;
      // A quick search toward the goal, so the agent sets off at once.
      mQuery->initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, FilterOf(ag));
      mQuery->updateSlicedFindPath(kQuickSearchIters, nullptr);
      dtStatus status = ag.targetReplan
                            ? mQuery->finalizeSlicedFindPathPartial(path, npath, reqPath, &reqPathCount, kQuickSearchPolys)
                            : mQuery->finalizeSlicedFindPath(reqPath, &reqPathCount, kQuickSearchPolys);
      if (!dtStatusFailed(status) && reqPathCount > 0) {
        if (reqPath[reqPathCount - 1] != ag.targetRef) {
          // Partial: aim at the nearest point of the last polygon reached.
          status = mQuery->closestPointOnPoly(reqPath[reqPathCount - 1], ag.targetPos, reqPos, nullptr);
          if (dtStatusFailed(status)) reqPathCount = 0;
        } else {
          dtVcopy(reqPos, ag.targetPos);
        }
      } else {
        reqPathCount = 0;
      }
      if (!reqPathCount) {
        dtVcopy(reqPos, ag.npos);
        reqPath[0] = path[0];
        reqPathCount = 1;
      }
      ag.corridor.setCorridor(reqPos, reqPath, reqPathCount);
      ag.boundary.reset();
      ag.partial = false;
      if (reqPath[reqPathCount - 1] == ag.targetRef) {
        ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        ag.targetReplanTime = 0.0;
      } else {
        ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;  // longer or unreachable: a full plan
      }
    }
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
      nqueue = AddToQueue(agp, queue, nqueue, kPathRequestsPerUpdate,
                          [](const dtCrowdAgent& a) { return a.targetReplanTime; });
  }
  for (int i = 0; i < nqueue; ++i) {
    dtCrowdAgent& ag = *queue[i];
    ag.targetPathqRef = mPathQueue.request(ag.corridor.getLastPoly(), ag.targetRef, ag.corridor.getTarget(),
                                           ag.targetPos, FilterOf(ag));
    if (ag.targetPathqRef != DT_PATHQ_INVALID) ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
  }

  mPathQueue.update(kMaxItersPerUpdate);

  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
    dtStatus status = mPathQueue.getRequestStatus(ag.targetPathqRef);
    if (dtStatusFailed(status)) {
      ag.targetPathqRef = DT_PATHQ_INVALID;
      ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
      ag.targetReplanTime = 0.0;
      continue;
    }
    if (!dtStatusSucceed(status)) continue;
    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    float targetPos[3];
    dtVcopy(targetPos, ag.targetPos);
    dtPolyRef* res = mPathResult.data();
    const int maxRes = int(mPathResult.size());
    bool valid = true;
    int nres = 0;
    status = mPathQueue.getPathResult(ag.targetPathqRef, res, &nres, maxRes);
    if (dtStatusFailed(status) || !nres) valid = false;
    ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
    // The full path starts where the quick one ended: join them, dropping back-and-forth steps.
    if (valid && path[npath - 1] != res[0]) valid = false;
    if (valid) {
      if (npath > 1) {
        if ((npath - 1) + nres > maxRes) nres = maxRes - (npath - 1);
        std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * size_t(nres));
        std::memcpy(res, path, sizeof(dtPolyRef) * size_t(npath - 1));
        nres += npath - 1;
        for (int j = 0; j < nres; ++j) {
          if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
            std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * size_t(nres - (j + 1)));
            nres -= 2;
            j -= 2;
          }
        }
      }
      // A corridor holds one polygon fewer than a search returns (dtPathCorridor::setCorridor asserts
      // it): a longer route is kept as its first part and planned again near that part's end.
      if (nres >= kMaxPathResult) {
        nres = kMaxPathResult - 1;
        ag.partial = true;
      }
      if (res[nres - 1] != ag.targetRef) {
        float nearest[3];
        if (dtStatusSucceed(mQuery->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr)))
          dtVcopy(targetPos, nearest);
        else
          valid = false;
      }
    }
    if (valid) {
      ag.corridor.setCorridor(targetPos, res, nres);
      ag.boundary.reset();
      ag.targetState = DT_CROWDAGENT_TARGET_VALID;
    } else {
      ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
    }
    ag.targetReplanTime = 0.0;
  }
}

void NavCrowd::UpdateTopologyOptimization(float dt) {
  if (mActive.empty()) return;
  dtCrowdAgent* queue[1];
  int nqueue = 0;
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || !HasPathTarget(ag)) continue;
    if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO) == 0) continue;
    ag.topologyOptTime += dt;
    if (ag.topologyOptTime >= kTopologyOptSeconds)
      nqueue = AddToQueue(agp, queue, nqueue, 1, [](const dtCrowdAgent& a) { return a.topologyOptTime; });
  }
  for (int i = 0; i < nqueue; ++i) {
    queue[i]->corridor.optimizePathTopology(mQuery, FilterOf(*queue[i]));
    queue[i]->topologyOptTime = 0;
  }
}

void NavCrowd::IndexNeighbours() {
  // Each agent is entered once, in the cell holding its position, with what the search reads of it.
  const size_t n = mActive.size();
  mItemX.resize(n);
  mItemZ.resize(n);
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  for (size_t i = 0; i < n; ++i) {
    const float* p = mActive[i]->npos;
    const int x = CellOf(p[0], mInvCellWidth), z = CellOf(p[2], mInvCellSize);
    mItemX[i] = x;
    mItemZ[i] = z;
    if (i == 0) {
      x0 = x1 = x, z0 = z1 = z;
    } else {
      x0 = std::min(x0, x), z0 = std::min(z0, z), x1 = std::max(x1, x), z1 = std::max(z1, z);
    }
  }
  const auto body = [&](size_t i) {
    const dtCrowdAgent& a = *mActive[i];
    return Body{a.npos[0], a.npos[1], a.npos[2], a.params.height, IndexOf(&a)};
  };
  mCellBodies.resize(n);
  mCellX0 = x0;
  mCellZ0 = z0;
  mCellsX = x1 - x0 + 1;
  mCellsZ = z1 - z0 + 1;
  const double cells = n ? double(mCellsX) * double(mCellsZ) : 0.0;
  mDense = cells <= double(kCellsPerRowDepth) * double(4 * n + 4096);
  if (mDense) {
    // A table over the agents' bounds, rows of cells one after the other.
    mCellStart.assign(size_t(cells) + 1, 0);
    const auto cell = [&](size_t i) {
      return size_t(mItemZ[i] - mCellZ0) * size_t(mCellsX) + size_t(mItemX[i] - mCellX0);
    };
    for (size_t i = 0; i < n; ++i) ++mCellStart[cell(i) + 1];
    for (size_t c = 1; c < mCellStart.size(); ++c) mCellStart[c] += mCellStart[c - 1];
    mFill.assign(mCellStart.begin(), mCellStart.end() - 1);
    for (size_t i = 0; i < n; ++i) mCellBodies[mFill[cell(i)]++] = body(i);
    return;
  }
  // Agents spread far apart: only the cells in use, sorted, found by binary search.
  mOrder.resize(n);
  for (size_t i = 0; i < n; ++i) mOrder[i] = uint32_t(i);
  std::sort(mOrder.begin(), mOrder.end(), [&](uint32_t a, uint32_t b) {
    if (mItemZ[a] != mItemZ[b]) return mItemZ[a] < mItemZ[b];
    if (mItemX[a] != mItemX[b]) return mItemX[a] < mItemX[b];
    return a < b;
  });
  mSparseCells.clear();
  mCellStart.clear();
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = mOrder[k];
    const std::pair<int, int> key(mItemZ[i], mItemX[i]);
    if (mSparseCells.empty() || mSparseCells.back() != key) {
      mSparseCells.push_back(key);
      mCellStart.push_back(uint32_t(k));
    }
    mCellBodies[k] = body(i);
  }
  mCellStart.push_back(uint32_t(n));
}

bool NavCrowd::RowAgents(int z, int xa, int xb, uint32_t& begin, uint32_t& end) const {
  if (z < mCellZ0 || z >= mCellZ0 + mCellsZ) return false;
  xa = std::max(xa, mCellX0);
  xb = std::min(xb, mCellX0 + mCellsX - 1);
  if (xa > xb) return false;
  if (mDense) {
    const size_t row = size_t(z - mCellZ0) * size_t(mCellsX);
    begin = mCellStart[row + size_t(xa - mCellX0)];
    end = mCellStart[row + size_t(xb - mCellX0) + 1];
  } else {
    const auto first = std::lower_bound(mSparseCells.begin(), mSparseCells.end(), std::pair<int, int>(z, xa));
    const auto last = std::lower_bound(first, mSparseCells.end(), std::pair<int, int>(z, xb + 1));
    begin = mCellStart[size_t(first - mSparseCells.begin())];
    end = mCellStart[size_t(last - mSparseCells.begin())];
  }
  return begin < end;
}

int NavCrowd::FindNeighbours(const dtCrowdAgent& ag, dtCrowdNeighbour* result) {
  // The nearest agents within range, of equally near ones those in lower slots. Neighbours move
  // little between updates, so the search first looks a little beyond where the farthest was kept
  // last time: finding a full set there, no one farther can be among them.
  constexpr int kMax = DT_CROWDAGENT_MAX_NEIGHBOURS;
  const float rangeSqr = dtSqr(ag.params.collisionQueryRange);
  float& last = mFarthestKept[size_t(IndexOf(&ag))];
  const float guess = last * kGuessGrowth;
  if (guess > 0 && guess < rangeSqr) {
    const int n = Nearest(ag, guess, result);
    if (n == kMax) {
      last = result[kMax - 1].dist;
      return n;
    }
  }
  const int n = Nearest(ag, rangeSqr, result);
  last = n == kMax ? result[kMax - 1].dist : 0.0f;
  return n;
}

int NavCrowd::Nearest(const dtCrowdAgent& ag, float bound, dtCrowdNeighbour* result) const {
  // The nearest agents no farther (squared) than `bound`, of equally near ones those in lower slots.
  constexpr int kMax = DT_CROWDAGENT_MAX_NEIGHBOURS;
  const float* pos = ag.npos;
  const float height = ag.params.height;
  const int self = IndexOf(&ag);
  int n = 0;  // once full, `bound` is the farthest kept: no one farther can be kept
  const auto take = [&](uint32_t k, uint32_t end) {
    for (; k < end; ++k) {
      const Body& other = mCellBodies[k];
      const float dx = pos[0] - other.pos[0], dz = pos[2] - other.pos[2];
      const float distSqr = dx * dx + dz * dz;
      if (distSqr > bound || other.id == self) continue;
      if (dtMathFabsf(pos[1] - other.pos[1]) >= (height + other.height) / 2.0f) continue;
      const auto before = [&](const dtCrowdNeighbour& nei) {
        return distSqr < nei.dist || (distSqr == nei.dist && other.id < nei.idx);
      };
      if (n == kMax && !before(result[n - 1])) continue;
      int i = n < kMax ? n++ : n - 1;
      for (; i > 0 && before(result[i - 1]); --i) result[i] = result[i - 1];
      result[i].idx = other.id;
      result[i].dist = distSqr;
      if (n == kMax) bound = result[n - 1].dist;
    }
  };
  // Positions sit a rounding error either side of the cell edges they are filed by.
  const float slack = mCellSize * 1e-3f;
  // The cells lo..hi of row z are those that can hold an agent no farther than the farthest kept
  // (or than the range); false when none can.
  const auto window = [&](int z, int& lo, int& hi) {
    const float dz = std::max(std::max(float(z) * mCellSize - pos[2], pos[2] - float(z + 1) * mCellSize) - slack, 0.0f);
    const float room = bound - dz * dz;
    if (room < 0) return false;
    const float w = dtMathSqrtf(room) + slack;
    lo = CellOf(pos[0] - w, mInvCellWidth);
    hi = CellOf(pos[0] + w, mInvCellWidth);
    return true;
  };
  // Row by row outward from the agent's own, each row's cells in reach of the bound at once. Rows
  // farther out on a side lie farther away, so the first one out of reach ends that side.
  const int cz = CellOf(pos[2], mInvCellSize);
  const auto scan = [&](int z) {
    int lo = 0, hi = 0;
    if (!window(z, lo, hi)) return false;
    uint32_t k = 0, end = 0;
    if (RowAgents(z, lo, hi, k, end)) take(k, end);
    return true;
  };
  scan(cz);
  bool below = true, above = true;
  for (int d = 1; below || above; ++d) {
    below = below && cz - d >= mCellZ0 && scan(cz - d);
    above = above && cz + d < mCellZ0 + mCellsZ && scan(cz + d);
  }
  return n;
}


bool NavCrowd::Settled(const dtCrowdAgent& ag) {
  // Moving along the mesh from where the corridor stands to the same point ends there when the point
  // lies inside the first polygon (the walk's first test), leaves the path as it is when that polygon
  // does not come back later in it, and reads the same height as the last move that ended here.
  Settle& s = mSettled[size_t(IndexOf(&ag))];
  const float* at = ag.corridor.getPos();
  const int npath = ag.corridor.getPathCount();
  if (s.ref == 0 || npath == 0 || ag.corridor.getFirstPoly() != s.ref) return false;
  if (std::memcmp(at, s.pos, sizeof(s.pos)) != 0 || std::memcmp(ag.npos, s.pos, sizeof(s.pos)) != 0) return false;
  const dtPolyRef* path = ag.corridor.getPath();
  for (int i = 1; i < npath; ++i)
    if (path[i] == s.ref) return false;
  if (s.inside < 0) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    s.inside = 0;
    if (dtStatusSucceed(mQuery->getAttachedNavMesh()->getTileAndPolyByRef(s.ref, &tile, &poly)))
      s.inside = InsidePoly(*tile, *poly, at) ? 1 : 0;
  }
  return s.inside == 1;
}

bool NavCrowd::BoundaryValid(dtCrowdAgent& ag) {
  // dtLocalBoundary::isValid: its polygons all still pass the agent's filter. Neither the mesh nor
  // the filters change under the crowd, so polygons that passed once pass for good: a boundary made
  // around the same centre for the same filter as one that passed passes too.
  Checked& c = mBoundaryChecked[size_t(IndexOf(&ag))];
  const float* center = ag.boundary.getCenter();
  if (c.filter == ag.params.queryFilterType && std::memcmp(c.center, center, sizeof(c.center)) == 0) return true;
  if (!ag.boundary.isValid(mQuery, FilterOf(ag))) return false;
  std::memcpy(c.center, center, sizeof(c.center));
  c.filter = ag.params.queryFilterType;
  return true;
}

bool NavCrowd::InFirstPoly(const dtCrowdAgent& ag) const {
  // What moveAlongSurface checks before its walk, then its first test.
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (!dtVisfinite(ag.corridor.getPos()) || !dtVisfinite(ag.npos) ||
      dtStatusFailed(mQuery->getAttachedNavMesh()->getTileAndPolyByRef(ag.corridor.getFirstPoly(), &tile, &poly)))
    return false;
  return InsidePoly(*tile, *poly, ag.npos);
}

bool NavCrowd::MovePosition(dtCrowdAgent& ag, bool& inFirst) {
  // dtPathCorridor::movePosition step for step, the height read from our polygon table. A path too
  // long to grow by a move is left to the corridor itself.
  dtPathCorridor& corridor = ag.corridor;
  const int npath = corridor.getPathCount();
  if (npath == 0 || npath + kMaxVisited >= kMaxPathResult) return corridor.movePosition(ag.npos, mQuery, FilterOf(ag));
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int nvisited = 0;
  // Most moves end on the polygon they start from, where Detour's walk (moveAlongSurface) stops at
  // its first test and returns the point and that polygon: the test here, the walk for the others.
  const bool inside = InFirstPoly(ag);
  inFirst = inside;
  if (inside) {
    dtVcopy(result, ag.npos);
    visited[0] = corridor.getFirstPoly();
    nvisited = 1;
  } else if (dtStatusFailed(mQuery->moveAlongSurface(corridor.getFirstPoly(), corridor.getPos(), ag.npos, FilterOf(ag),
                                                     result, visited, &nvisited, kMaxVisited))) {
    return false;
  }
  std::copy(corridor.getPath(), corridor.getPath() + npath, mMovePath.begin());
  const int merged = dtMergeCorridorStartMoved(mMovePath.data(), npath, kMaxPathResult, visited, nvisited);
  float h = corridor.getPos()[1];
  mHeights.PolyHeight(mMovePath[0], result, &h, inside);  // the first polygon still, when inside
  result[1] = h;
  // The corridor takes the new start, path and position through its own setters; its target stays.
  float target[3];
  dtVcopy(target, corridor.getTarget());
  corridor.reset(mMovePath[0], result);
  corridor.setCorridor(target, mMovePath.data(), merged);
  return true;
}

void NavCrowd::Update(float dt) {
  if (mActiveDirty) {
    mActive.clear();
    for (int i = 0; i < mMaxAgents; ++i)
      if (mAgents[size_t(i)].active) mActive.push_back(&mAgents[size_t(i)]);
    mActiveDirty = false;
  }
  CheckPathValidity(dt);
  UpdateMoveRequests();
  UpdateTopologyOptimization(dt);
  IndexNeighbours();

  // Wall segments and neighbours; and what the steering, the avoidance and the collision rounds read
  // of each neighbour, packed per slot, as neighbours lie anywhere among the agents' records (kept up
  // to date as velocities and positions change below).
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    Near& n = mNear[size_t(IndexOf(agp))];
    dtVcopy(n.pos, ag.npos);
    n.radius = ag.params.radius;
    dtVcopy(n.vel, ag.vel);
    dtVcopy(n.dvel, ag.dvel);
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    const float updateThr = ag.params.collisionQueryRange * 0.25f;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(updateThr) || !BoundaryValid(ag))
      ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, mQuery, FilterOf(ag));
    ag.nneis = FindNeighbours(ag, ag.neis);
  }

  // Corners to steer to, with a shortcut when the one after next is in sight.
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || !HasPathTarget(ag)) continue;
    // Whether the corridor's position lies inside its first polygon is known where the last move
    // along the mesh left it there.
    Settle& s = mSettled[size_t(IndexOf(agp))];
    int unknown = -1;
    const bool known =
        s.ref == ag.corridor.getFirstPoly() && std::memcmp(s.pos, ag.corridor.getPos(), sizeof(s.pos)) == 0;
    ag.ncorners = FindCorners(ag.corridor, mQuery, ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                              DT_CROWDAGENT_MAX_CORNERS, mCornerEnds[size_t(IndexOf(agp))], known ? s.inside : unknown);
    // A corridor of one polygon comes out of the shortcut unchanged (the ray's first polygon is the
    // corridor's own, where the merge stops), so its ray is not cast.
    if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0 && ag.corridor.getPathCount() > 1) {
      const float* target = &ag.cornerVerts[dtMin(1, ag.ncorners - 1) * 3];
      ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, mQuery, FilterOf(ag));
    }
  }

  // Steering: toward the corners, slowing at the end, pushed apart from neighbours.
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState == DT_CROWDAGENT_TARGET_NONE) continue;
    float dvel[3] = {0, 0, 0};
    if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
      dtVcopy(dvel, ag.targetPos);
      ag.desiredSpeed = dtVlen(ag.targetPos);
    } else {
      if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
        SmoothSteerDirection(ag, dvel);
      else
        StraightSteerDirection(ag, dvel);
      const float slowDownRadius = ag.params.radius * 2;
      const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
      ag.desiredSpeed = ag.params.maxSpeed;
      dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
    }
    if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
      const float separationDist = ag.params.collisionQueryRange;
      const float invSeparationDist = 1.0f / separationDist;
      const float separationWeight = ag.params.separationWeight;
      float w = 0;
      float disp[3] = {0, 0, 0};
      for (int j = 0; j < ag.nneis; ++j) {
        const Near& nei = mNear[size_t(ag.neis[j].idx)];
        float diff[3];
        dtVsub(diff, ag.npos, nei.pos);
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        if (distSqr < 0.00001f) continue;
        if (distSqr > dtSqr(separationDist)) continue;
        const float dist = dtMathSqrtf(distSqr);
        const float weight = separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
        dtVmad(disp, disp, diff, weight / dist);
        w += 1.0f;
      }
      if (w > 0.0001f) {
        dtVmad(dvel, dvel, disp, 1.0f / w);
        const float speedSqr = dtVlenSqr(dvel);
        const float desiredSqr = dtSqr(ag.desiredSpeed);
        if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
      }
    }
    dtVcopy(ag.dvel, dvel);
    dtVcopy(mNear[size_t(IndexOf(agp))].dvel, dvel);
  }

  // Velocity planning: sampled avoidance of neighbours and walls.
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
      dtVcopy(ag.nvel, ag.dvel);
      continue;
    }
    mAvoider.Reset();
    for (int j = 0; j < ag.nneis; ++j) {
      const Near& nei = mNear[size_t(ag.neis[j].idx)];
      mAvoider.AddCircle(nei.pos, nei.radius, nei.vel, nei.dvel);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
      const float* s = ag.boundary.getSegment(j);
      if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;
      mAvoider.AddSegment(s, s + 3);
    }
    mAvoider.SampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                                    mAvoidance[ag.params.obstacleAvoidanceType]);
  }

  for (dtCrowdAgent* agp : mActive)
    if (agp->state == DT_CROWDAGENT_STATE_WALKING) {
      Integrate(*agp, dt);
      Near& n = mNear[size_t(IndexOf(agp))];
      dtVcopy(n.pos, agp->npos);
      dtVcopy(n.vel, agp->vel);  // read by nothing below but the world's write-back
    }

  // Overlapping neighbours pushed apart, a few rounds.
  for (int iter = 0; iter < kCollisionIterations; ++iter) {
    for (dtCrowdAgent* agp : mActive) {
      dtCrowdAgent& ag = *agp;
      const int idx0 = IndexOf(agp);
      if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
      dtVset(ag.disp, 0, 0, 0);
      float w = 0;
      for (int j = 0; j < ag.nneis; ++j) {
        const Near& nei = mNear[size_t(ag.neis[j].idx)];
        const int idx1 = ag.neis[j].idx;
        float diff[3];
        dtVsub(diff, ag.npos, nei.pos);
        diff[1] = 0;
        float dist = dtVlenSqr(diff);
        if (dist > dtSqr(ag.params.radius + nei.radius)) continue;
        dist = dtMathSqrtf(dist);
        float pen = (ag.params.radius + nei.radius) - dist;
        if (dist < 0.0001f) {
          // On top of each other: part sideways, each its own way.
          if (idx0 > idx1)
            dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
          else
            dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
          pen = 0.01f;
        } else {
          pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
        }
        dtVmad(ag.disp, ag.disp, diff, pen);
        w += 1.0f;
      }
      if (w > 0.0001f) {
        const float iw = 1.0f / w;
        dtVscale(ag.disp, ag.disp, iw);
      }
    }
    for (dtCrowdAgent* agp : mActive)
      if (agp->state == DT_CROWDAGENT_STATE_WALKING) {
        dtVadd(agp->npos, agp->npos, agp->disp);
        dtVcopy(mNear[size_t(IndexOf(agp))].pos, agp->npos);
      }
  }

  // Along the mesh to the new positions.
  for (dtCrowdAgent* agp : mActive) {
    dtCrowdAgent& ag = *agp;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    if (!Settled(ag)) {
      bool inFirst = false;
      MovePosition(ag, inFirst);
      Settle& s = mSettled[size_t(IndexOf(agp))];
      dtVcopy(s.pos, ag.corridor.getPos());
      s.ref = ag.corridor.getFirstPoly();
      s.inside = inFirst ? 1 : -1;  // the move ended on its first polygon, found inside
    }
    dtVcopy(ag.npos, ag.corridor.getPos());
    dtVcopy(mNear[size_t(IndexOf(agp))].pos, ag.npos);
    if (!HasPathTarget(ag)) {
      ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
      ag.partial = false;
    }
  }
}

}  // namespace hf
