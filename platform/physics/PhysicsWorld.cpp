/*
 * Forwards each call unchanged to the PhysicsWorldInternal it owns, so the simulation's own types
 * stay out of this class's function bodies.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/PhysicsWorldInternal.h"

namespace hf {

// The internal world receives a reference to this object before mInternal is set, so its
// constructor must not call back into the forwarding methods.
PhysicsWorld::PhysicsWorld() : mInternal(std::make_unique<PhysicsWorldInternal>(*this)) {}

// Defined here because unique_ptr needs the complete PhysicsWorldInternal type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

Status PhysicsWorld::AddStaticMesh(const TriangleMesh& mesh) { return mInternal->AddStaticMesh(mesh); }

Status PhysicsWorld::AddStaticBox(Vec3 center, Vec3 halfExtents, Quat rotation) {
  return mInternal->AddStaticBox(center, halfExtents, rotation);
}

Status PhysicsWorld::AddStaticCapsule(Vec3 center, float radius, float height, Quat rotation) {
  return mInternal->AddStaticCapsule(center, radius, height, rotation);
}

const TriangleMesh& PhysicsWorld::staticGeometry() const { return mInternal->staticGeometry(); }

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 from, Vec3 to, uint32_t layerMask, const GameObject* ignore) const {
  return mInternal->Raycast(from, to, layerMask, ignore);
}

void PhysicsWorld::FixedStep(Scene& scene, float dt) { mInternal->FixedStep(scene, dt); }

size_t PhysicsWorld::colliderCount() const { return mInternal->colliderCount(); }

size_t PhysicsWorld::broadphasePairCount() const { return mInternal->broadphasePairCount(); }

}  // namespace hf
