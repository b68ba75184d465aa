#include "platform/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshCache.h"

namespace hf {

namespace {

constexpr float kWarpTolerance = 1e-3f;    ///< horizontal drift of an object that counts as moved by other code [world units]
constexpr float kSlideReach = 3.0f;        ///< moves up to this far slide over the mesh and keep the path [world units]
constexpr float kSlideSlack = 0.05f;       ///< a slide that ends farther than this from the object becomes a jump [world units]
constexpr float kRetargetReach = 1.0f;     ///< destination moves up to this far bend the path's end, not replan [world units]
constexpr float kJoinReach = 10.0f;        ///< an object farther than this from the mesh is not snapped onto it [world units]
constexpr float kFacingSpeed = 0.1f;       ///< slower than this an agent keeps its facing [world units per second]
constexpr float kMinRadius = 0.05f;        ///< [world units]
constexpr float kMaxRadius = 50.0f;        ///< [world units]
constexpr float kQueryRadii = 12.0f;       ///< neighbours are looked for (and kept apart from) this many radii around an agent
constexpr size_t kPrefetchAhead = 16;      ///< entries ahead whose objects the per-agent loops ask the caches for
constexpr size_t kPoseBytes = 48;          ///< a Transform's pose and parent link lie in its first bytes

float Clean(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

float CleanRadius(const NavAgent& a) { return Clean(a.radius, kMinRadius, kMaxRadius, 0.4f); }

float HorizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

Vec3 ToVec3(const float* v) { return Vec3(v[0], v[1], v[2]); }

dtCrowdAgentParams MakeParams(const NavAgent& a, const NavWorldSettings& s, bool large) {
  dtCrowdAgentParams p{};
  p.radius = CleanRadius(a);
  p.height = Clean(a.height, 0.1f, 100.0f, 2.0f);
  p.maxAcceleration = Clean(a.acceleration, 0.0f, 1000.0f, 8.0f);
  p.maxSpeed = Clean(a.speed, 0.0f, 1000.0f, 0.0f);
  p.collisionQueryRange = p.radius * kQueryRadii;  // shorter weakens separation: crowds pack into each other
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = Clean(s.separationWeight, 0.0f, 20.0f, 2.0f);
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType =
      static_cast<unsigned char>(large ? 0 : std::clamp(s.avoidanceQuality, 0, kAvoidanceLevels - 1));
  p.queryFilterType = 0;
  p.userData = nullptr;
  return p;
}

}  // namespace

NavWorld::NavWorld(NavWorldSettings settings) : mSettings(settings) {
  mSettings.initialCapacity = std::max(1, mSettings.initialCapacity);
  mSettings.maxAgentRadius = Clean(mSettings.maxAgentRadius, kMinRadius, kMaxRadius, 1.0f);
  mSettings.maxStepSeconds = Clean(mSettings.maxStepSeconds, 1e-3f, 1.0f, 1.0f / 15);
  mSettings.maxSubSteps = std::clamp(mSettings.maxSubSteps, 1, 64);
  mSettings.largeCrowd = std::max(1, mSettings.largeCrowd);
}

NavWorld::~NavWorld() {
  for (Entry& e : mEntries) {
    e.agent->mWorld = nullptr;
    e.agent->mSlot = -1;
  }
}

// ---- mesh -------------------------------------------------------------------------------------

void NavWorld::SetMesh(std::shared_ptr<NavMesh> mesh) {
  mCrowd.reset();
  mCapacity = 0;
  mCrowdMaxRadius = 0;
  mInCrowd = 0;
  mMesh = std::move(mesh);
  mWarnedNoMesh = false;
  for (Entry& e : mEntries) {
    e.crowdIndex = -1;
    e.joinFailed = false;
    e.hasRequest = false;
    e.hasProjection = false;
    if (e.agent->mHasDestination) e.agent->mDestinationPending = true;  // re-projected on the new mesh
  }
}

Status NavWorld::LoadMesh(const TriangleMesh& geometry, const NavBuildSettings& settings) {
  auto loaded = NavMeshCache::LoadOrBuild(geometry, settings);
  if (!loaded) return Error{loaded.error()};
  SetMesh(loaded.value().mesh);
  return Status::Ok();
}

// ---- agents -----------------------------------------------------------------------------------

void NavWorld::Register(NavAgent& agent) {
  if (agent.mWorld == this) return;
  agent.mWorld = this;
  agent.mSlot = int(mEntries.size());
  Entry e;
  e.agent = &agent;
  e.transform = &agent.transform();
  mEntries.push_back(e);
}

void NavWorld::Unregister(NavAgent& agent) {
  if (agent.mWorld != this || agent.mSlot < 0 || agent.mSlot >= int(mEntries.size())) return;
  const size_t slot = size_t(agent.mSlot);
  Leave(mEntries[slot]);
  if (slot + 1 != mEntries.size()) {
    mEntries[slot] = mEntries.back();
    mEntries[slot].agent->mSlot = int(slot);
  }
  mEntries.pop_back();
  agent.mWorld = nullptr;
  agent.mSlot = -1;
}

bool NavWorld::InCrowd(const NavAgent& agent) const {
  return agent.mWorld == this && agent.mSlot >= 0 && agent.mSlot < int(mEntries.size()) &&
         mEntries[size_t(agent.mSlot)].crowdIndex >= 0 && mCrowd;
}

int NavWorld::crowdCount() const { return mInCrowd; }

std::optional<NavPoint> NavWorld::Project(Entry& e, Vec3 target) {
  if (e.hasProjection && target == e.projectedFor) return e.projected;
  auto p = mMesh->FindNearestPoint(target);
  if (p) {
    e.projectedFor = target;
    e.projected = *p;
    e.hasProjection = true;
  }
  return p;
}

bool NavWorld::RequestDestination(NavAgent& agent, Vec3 target) {
  if (InCrowd(agent)) return ApplyDestination(mEntries[size_t(agent.mSlot)], target);
  if (mMesh) {
    const bool registered = agent.mWorld == this && agent.mSlot >= 0 && agent.mSlot < int(mEntries.size());
    auto p = registered ? Project(mEntries[size_t(agent.mSlot)], target) : mMesh->FindNearestPoint(target);
    if (!p) return false;
    target = p->position;
  }
  agent.mDestination = target;
  agent.mHasDestination = true;
  agent.mDestinationPending = true;
  return true;
}

Vec3 NavWorld::AgentVelocity(const NavAgent& agent) const {
  if (!InCrowd(agent)) return Vec3(0);
  return ToVec3(mCrowd->agent(mEntries[size_t(agent.mSlot)].crowdIndex)->vel);
}

float NavWorld::AgentRemainingDistance(const NavAgent& agent) const {
  const dtCrowdAgent* ag = mCrowd->agent(mEntries[size_t(agent.mSlot)].crowdIndex);
  // Corners carry Recast's heights; measured on the ground like the destination.
  const auto onGround = [&](const float* v) { return Vec3(v[0], mMesh->GroundHeight(ToVec3(v)), v[2]); };
  const Vec3 target = agent.mDestination;
  Vec3 prev = onGround(ag->npos);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0) return Distance(prev, target);
  float d = 0;
  for (int i = 0; i < ag->ncorners; ++i) {
    const Vec3 c = onGround(&ag->cornerVerts[i * 3]);
    d += Distance(prev, c);
    prev = c;
  }
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += Distance(prev, target);
  return d;
}

// ---- crowd ------------------------------------------------------------------------------------

bool NavWorld::EnsureCrowd(int capacity, float maxRadius) {
  if (!mMesh) return false;
  capacity = std::max(1, capacity);
  if (mCrowd && capacity <= mCapacity && maxRadius <= mCrowdMaxRadius) return true;
  const int newCapacity = std::max(capacity, mCapacity);
  const float newRadius = std::max({maxRadius, mCrowdMaxRadius, mSettings.maxAgentRadius});
  auto crowd = std::make_unique<NavCrowd>();
  if (!crowd->Init(newCapacity, newRadius, mMesh->detourMesh())) {
    Log::Error("navigation: cannot make a crowd for ", newCapacity, " agents");
    return false;
  }
  // Everyone already walking moves over with position, velocity and goal.
  for (Entry& e : mEntries) {
    if (e.crowdIndex < 0 || !mCrowd) continue;
    const dtCrowdAgent* old = mCrowd->agent(e.crowdIndex);
    const int idx = crowd->AddAgent(old->npos, old->params);
    e.crowdIndex = idx;
    if (idx < 0) {  // cannot happen with the larger capacity; leave rather than lose track
      --mInCrowd;
      continue;
    }
    dtCrowdAgent* ag = crowd->editableAgent(idx);
    dtVcopy(ag->vel, old->vel);
    if (old->targetRef && old->targetState != DT_CROWDAGENT_TARGET_NONE &&
        old->targetState != DT_CROWDAGENT_TARGET_FAILED)
      crowd->RequestMoveTarget(idx, old->targetRef, old->targetPos);
  }
  if (mCapacity > 0) Log::Info("navigation: crowd grown from ", mCapacity, " to ", newCapacity, " agents");
  mCrowd = std::move(crowd);
  mCapacity = newCapacity;
  mCrowdMaxRadius = newRadius;
  return true;
}

bool NavWorld::Join(Entry& e) {
  if (!mMesh) return false;
  NavAgent& agent = *e.agent;
  const Vec3 pos = agent.transform().position();
  if (e.joinFailed && Distance(pos, e.failedAt) < kWarpTolerance) return false;  // still nowhere near the mesh
  const auto p = mMesh->FindNearestPoint(pos, Vec3(kJoinReach));
  if (!p) {
    if (!e.joinFailed)
      Log::Warning("navigation agent on '", agent.gameObject().name,
                   "' has no navigation mesh within reach; it waits where it is");
    e.joinFailed = true;
    e.failedAt = pos;
    return false;
  }
  const float radius = CleanRadius(agent);
  if (!EnsureCrowd(std::max(mCapacity, mSettings.initialCapacity), radius)) return false;
  const dtCrowdAgentParams params = MakeParams(agent, mSettings, mLargeCrowd);
  const float at[3] = {p->position.x, p->position.y, p->position.z};
  int idx = mCrowd->AddAgent(at, params);
  if (idx < 0) {
    if (!EnsureCrowd(mCapacity * 2, radius)) return false;
    idx = mCrowd->AddAgent(at, params);
    if (idx < 0) return false;
  }
  ++mInCrowd;
  e.crowdIndex = idx;
  e.joinFailed = false;
  e.hasGround = false;
  e.written = pos;
  e.appliedRadius = agent.radius;
  e.appliedHeight = agent.height;
  e.appliedSpeed = agent.speed;
  e.appliedAcceleration = agent.acceleration;
  if (agent.mDestinationPending) {
    agent.mDestinationPending = false;
    if (!ApplyDestination(e, agent.mDestination)) agent.mHasDestination = false;
  }
  return true;
}

void NavWorld::Leave(Entry& e) {
  if (e.crowdIndex >= 0 && mCrowd) {
    mCrowd->RemoveAgent(e.crowdIndex);
    --mInCrowd;
  }
  e.crowdIndex = -1;
  e.hasRequest = false;
  e.agent->mHasDestination = false;
  e.agent->mDestinationPending = false;
}

void NavWorld::SyncParameters(Entry& e) {
  const NavAgent& a = *e.agent;
  if (a.radius == e.appliedRadius && a.height == e.appliedHeight && a.speed == e.appliedSpeed &&
      a.acceleration == e.appliedAcceleration)
    return;
  const float radius = CleanRadius(a);
  if (radius > mCrowdMaxRadius && !EnsureCrowd(mCapacity, radius)) return;
  const dtCrowdAgentParams params = MakeParams(a, mSettings, mLargeCrowd);
  mCrowd->UpdateAgentParameters(e.crowdIndex, params);
  e.appliedRadius = a.radius;
  e.appliedHeight = a.height;
  e.appliedSpeed = a.speed;
  e.appliedAcceleration = a.acceleration;
}

void NavWorld::Follow(Entry& e, Vec3 pos) {
  dtCrowdAgent* ag = mCrowd->editableAgent(e.crowdIndex);
  mCrowd->CorridorEdited(e.crowdIndex);
  dtNavMeshQuery* query = mMesh->detourQuery();
  const dtQueryFilter* filter = mMesh->detourFilter();
  const float want[3] = {pos.x, pos.y, pos.z};
  // A short move (a dash, a push) slides over the mesh and keeps the path.
  if (ag->state == DT_CROWDAGENT_STATE_WALKING && ag->corridor.getPathCount() > 0 &&
      HorizontalDistance(pos, ToVec3(ag->npos)) <= kSlideReach && ag->corridor.movePosition(want, query, filter) &&
      HorizontalDistance(pos, ToVec3(ag->corridor.getPos())) <= kSlideSlack) {
    dtVcopy(ag->npos, ag->corridor.getPos());
    e.written = pos;
    return;
  }
  // Anything else is a jump: start over at the nearest point of the mesh.
  const auto p = mMesh->FindNearestPoint(pos, Vec3(kJoinReach));
  if (!p) {
    const bool hadDestination = e.agent->mHasDestination;
    const Vec3 destination = e.agent->mDestination;
    Leave(e);
    e.agent->mHasDestination = hadDestination;
    e.agent->mDestination = destination;
    e.agent->mDestinationPending = hadDestination;
    e.joinFailed = true;
    e.failedAt = pos;
    Log::Warning("navigation agent on '", e.agent->gameObject().name, "' was moved off the navigation mesh");
    return;
  }
  const float at[3] = {p->position.x, p->position.y, p->position.z};
  ag->corridor.reset(dtPolyRef(p->polygon), at);
  dtVcopy(ag->npos, at);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0;
  ag->targetReplanTime = 0;
  ag->nneis = 0;
  ag->ncorners = 0;
  ag->desiredSpeed = 0;
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->disp, 0, 0, 0);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  e.written = pos;
  if (e.agent->mHasDestination && ag->targetRef)
    mCrowd->RequestMoveTarget(e.crowdIndex, ag->targetRef, ag->targetPos);
}

bool NavWorld::ApplyDestination(Entry& e, Vec3 target) {
  NavAgent& agent = *e.agent;
  dtCrowdAgent* ag = mCrowd->editableAgent(e.crowdIndex);
  const bool walking = ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
  // The same point asked for again (a formation place, every frame): nothing to do.
  if (walking && e.hasRequest && agent.mHasDestination && target == e.lastRequest) return true;
  const auto p = Project(e, target);
  if (!p) return false;
  e.lastRequest = target;
  e.hasRequest = true;
  agent.mDestination = p->position;
  agent.mHasDestination = true;
  agent.mDestinationPending = false;
  const float at[3] = {p->position.x, p->position.y, p->position.z};
  const dtPolyRef ref = dtPolyRef(p->polygon);
  if (walking && ag->targetRef == ref && dtVdistSqr(ag->targetPos, at) < 1e-8f) return true;  // unchanged
  // A goal that moved a little (a chased unit, asked for every frame) must not restart the search:
  // while a path is still being planned the goal just moves with it ...
  const bool planning = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                        ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                        ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
  if (planning && dtVdist2D(ag->targetPos, at) < kRetargetReach) {
    ag->targetRef = ref;
    dtVcopy(ag->targetPos, at);
    return true;
  }
  // ... and once planned, the end of the path bends to it.
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
      dtVdist2D(ag->targetPos, at) < kRetargetReach &&
      ag->corridor.moveTargetPosition(at, mMesh->detourQuery(), mMesh->detourFilter()) &&
      dtVdist2DSqr(ag->corridor.getTarget(), at) < 1e-4f && ag->corridor.getLastPoly() == ref) {
    ag->targetRef = ref;
    dtVcopy(ag->targetPos, at);
    return true;
  }
  return mCrowd->RequestMoveTarget(e.crowdIndex, ref, at);
}

void NavWorld::WriteBack(Entry& e, float dt) {
  const float* npos = mCrowd->updatedPos(e.crowdIndex);
  const float* vel = mCrowd->updatedVel(e.crowdIndex);
  const float* dvel = mCrowd->updatedDvel(e.crowdIndex);
  Transform& t = *e.transform;
  const Vec3 at = ToVec3(npos);
  // Agents standing still (fighting, waiting in place) keep their height without a new lookup.
  if (!e.hasGround || at != e.groundFor) {
    e.groundFor = at;
    e.groundY = mMesh->GroundHeight(at);
    e.hasGround = true;
  }
  t.SetPosition({at.x, e.groundY, at.z});
  e.written = t.position();
  if (!e.updateRotation) return;
  const Vec3 v(vel[0], 0, vel[2]);
  if (glm::length(v) <= kFacingSpeed || std::hypot(dvel[0], dvel[2]) <= kFacingSpeed) return;
  const Quat current = t.rotation();
  const Quat goal = LookRotation(v, kUp);
  const float angle = AngleBetween(current, goal);
  if (angle <= 1e-3f) return;
  const float step = Clean(e.turnRate, 0.0f, 1e6f, 360.0f) * dt;
  t.SetRotation(angle <= step ? goal : Slerp(current, goal, step / angle));
}

void NavWorld::UpdateCrowdScale() {
  // Hysteresis, so a crowd around the threshold does not switch every frame.
  const bool large = mLargeCrowd ? mInCrowd * 4 >= mSettings.largeCrowd * 3 : mInCrowd >= mSettings.largeCrowd;
  if (large == mLargeCrowd) return;
  mLargeCrowd = large;
  for (Entry& e : mEntries) {
    if (e.crowdIndex < 0) continue;
    const dtCrowdAgentParams params = MakeParams(*e.agent, mSettings, mLargeCrowd);
    mCrowd->UpdateAgentParameters(e.crowdIndex, params);
  }
}

void NavWorld::Prefetch(size_t i, bool crowd) const {
  // Agents, their objects, what the crowd left of them and the ground under them lie scattered in
  // memory; the loops ask for them entries ahead, each stage from addresses an earlier one brought in.
  const size_t n = mEntries.size();
  if (crowd && i + 2 * kPrefetchAhead < n) {
    const Entry& e = mEntries[i + 2 * kPrefetchAhead];
    if (e.crowdIndex >= 0) {
      __builtin_prefetch(mCrowd->updatedPos(e.crowdIndex));
      __builtin_prefetch(mCrowd->updatedDvel(e.crowdIndex) + 2);
    }
  }
  // An agent that moved looks its ground up: the grid's table first, then the cell's triangles.
  const auto ground = [&](size_t k, bool triangles) {
    const Entry& e = mEntries[k];
    if (e.crowdIndex < 0) return;
    const Vec3 at = ToVec3(mCrowd->updatedPos(e.crowdIndex));
    if (!e.hasGround || at != e.groundFor) mMesh->PrefetchGround(at.x, at.z, triangles);
  };
  if (crowd && i + kPrefetchAhead / 2 < n) ground(i + kPrefetchAhead / 2, true);
  if (i + kPrefetchAhead >= n) return;
  const Entry& e = mEntries[i + kPrefetchAhead];
  const char* t = reinterpret_cast<const char*>(e.transform);
  __builtin_prefetch(t);
  __builtin_prefetch(t + kPoseBytes - 1);
  if (!crowd) {
    __builtin_prefetch(&e.agent->enabled);
    __builtin_prefetch(&e.agent->updateRotation);  // the settings lie between the two
  } else {
    ground(i + kPrefetchAhead, false);
  }
}

void NavWorld::FrameStep(Scene&, float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  if (!mMesh) {
    if (!mEntries.empty() && !mWarnedNoMesh) {
      Log::Warning("navigation: ", mEntries.size(), " agents wait for a navigation mesh; none is loaded");
      mWarnedNoMesh = true;
    }
    return;
  }
  // Room for everyone who joins this frame at once, rather than growing step by step.
  int joining = 0;
  float joiningRadius = 0;
  if (mInCrowd < int(mEntries.size())) {  // someone is outside the crowd
    for (const Entry& e : mEntries) {
      if (e.crowdIndex < 0 && !e.joinFailed && e.agent->enabled) {  // the agent's own record last: it is far
        ++joining;
        joiningRadius = std::max(joiningRadius, CleanRadius(*e.agent));
      }
    }
  }
  if (joining > 0) EnsureCrowd(std::max(mSettings.initialCapacity, mInCrowd + joining), joiningRadius);

  for (size_t i = 0; i < mEntries.size(); ++i) {
    Prefetch(i, false);
    Entry& e = mEntries[i];
    if (!e.agent->enabled) {
      if (e.crowdIndex >= 0) Leave(e);
      continue;
    }
    // The write-back below reads these without the agent's record; no other code runs before it.
    e.updateRotation = e.agent->updateRotation;
    e.turnRate = e.agent->turnRate;
    if (e.crowdIndex < 0) {
      Join(e);
      continue;
    }
    SyncParameters(e);
    const Vec3 pos = e.transform->position();
    // Most objects stand where they were written: no distance to measure.
    if ((pos.x != e.written.x || pos.z != e.written.z) && HorizontalDistance(pos, e.written) > kWarpTolerance)
      Follow(e, pos);
  }
  if (!mCrowd || mInCrowd == 0) return;
  UpdateCrowdScale();

  const int steps = std::min(mSettings.maxSubSteps, int(std::ceil(dt / mSettings.maxStepSeconds - 1e-4f)));
  const float step = std::min(dt / float(std::max(1, steps)), mSettings.maxStepSeconds);
  for (int s = 0; s < std::max(1, steps); ++s) mCrowd->Update(step);

  for (size_t i = 0; i < mEntries.size(); ++i) {
    Prefetch(i, true);
    if (mEntries[i].crowdIndex >= 0) WriteBack(mEntries[i], dt);
  }
}

}  // namespace hf
