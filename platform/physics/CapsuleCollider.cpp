/*
 * Registers the capsule as a solid on enable and withdraws it on disable or destroy.
 */
#include "platform/physics/CapsuleCollider.h"

namespace hf {

ColliderShape CapsuleCollider::ReadShape(const Component& c) {
  const auto& self = static_cast<const CapsuleCollider&>(c);
  ColliderShape s;
  s.type = EColliderShape::Capsule;
  s.center = self.center;
  s.radius = self.radius;
  // Total height, caps included: the defaults, height 2 and radius 0.5, leave a straight middle of
  // 1.
  s.height = self.height;
  return s;
}

void CapsuleCollider::OnEnable() { mRegistration.Register(*this, EColliderRole::Solid, &ReadShape); }
void CapsuleCollider::OnDisable() { mRegistration.Unregister(); }
void CapsuleCollider::OnDestroy() { mRegistration.Unregister(); }

}  // namespace hf
