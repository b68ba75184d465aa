// A character mover: an upright capsule that moves by Move(delta), colliding and sliding against static
// geometry and other objects' solid colliders (other units' capsules and boxes; never triggers, never
// its own object), stepping up ledges up to `stepOffset` and refusing slopes steeper than `slopeLimit`.
//
// The capsule is also the unit's solid collider: other movers collide with it and triggers see it.
// Gravity is not applied by Move: a caller adds it to the delta, as games do with a character
// controller. A disabled mover (`enabled` false) neither moves nor collides.
//
// A move first pushes the capsule out of other objects' colliders it was left inside (a navigation
// agent or a teleport can put it there), where those objects were last placed. `isGrounded` changes only
// when Move runs; an object moved directly keeps the value of its last move.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/ColliderRegistration.h"
#include "platform/physics/ECollisionFlags.h"

namespace hf {

class CharacterMover : public ComponentT<CharacterMover> {
 public:
  float radius = 0.5f;      ///< capsule radius [world units]
  float height = 2;         ///< capsule height, both caps included; at least 2 × radius [world units]
  Vec3 center{0, 1, 0};     ///< capsule centre in the object's space [world units]
  float stepOffset = 0.3f;  ///< highest ledge walked onto without a jump [world units]
  float slopeLimit = 45;    ///< steepest slope walked up and stood on [degrees]
  float skinWidth = 0.02f;  ///< gap kept to every surface [world units]

  /// Moves the object by `delta` (world space, world units) with collisions. Returns false, without
  /// moving, when the mover is disabled, its object inactive, its scene has no physics world or
  /// `delta` is not finite.
  bool Move(Vec3 delta);
  /// The capsule stood on walkable ground at the end of the last move.
  bool isGrounded() const { return mGrounded; }
  /// What the capsule touched during the last move.
  ECollisionFlags collisionFlags() const { return mFlags; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  static ColliderShape ReadShape(const Component& c);
  ColliderRegistration mRegistration;
  bool mGrounded = false;
  ECollisionFlags mFlags = ECollisionFlags::None;
  bool mWarnedBadDelta = false;
};

}  // namespace hf
