/*
 * Ties an agent's membership in the NavWorld to its component's life and forwards movement queries
 * to that world. Enabling joins; disabling, destroying and the destructor leave. While mWorld is
 * null, Update and SetDestination try to join again, and the queries fall back to the object's own
 * position or zero.
 */
#include "platform/nav/NavAgent.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavWorld.h"

namespace hf {

// The world pointer, slot and destination are left at their defaults, so the copy never passes for
// the registered original.
NavAgent::NavAgent(const NavAgent& other)
    : ComponentT<NavAgent>(other),
      radius(other.radius),
      height(other.height),
      speed(other.speed),
      acceleration(other.acceleration),
      turnRate(other.turnRate),
      updateRotation(other.updateRotation) {}

NavAgent::~NavAgent() { Leave(); }

void NavAgent::OnEnable() { Join(); }
void NavAgent::OnDisable() { Leave(); }
void NavAgent::OnDestroy() { Leave(); }

void NavAgent::Update(float) {
  if (!mWorld) Join();  // a NavWorld added after the agent woke
}

void NavAgent::Join() {
  if (mWorld || !gameObject().activeInHierarchy()) return;
  NavWorld* world = scene().GetService<NavWorld>();
  if (!world) {
    if (!mWarnedNoWorld) {
      Log::Warning("navigation agent on '", gameObject().name, "': the scene has no NavWorld; the agent does nothing");
      mWarnedNoWorld = true;
    }
    return;
  }
  world->Register(*this);
}

// Can run more than once for one agent, for example on disable and again in the destructor, hence
// the mWorld test.
void NavAgent::Leave() {
  if (mWorld) mWorld->Unregister(*this);
  mHasDestination = false;
  mDestinationPending = false;
}

bool NavAgent::SetDestination(Vec3 target) {
  if (!enabled || !gameObject().activeInHierarchy()) return false;
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
  if (!mWorld) Join();
  // Join may have found no world, so mWorld is tested again before use.
  if (!mWorld) return false;
  return mWorld->RequestDestination(*this, target);
}

Vec3 NavAgent::destination() const { return mHasDestination ? mDestination : transform().position(); }

Vec3 NavAgent::velocity() const { return mWorld ? mWorld->AgentVelocity(*this) : Vec3(0); }

float NavAgent::remainingDistance() const {
  if (!mHasDestination) return 0;
  if (mWorld && mWorld->InCrowd(*this)) return mWorld->AgentRemainingDistance(*this);
  // Outside the crowd there is no path to measure, so this is the straight-line distance.
  return Distance(transform().position(), mDestination);
}

bool NavAgent::isOnNavMesh() const { return mWorld && mWorld->InCrowd(*this); }

}  // namespace hf
