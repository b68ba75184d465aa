/*
 * Joins a body to its scene's physics world when enabled and takes it out when disabled or
 * destroyed, with the link's world pointer guarding against a second registration.
 */
#include "platform/physics/PhysicsBody.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorldInternal.h"

namespace hf {

PhysicsBody::~PhysicsBody() { Unregister(); }

void PhysicsBody::OnEnable() {
  if (mLink.world) return;
  PhysicsWorld* world = scene().GetService<PhysicsWorld>();
  if (!world) {
    if (!mLink.warnedNoWorld) {
      mLink.warnedNoWorld = true;
      Log::Warning("physics: '", gameObject().name, "' has a physics body but its scene has no physics world; it does nothing");
    }
    return;
  }
  world->internal().RegisterBody(*this);
}

void PhysicsBody::OnDisable() { Unregister(); }
void PhysicsBody::OnDestroy() { Unregister(); }

void PhysicsBody::Unregister() {
  // Disable, destroy and the destructor all come here, so a body with no world must pass through
  // unharmed.
  if (mLink.world) mLink.world->UnregisterBody(*this);
}

}  // namespace hf
