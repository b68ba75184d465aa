// The scene's physics world over Bullet's collision library.
//
// Static colliders come from scene data (terrain and building meshes, boxes, capsules); their union is
// kept as a triangle mesh for the navigation mesh build. Object colliders are components: character
// movers, box and capsule colliders, trigger volumes and bodies, which register here while active.
//
// Each fixed step: bodies integrate their velocity and gravity, every object collider takes its
// object's current pose (navigation agents and game code move objects directly), then trigger volumes
// that begin to overlap another object's collider call OnTriggerEnter on every enabled component of the
// trigger's object, once per entry. Triggers ignore static geometry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/core/SceneService.h"
#include "platform/core/TriangleMesh.h"
#include "platform/physics/PhysicsLayer.h"
#include "platform/physics/RaycastHit.h"

namespace hf {

class GameObject;
class PhysicsWorldInternal;

class PhysicsWorld : public SceneService {
 public:
  static constexpr Vec3 kDefaultGravity{0, -9.81f, 0};  ///< [world units/s²]

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity = kDefaultGravity;  ///< acceleration of bodies that use gravity [world units/s²]

  /// Adds static triangles (terrain, buildings). Rejects index counts that are not a multiple of 3,
  /// indices past the vertices and non-finite vertices; an empty mesh adds nothing.
  Status AddStaticMesh(const TriangleMesh& mesh);
  /// Adds a static box of `halfExtents` (each above 0) about `center`, turned by `rotation`.
  Status AddStaticBox(Vec3 center, Vec3 halfExtents, Quat rotation = QuatIdentity());
  /// Adds a static capsule of `radius` and total `height` (at least 2 × radius) along the rotated up axis.
  Status AddStaticCapsule(Vec3 center, float radius, float height, Quat rotation = QuatIdentity());
  /// Every static collider as one triangle mesh (boxes and capsules tessellated), for the navigation mesh.
  const TriangleMesh& staticGeometry() const;

  /// The nearest collider of `layerMask` on the segment from `from` to `to`, skipping the colliders of
  /// `ignore`; disabled colliders are never hit.
  std::optional<RaycastHit> Raycast(Vec3 from, Vec3 to, uint32_t layerMask = PhysicsLayer::kStatic | PhysicsLayer::kSolid,
                                    const GameObject* ignore = nullptr) const;

  void FixedStep(Scene& scene, float dt) override;
  int order() const override { return kOrder; }

  /// Object colliders registered (movers, box and capsule colliders, triggers).
  size_t colliderCount() const;
  /// Pairs of objects whose bounds the broadphase found overlapping.
  size_t broadphasePairCount() const;
  /// The Bullet side, for this folder's components.
  PhysicsWorldInternal& internal() const { return *mInternal; }

 private:
  static constexpr int kOrder = -100;  ///< physics runs before other fixed-step services
  std::unique_ptr<PhysicsWorldInternal> mInternal;
};

}  // namespace hf
