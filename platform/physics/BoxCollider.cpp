/*
 * Registers the box as a solid while enabled, passing a function that reads its fields into a
 * shape.
 */
#include "platform/physics/BoxCollider.h"

namespace hf {

ColliderShape BoxCollider::ReadShape(const Component& c) {
  // Unchecked cast: the component passed in must be a BoxCollider.
  const auto& self = static_cast<const BoxCollider&>(c);
  ColliderShape s;
  s.type = EColliderShape::Box;
  s.center = self.center;
  s.halfExtents = self.halfExtents;
  return s;
}

void BoxCollider::OnEnable() { mRegistration.Register(*this, EColliderRole::Solid, &ReadShape); }
void BoxCollider::OnDisable() { mRegistration.Unregister(); }
void BoxCollider::OnDestroy() { mRegistration.Unregister(); }

}  // namespace hf
