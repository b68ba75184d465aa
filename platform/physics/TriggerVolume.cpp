/*
 * Registers the component as a trigger collider on enable, withdraws it on disable or destroy, and
 * supplies its shape through a callback.
 */
#include "platform/physics/TriggerVolume.h"

namespace hf {

ColliderShape TriggerVolume::ReadShape(const Component& c) {
  // The unchecked cast holds because OnEnable passes this reader together with its own
  // TriggerVolume.
  const auto& self = static_cast<const TriggerVolume&>(c);
  ColliderShape s;
  s.type = self.shape;
  s.center = self.center;
  s.halfExtents = self.halfExtents;
  s.radius = self.radius;
  s.height = self.height;
  return s;
}

void TriggerVolume::OnEnable() { mRegistration.Register(*this, EColliderRole::Trigger, &ReadShape); }
void TriggerVolume::OnDisable() { mRegistration.Unregister(); }
void TriggerVolume::OnDestroy() { mRegistration.Unregister(); }

}  // namespace hf
