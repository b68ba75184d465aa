// A trigger volume on a scene object: when another object's collider (a solid, a character mover's
// capsule or another trigger) begins to overlap it, every enabled component of this object gets
// OnTriggerEnter(that object) at the fixed step, once per entry; leaving and coming back is a new
// entry. Two triggers that meet both get their call. Static world geometry is never reported, nor the
// object's own colliders. A disabled trigger reports nothing; enabling it again starts afresh.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/ColliderRegistration.h"
#include "platform/physics/EColliderShape.h"

namespace hf {

class TriggerVolume : public ComponentT<TriggerVolume> {
 public:
  EColliderShape shape = EColliderShape::Box;  ///< box, sphere or capsule
  Vec3 center{0, 0, 0};                        ///< volume centre in the object's space [world units]
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};          ///< box: half the size along the object's axes [world units]
  float radius = 0.5f;                         ///< sphere and capsule [world units]
  float height = 2;                            ///< capsule: total height along the object's up axis [world units]

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorldInternal;
  static ColliderShape ReadShape(const Component& c);
  ColliderRegistration mRegistration;
};

}  // namespace hf
