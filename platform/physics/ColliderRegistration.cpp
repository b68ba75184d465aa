/*
 * Ties a collider component to its scene's physics world through one proxy pointer, whose being
 * null or not decides whether Register and Unregister have anything to do.
 */
#include "platform/physics/ColliderRegistration.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorldInternal.h"

namespace hf {

void ColliderRegistration::Register(Component& owner, EColliderRole role, ShapeReader readShape) {
  if (mProxy) return;
  PhysicsWorld* world = owner.scene().GetService<PhysicsWorld>();
  if (!world) {
    // Register can be called again on every Move while no world exists, so the flag keeps the log
    // to one line.
    if (!mWarnedNoWorld) {
      mWarnedNoWorld = true;
      Log::Warning("physics: '", owner.gameObject().name, "' has a collider but its scene has no physics world; it does nothing");
    }
    return;
  }
  mProxy = world->internal().Register(*this, owner, role, readShape);
}

void ColliderRegistration::Unregister() {
  if (mProxy) mProxy->world->Unregister(mProxy);
  mProxy = nullptr;
}

}  // namespace hf
