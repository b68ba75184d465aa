// A solid box on a scene object: it blocks character movers and triggers see it. It turns and moves
// with its object; a disabled box collider (`enabled` false) blocks nothing and no trigger sees it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/ColliderRegistration.h"

namespace hf {

class BoxCollider : public ComponentT<BoxCollider> {
 public:
  Vec3 center{0, 0, 0};              ///< box centre in the object's space [world units]
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  ///< half the box's size along the object's axes [world units]

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  static ColliderShape ReadShape(const Component& c);
  ColliderRegistration mRegistration;
};

}  // namespace hf
