// Collide-and-slide for a character mover's upright capsule over Bullet's convex sweeps. Internal to
// this folder; CharacterMover is the component that uses it.
//
// A move runs three sweep passes, as character controllers commonly do:
//   up    the step offset (only when the mover stood on ground and walks), plus any upward motion;
//   side  the horizontal motion, sliding along what it meets; surfaces steeper than the slope limit
//         act as vertical walls, so sliding never climbs them;
//   down  the step offset again plus any downward motion, with a short probe below: walkable ground
//         found there is where the mover lands and stands.
// A step that lands on a surface steeper than the slope limit is taken back and the move is run again
// without stepping. On steep ground the downward motion slides along the slope.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/ECollisionFlags.h"

namespace hf {

struct ColliderProxy;
class PhysicsWorldInternal;

struct MotionSettings {
  float stepOffset = 0.3f;   ///< [world units]
  float slopeLimit = 45;     ///< [degrees]
  float skinWidth = 0.02f;   ///< gap kept to every surface [world units]
};

struct MotionResult {
  Vec3 center{0, 0, 0};  ///< the capsule's new centre
  bool grounded = false;
  ECollisionFlags flags = ECollisionFlags::None;
};

/// Moves the mover's capsule from `center` by `delta`. `wasGrounded` allows stepping up.
MotionResult MoveCapsule(PhysicsWorldInternal& world, ColliderProxy& mover, Vec3 center, Vec3 delta,
                         const MotionSettings& settings, bool wasGrounded);

}  // namespace hf
