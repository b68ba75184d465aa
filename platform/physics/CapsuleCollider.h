// A solid capsule on a scene object, along the object's up axis: it blocks character movers and
// triggers see it. A disabled capsule collider blocks nothing and no trigger sees it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/ColliderRegistration.h"

namespace hf {

class CapsuleCollider : public ComponentT<CapsuleCollider> {
 public:
  Vec3 center{0, 1, 0};  ///< capsule centre in the object's space [world units]
  float radius = 0.5f;   ///< [world units]
  float height = 2;      ///< total height, both caps included; at least 2 × radius [world units]

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  static ColliderShape ReadShape(const Component& c);
  ColliderRegistration mRegistration;
};

}  // namespace hf
