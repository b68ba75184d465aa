// A collider component's registration with its scene's physics world. A copy starts unregistered, so
// template components copy cleanly; the registration ends when the component is disabled or destroyed.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/physics/EColliderShape.h"

namespace hf {

class Component;
class PhysicsWorld;
struct ColliderProxy;

/// The shape a component asks for, read again at every fixed step so edits after creation take effect.
struct ColliderShape {
  EColliderShape type = EColliderShape::Box;
  Vec3 center{0, 0, 0};              ///< offset from the object's position, in the object's space
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  ///< box [world units]
  float radius = 0.5f;               ///< sphere and capsule [world units]
  float height = 2;                  ///< capsule, both caps included [world units]
  bool upright = false;              ///< capsule axis stays on world up whatever the object's rotation
  bool operator==(const ColliderShape&) const = default;
};

/// What a collider is to the others.
enum class EColliderRole : uint8_t {
  Solid,    ///< blocks movers and is seen by triggers
  Mover,    ///< a character mover's capsule: solid, and it moves by sweeps
  Trigger,  ///< reports objects that begin to overlap it; blocks nothing
};

class ColliderRegistration {
 public:
  using ShapeReader = ColliderShape (*)(const Component&);

  ColliderRegistration() = default;
  ColliderRegistration(const ColliderRegistration&) {}
  ColliderRegistration& operator=(const ColliderRegistration&) = delete;
  ~ColliderRegistration() { Unregister(); }

  /// Registers `owner` with its scene's world; without one it logs once and does nothing.
  void Register(Component& owner, EColliderRole role, ShapeReader readShape);
  /// Ends the registration; safe to call when not registered.
  void Unregister();
  bool registered() const { return mProxy != nullptr; }
  ColliderProxy* proxy() const { return mProxy; }

 private:
  friend class PhysicsWorldInternal;
  ColliderProxy* mProxy = nullptr;
  bool mWarnedNoWorld = false;
};

}  // namespace hf
