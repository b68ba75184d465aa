/*
 * Turns a requested motion into a collided one: Move checks the request, brings the collider proxy
 * up to date, has MoveCapsule compute the result and writes it to the transform and the physics
 * world. The enable, disable and destroy hooks open and close the registration that supplies the
 * proxy. The grounded state left by one move is an input to the next.
 */
#include "platform/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CharacterMotion.h"
#include "platform/physics/PhysicsWorldInternal.h"

namespace hf {

ColliderShape CharacterMover::ReadShape(const Component& c) {
  const auto& self = static_cast<const CharacterMover&>(c);
  ColliderShape s;
  s.type = EColliderShape::Capsule;
  s.center = self.center;
  s.radius = self.radius;
  s.height = self.height;
  s.upright = true;
  return s;
}

void CharacterMover::OnEnable() { mRegistration.Register(*this, EColliderRole::Mover, &ReadShape); }
void CharacterMover::OnDisable() { mRegistration.Unregister(); }
void CharacterMover::OnDestroy() { mRegistration.Unregister(); }

bool CharacterMover::Move(Vec3 delta) {
  if (!enabled || !gameObject().activeInHierarchy()) return false;
  if (!IsFinite(delta)) {
    if (!mWarnedBadDelta) {
      mWarnedBadDelta = true;
      Log::Error("physics: Move on '", gameObject().name, "' with a motion that is not finite; ignored");
    }
    return false;
  }
  // Tried again here, so a mover enabled before its scene had a physics world starts working once
  // there is one.
  if (!mRegistration.registered()) mRegistration.Register(*this, EColliderRole::Mover, &ReadShape);
  ColliderProxy* proxy = mRegistration.proxy();
  if (!proxy) return false;
  PhysicsWorldInternal& world = *proxy->world;
  world.Sync(*proxy);  // the object may have been moved since the last step
  if (!proxy->body->inWorld) return false;

  const Vec3 position = transform().position();
  const Quat rotation = transform().rotation();
  // The motion is computed for the capsule's centre, not the object's origin. With center (0, 1,
  // 0), no rotation and the object at (5, 0, 5), it starts from (5, 1, 5); the same offset is
  // subtracted from the result.
  const Vec3 offset = Rotate(rotation, proxy->shapeDesc.center);
  const MotionSettings defaults;
  MotionSettings settings;
  settings.stepOffset = std::isfinite(stepOffset) ? stepOffset : defaults.stepOffset;
  settings.slopeLimit = std::isfinite(slopeLimit) ? slopeLimit : defaults.slopeLimit;
  // A skin of -0.1 becomes 0, while NaN or infinity becomes the default.
  settings.skinWidth = std::isfinite(skinWidth) ? std::max(0.0f, skinWidth) : defaults.skinWidth;
  const MotionResult r = MoveCapsule(world, *proxy, position + offset, delta, settings, mGrounded);
  const Vec3 newPosition = r.center - offset;
  transform().SetPosition(newPosition);
  world.PlaceMover(*proxy);
  mGrounded = r.grounded;
  mFlags = r.flags;
  return true;
}

}  // namespace hf
