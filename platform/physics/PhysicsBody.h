// A body moved by the physics world's fixed step: its velocity, plus gravity when `useGravity` is on,
// moves its object's transform. There is no collision response; what it hits is found by a trigger
// volume on the same object (an arrow flies and its trigger finds the unit it meets). A fast body's
// trigger is swept along the step's path, so it cannot skip over a thin collider.
#pragma once

#include <cstddef>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class PhysicsWorldInternal;

class PhysicsBody : public ComponentT<PhysicsBody> {
 public:
  Vec3 velocity{0, 0, 0};  ///< [world units/s]
  bool useGravity = true;  ///< the world's gravity accelerates the body

  PhysicsBody() = default;
  PhysicsBody(const PhysicsBody& other) : ComponentT(other), velocity(other.velocity), useGravity(other.useGravity) {}
  ~PhysicsBody() override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorldInternal;
  void Unregister();
  struct Link {
    PhysicsWorldInternal* world = nullptr;
    size_t index = 0;  ///< in the world's body list
    bool warnedNoWorld = false;
    bool warnedVelocity = false;
  };
  Link mLink;
};

}  // namespace hf
